/*
 * Holds the per-table steps of the maintenance run, which pick their work from the table's name:
 * its first three characters are the group and the rest gives the key column. ListDataTables
 * supplies the names, and each step then decides for itself whether a table concerns it, so a
 * caller can pass every name. Reads and writes use separate queries, which lets a step write while
 * it still walks a result it has read.
 */
#include "tools/MaintenanceSteps.h"

#include "core/PinyinInitials.h"
#include "core/TableKeys.h"
#include "platform/db/SqlText.h"

namespace tools {
namespace {

// Tables the key and code refresh leave alone: the counters themselves and
// the grid layouts, which have no key of their own.
bool SkippedByRefresh(const QString& table) {
  // Names are compared whole and case-sensitively.
  static const QStringList skipped = {QStringLiteral("xt_tablekey"), QStringLiteral("xt_gridcfg"),
                                      QStringLiteral("aa_stafflvcfg")};
  return skipped.contains(table);
}

QString Prefix(const QString& table) { return table.left(3); }

// Pairs a column with the statement that resets it, so the statement can be held back until the
// column is known to exist.
struct ColumnReset {
  QString column;
  QString statement;
};

// The balance and stock columns the business erase sets back, by table, in
// the order they are looked for.
QList<ColumnReset> ResetsOf(const QString& table) {
  // For aa_house, zero("yjamt") gives "update aa_house set yjamt=0"; without a where clause it
  // reaches every row.
  auto zero = [&table](const char* column) {
    const QString c = QString::fromLatin1(column);
    return ColumnReset{
        c, QStringLiteral("update ") + table + QStringLiteral(" set ") + c + QStringLiteral("=0")};
  };
  // For dates, where 0 would be no meaningful empty value.
  auto null = [&table](const char* column) {
    const QString c = QString::fromLatin1(column);
    return ColumnReset{
        c, QStringLiteral("update ") + table + QStringLiteral(" set ") + c + QStringLiteral("=null")};
  };
  if (table == QLatin1String("aa_company")) {
    return {zero("t_s_amt"), zero("t_f_amt"),       zero("t_balance"), zero("yjamt"),  zero("ysamt"),
            zero("qkamt"),   null("newchargedate"), zero("t_g_qty"),   zero("t_c_qty")};
  }
  if (table == QLatin1String("aa_house"))
    return {zero("yjamt"), zero("ysamt"), zero("qkamt"), null("newchargedate")};
  // The names must equal the table's own column names letter for letter, because a name that
  // matches none is passed over silently.
  if (table == QLatin1String("aa_goods")) return {zero("curstock"), zero("f_curstock"), zero("sotck")};
  if (table == QLatin1String("aa_chargeaccount")) return {zero("qc_amt"), zero("dq_amt")};
  return {};
}

}  // namespace

void ExecSqlStatement(plat::db::Query& query, const QString& sql) {
  // Closing first drops the result of an earlier statement, so one query can serve many steps in
  // turn.
  query.Close();
  query.SetSQL(sql);
  query.ExecSQL();
}

void OpenSqlStatement(plat::db::Query& query, const QString& sql) {
  query.Close();
  query.SetSQL(sql);
  query.Open();
}

QStringList ListDataTables(plat::db::Query& readQuery) {
  // In LIKE a bare underscore matches any single character; the escape makes it literal, so only
  // names that really begin with "sqlite_" are left out.
  OpenSqlStatement(readQuery, QStringLiteral("select name from sqlite_master where type='table' and "
                                             "name not like 'sqlite\\_%' escape '\\' order by name"));
  QStringList names;
  plat::db::MemTable& rows = readQuery.Data();
  // The names are copied into a list before the query closes, which frees it for the steps that
  // follow.
  for (rows.First(); !rows.Eof(); rows.Next()) names << rows.FieldByName(QStringLiteral("name")).AsString();
  readQuery.Close();
  return names;
}

// Cuts three characters without checking them, so the name must have a two-letter group and an
// underscore; "aa_goods" gives "goodsid".
QString KeyColumnOf(const QString& table) { return table.mid(3) + QStringLiteral("id"); }

void RefreshTableKey(MaintenanceQueries q, const QString& table) {
  if (SkippedByRefresh(table)) return;
  // Names without the underscore in third place have no key column that KeyColumnOf could derive.
  if (table.size() < 3 || table.at(2) != QLatin1Char('_')) return;
  // The counters were emptied before the walk: this creates the table's row.
  core::AdvanceTableKey(table, q.read, q.write);
  OpenSqlStatement(q.read, QStringLiteral("select max(") + KeyColumnOf(table) +
                               QStringLiteral(") as iMaxID from ") + table);
  plat::db::Field& max = q.read.FieldByName(QStringLiteral("iMaxID"));
  // max() over an empty table still returns one row, holding NULL, which becomes 0 here. With a
  // largest goodsid of 57, the row for aa_goods gets maxkey 57.
  const qint64 largest = max.IsNull() ? 0 : max.AsLargeInt();
  ExecSqlStatement(q.write, QStringLiteral("update xt_tablekey set maxkey=") + QString::number(largest) +
                                QStringLiteral(" where tablename='") + plat::db::QuoteSqlText(table) +
                                QStringLiteral("'"));
}

void RefreshNameCodes(MaintenanceQueries q, const QString& table) {
  if (SkippedByRefresh(table) || Prefix(table) != QLatin1String("aa_")) return;
  OpenSqlStatement(q.read, QStringLiteral("select * from ") + table);
  const QStringList fields = q.read.Data().FieldNames();
  // The columns are checked on the loaded result, so a table lacking either one is left unchanged
  // instead of failing on the update.
  if (!fields.contains(QStringLiteral("name")) || !fields.contains(QStringLiteral("namecode"))) return;
  const QString key = KeyColumnOf(table);
  plat::db::MemTable& rows = q.read.Data();
  // The read query holds every row already, so the updates do not disturb the walk.
  for (rows.First(); !rows.Eof(); rows.Next()) {
    // Each row is addressed by its key, since names may repeat.
    const qint64 id = rows.FieldByName(key).AsLargeInt();
    const QString code = core::GetPinyinInitials(rows.FieldByName(QStringLiteral("name")).AsString());
    q.write.Close();
    q.write.SetSQL(QStringLiteral("update ") + table + QStringLiteral(" set namecode='") +
                   plat::db::QuoteSqlText(code) + QStringLiteral("' where ") + key + QStringLiteral("=") +
                   QString::number(id));
    q.write.ExecSQL();
  }
}

void EraseBaseTable(MaintenanceQueries q, const QString& table) {
  // The picture table is spared here despite its prefix; EraseBusinessTable empties it.
  if (table == QLatin1String("aa_picfile")) return;
  if (table == QLatin1String("aa_staff")) {
    // The staff and with them the operators' logins stay; their departments go.
    ExecSqlStatement(q.write, QStringLiteral("update aa_staff set department_name=''"));
    return;
  }
  if (Prefix(table) == QLatin1String("aa_"))
    ExecSqlStatement(q.write, QStringLiteral("delete from ") + table);
}

void EraseBusinessTable(MaintenanceQueries q, const QString& table) {
  static const QStringList keptPrefixes = {QStringLiteral("aa_"), QStringLiteral("pr_"),
                                           QStringLiteral("sm_"), QStringLiteral("xt_")};
  static const QStringList alwaysEmptied = {QStringLiteral("aa_picfile"),
                                            QStringLiteral("aa_goodschangestock"), QStringLiteral("sm_sms"),
                                            QStringLiteral("sm_smstmp"), QStringLiteral("xt_log")};
  // A table is emptied when its group is not kept or when it is listed by name: "ss_sale" goes for
  // its prefix, "xt_log" although "xt_" is kept, while "aa_goods" keeps its rows and goes on to
  // the resets.
  if (!keptPrefixes.contains(Prefix(table)) || alwaysEmptied.contains(table)) {
    ExecSqlStatement(q.write, QStringLiteral("delete from ") + table);
  }
  const QList<ColumnReset> resets = ResetsOf(table);
  if (resets.isEmpty()) return;
  // Only the column names are needed.
  OpenSqlStatement(q.read, QStringLiteral("select * from ") + table + QStringLiteral(" limit 0"));
  // Walking the columns that exist keeps an absent one from raising an SQL error and ending the
  // whole run.
  for (const QString& field : q.read.Data().FieldNames()) {
    for (const ColumnReset& reset : resets) {
      if (reset.column == field) {
        ExecSqlStatement(q.write, reset.statement);
        // A column has at most one reset, so the search stops at the match.
        break;
      }
    }
  }
}

}  // namespace tools
