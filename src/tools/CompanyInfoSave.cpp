/*
 * Turns the texts of the company record into an insert or an update of xt_userinfo, and into a log
 * text naming what changed. Values, kColumns and kCaptions run in parallel by index, so a field
 * added or moved in one must be added or moved in all three. Both branches hand the save helper a
 * callback that compares old and new values through CompanyChanges and writes the log row.
 */
#include "tools/CompanyInfoSave.h"

#include <QStringList>

#include "core/InsertWithDuplicateCheck.h"
#include "core/OperationLog.h"
#include "core/OperationLogTexts.h"
#include "core/UpdateWithDuplicateCheck.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"

namespace tools {
namespace {

QStringList Values(const CompanyInfo& info) {
  return {info.username, info.linkman, info.phone, info.fax, info.zip, info.adr, info.remark};
}

const QStringList kColumns = {QStringLiteral("username"), QStringLiteral("linkman"), QStringLiteral("phone"),
                              QStringLiteral("fax"),      QStringLiteral("zip"),     QStringLiteral("adr"),
                              QStringLiteral("remark")};

const QStringList kCaptions = {
    QStringLiteral("公司名称"), QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("传真"),
    QStringLiteral("邮编"),     QStringLiteral("地址"),   QStringLiteral("公司简介")};

// What the save changed, as the operation-log row names it; the company
// profile is long text and is named without its values.
QStringList CompanyChanges(const QStringList& before, const QStringList& after) {
  QStringList changes;
  for (int i = 0; i < kColumns.size(); ++i) {
    // value(i) gives an empty text past the end of a list, so an insert, which passes no old
    // values, names only the fields that were filled in.
    if (before.value(i) == after.value(i)) continue;
    changes << (kColumns[i] == QLatin1String("remark")
                    ? kCaptions[i] + QStringLiteral("已修改")
                    : core::ValueChangeLogText(kCaptions[i], before.value(i), after.value(i)));
  }
  return changes;
}

// The stored values of the row under `key`, in column order; none when it is gone.
QStringList StoredCompanyValues(plat::db::Query& read, int key) {
  read.Close();
  read.SetSQL(QStringLiteral("select ") + kColumns.join(QLatin1Char(',')) +
              QStringLiteral(" from xt_userinfo where userinfoid=") + QString::number(key));
  read.Open();
  QStringList values;
  // A missing row leaves the list empty, which CompanyChanges then treats as all fields blank.
  if (read.RecordCount() > 0) {
    for (const QString& column : kColumns) values << read.FieldByName(column).AsString();
  }
  read.Close();
  return values;
}

}  // namespace

QString SaveCompanyInfo(const CompanyInfo& info, int loadedId) {
  const QStringList values = Values(info);
  if (loadedId == 0) {
    QStringList literals;
    for (const QString& v : values) literals << plat::db::SqlTextLiteral(v);
    // The callback holds values by reference, so it must run before this function returns.
    return core::InsertWithDuplicateCheck(
        QStringLiteral("xt_userinfo"), kColumns.join(QLatin1Char(',')), literals.join(QLatin1Char(',')),
        QString(), QStringLiteral("公司名称"), QStringLiteral("userinfoid"), nullptr,
        [&values](plat::db::Query& read, plat::db::Query& write) {
          // Unlike the update, the insert writes its log row even when no field was filled in, and
          // passes 0 where the update passes loadedId.
          const QString text =
              core::WithChangesLogText(core::CompanyInfoLogText(true), CompanyChanges({}, values));
          core::WriteOperationLog(read, write, text, QString(), 0, core::kLogFlagSettings);
        });
  }
  // Every column is set, changed or not; only the log picks out the differences.
  QStringList assignments;
  for (int i = 0; i < kColumns.size(); ++i)
    assignments << kColumns[i] + QLatin1Char('=') + plat::db::SqlTextLiteral(values[i]);
  const QString key = QStringLiteral("userinfoid=") + QString::number(loadedId);
  // The row names the values as they were, read in the save's own transaction.
  const auto logRow = [&values, loadedId](plat::db::Query& read, plat::db::Query& write) {
    // This comparison needs the callback to run before the update statement does: afterwards the
    // stored row would equal the new values and no change would be found.
    const QStringList changes = CompanyChanges(StoredCompanyValues(read, loadedId), values);
    if (changes.isEmpty()) return;
    core::WriteOperationLog(read, write, core::WithChangesLogText(core::CompanyInfoLogText(false), changes),
                            QString(), loadedId, core::kLogFlagSettings);
  };
  return core::UpdateWithDuplicateCheck(QStringLiteral("xt_userinfo"), assignments.join(QLatin1Char(',')),
                                        key, QStringLiteral("userinfoid<0"), key, QString(),
                                        QStringLiteral("userinfoid"), QString(), nullptr, logRow);
}

}  // namespace tools
