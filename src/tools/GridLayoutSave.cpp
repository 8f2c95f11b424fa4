/*
 * Replaces one operator's stored layout of a grid with the rows of a memory table, and finds
 * captions that two of those rows share. The two jobs are independent: saving does not look for
 * repeated captions, so a caller that wants them unique has to ask first. The insert is built from
 * the table's own structure, which means that each field not skipped must also be a column of
 * aa_stafflvcfg.
 */
#include "tools/GridLayoutSave.h"

#include <QSet>
#include <QStringList>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/SaveFailure.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace tools {
namespace {

// Indexes of the layout fields, in field order.
QVector<int> LayoutFields(const plat::db::MemTable& rows) {
  static const QStringList skipped = {QStringLiteral("gridcfgid"), QStringLiteral("stafflvcfgid"),
                                      QStringLiteral("staffid"), QStringLiteral("gridname")};
  QVector<int> fields;
  const QVector<plat::db::FieldDef> structure = rows.Structure();
  for (int i = 1; i < structure.size(); ++i) {
    // Names are compared without regard to letter case. SaveGridLayout writes staffid and gridname
    // itself, so letting them through here would name those columns twice in the insert.
    if (!skipped.contains(structure[i].name, Qt::CaseInsensitive)) fields << i;
  }
  return fields;
}

QVariant BoundValue(const QVariant& value, plat::db::FieldKind kind) {
  if (kind == plat::db::FieldKind::String) return value.isNull() ? QVariant(QString()) : value;
  if (kind == plat::db::FieldKind::Boolean) return value.isNull() ? 0 : (value.toBool() ? 1 : 0);
  return value;
}

}  // namespace

QString DuplicateCaptionText(const plat::db::MemTable& rows) {
  if (!rows.Active()) return QString();
  const int field = rows.FieldIndex(QStringLiteral("m_colcaption"));
  if (field < 0) return QString();
  QSet<QString> seen;
  for (int r = 0; r < rows.RecordCount(); ++r) {
    const QString caption = rows.Value(r, field).toString().trimmed();
    if (caption.isEmpty()) continue;
    // Letter case counts: "Qty" and "qty" are two captions, while "Qty" and " Qty" are one.
    if (seen.contains(caption)) return QStringLiteral("自定义列名【%1】重复，请重新输入！").arg(caption);
    seen.insert(caption);
  }
  return QString();
}

QString SaveGridLayout(const plat::db::MemTable& rows, const QString& gridName, int staffId) {
  if (!rows.Active()) return core::kSaveFailedText;
  try {
    const QVector<plat::db::FieldDef> structure = rows.Structure();
    const QVector<int> fields = LayoutFields(rows);
    QStringList columns = {QStringLiteral("staffid"), QStringLiteral("gridname")};
    QStringList marks = {QStringLiteral("?"), QStringLiteral("?")};
    for (int f : fields) {
      columns << structure[f].name;
      marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("insert into aa_stafflvcfg (") + columns.join(QLatin1Char(',')) +
                           QStringLiteral(")values(") + marks.join(QLatin1Char(',')) + QLatin1Char(')');

    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    // Covers the delete and the inserts together: an exception before Commit() leaves the old
    // layout in place. An open table without rows still runs the delete, so the commit then leaves
    // this grid with no stored rows.
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query query(connection);
    query.SetSQL(QStringLiteral("delete from aa_stafflvcfg where staffid=? and gridname=?"));
    query.Bind(1, staffId);
    query.Bind(2, gridName);
    query.ExecSQL();
    for (int r = 0; r < rows.RecordCount(); ++r) {
      query.SetSQL(insert);
      query.Bind(1, staffId);
      query.Bind(2, gridName);
      for (int i = 0; i < fields.size(); ++i) {
        // Parameters count from 1 and the first two are taken, so layout field i=0 binds to mark
        // 3, in the order the columns were listed.
        query.Bind(i + 3, BoundValue(rows.Value(r, fields[i]), structure[fields[i]].kind));
      }
      query.ExecSQL();
    }
    transaction.Commit();
    return QString();
  } catch (const std::exception& e) {
    return core::LoggedSaveFailure(core::kErrorCodeUpdate, e);
  }
}

}  // namespace tools
