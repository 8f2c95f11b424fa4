/*
 * Loads the distinct company names with useflag 0 and offers them in a completer on a line edit;
 * it also words the texts for a name that is new. Reading touches no widget, while
 * OfferCompanyNames does and belongs on the GUI thread.
 */
#include "bills/CompanyNameHints.h"

#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

#include "core/QueryToMemTable.h"
#include "platform/dataset/MemTable.h"

namespace bills {

QStringList ReadCompanyNames() {
  plat::db::MemTable rows;
  const core::QueryCounts counts = core::OpenQueryToMemTable(
      &rows, QStringLiteral("aa_company a"), QStringLiteral("distinct a.name"), QStringLiteral("a.name asc"),
      QStringLiteral("companyid"), QStringLiteral("a.useflag=0 and a.name<>''"));
  QStringList names;
  // A failed load looks the same to the caller as a table without names.
  if (!counts.loaded || !rows.Active()) return names;
  for (rows.First(); !rows.Eof(); rows.Next()) names << rows.FieldByName(QStringLiteral("name")).AsString();
  return names;
}

void OfferCompanyNames(QLineEdit* edit, const QStringList& names) {
  auto* completer = qobject_cast<QCompleter*>(edit->completer());
  // The completer is created once per edit and owned by it; later calls only swap the list.
  if (completer == nullptr) {
    completer = new QCompleter(edit);
    completer->setObjectName(QStringLiteral("CompanyNames"));
    completer->setModel(new QStringListModel(completer));
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(12);
    edit->setCompleter(completer);
  }
  // The unchecked cast relies on the edit's completer coming from the block above; one set
  // elsewhere with another model type would break it.
  static_cast<QStringListModel*>(completer->model())->setStringList(names);
}

QString NewCompanyText(const QString& name) {
  return QStringLiteral("往来单位【") + name + QStringLiteral("】是新单位");
}

QString NewCompanyQuestion(const QString& name) {
  return NewCompanyText(name) + QStringLiteral("，保存单据时将新建该往来单位，是否继续保存？");
}

}  // namespace bills
