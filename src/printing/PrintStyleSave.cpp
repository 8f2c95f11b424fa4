/*
 * Stores one print style in pr_printcfg, either by updating the columns that differ from what the
 * editor loaded or by inserting a row with its own copy of a template file. SavePrintStyle picks
 * the path from EditMode. Both paths open a connection of their own, check for a duplicate name
 * inside a transaction, write, commit and then read the stored row back through Reload. Results
 * travel as text: empty for success, "no" when nothing differed, otherwise a message for the user.
 * StyleFileName builds the names both for the search in FreeStyleNumber and for the copy, so the
 * two agree.
 */
#include "printing/PrintStyleSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/SaveFailure.h"
#include "core/TableKeys.h"
#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "printing/BillPrintEngine.h"

namespace printing {
namespace {

using plat::db::QuoteSqlText;

QString Quoted(const QString& text) { return QStringLiteral("'") + QuoteSqlText(text) + QStringLiteral("'"); }

// The condition goes into the SQL as it is, so callers must quote text values first. Closing the
// query after the read lets one Query object serve several counts in a row, as SaveChange does.
int Count(plat::db::Query& query, const QString& condition) {
  query.SetSQL(QStringLiteral("select count(printcfgid) as iCnt from pr_printcfg where ") + condition);
  query.Open();
  const int n = query.FieldByName(QStringLiteral("iCnt")).AsInteger();
  query.Close();
  return n;
}

// Runs after the commit and outside the callers' try blocks: an exception from here reaches the
// caller of SavePrintStyle although the row is already stored.
void Reload(plat::db::MemTable* saved, int key) {
  if (saved == nullptr) return;
  core::OpenQueryToMemTable(saved, QStringLiteral("pr_printcfg"), QStringLiteral("*"),
                            QStringLiteral("printcfgid asc"), QStringLiteral("printcfgid"),
                            QStringLiteral("printcfgid=") + QString::number(key));
}

// Names are unique per kind only: the same stylename may exist once with flag 0 and once with flag
// 1.
QString DuplicateCondition(const PrintStyleEntry& e) {
  return QStringLiteral("stylename=") + Quoted(e.stylename) + QStringLiteral(" and flag=") +
         QString::number(e.StyleKind);
}

QString SaveChange(const PrintStyleEntry& e, plat::db::MemTable* saved) {
  const bool nameChanged = e.loadedStylename != e.stylename;
  QStringList assignments;
  if (nameChanged) assignments << QStringLiteral("stylename=") + Quoted(e.stylename);
  if (e.loadedMydefineName != e.MydefineName)
    assignments << QStringLiteral("MydefineName=") + Quoted(e.MydefineName);
  if (e.loadedRemark != e.remark) assignments << QStringLiteral("remark=") + Quoted(e.remark);
  if (e.loadedDefault != e.defaultstyle)
    assignments << QStringLiteral("defaultstyle=") + QLatin1String(e.defaultstyle ? "1" : "0");
  // Leaves before a connection is opened, and `saved` stays untouched.
  if (assignments.isEmpty()) return QStringLiteral("no");
  const QString key = QStringLiteral("printcfgid=") + QString::number(e.PrintCfgId);
  // With an unchanged name the row would find itself as its own duplicate, so the check gets a
  // condition that matches nothing as long as keys are not negative.
  const QString duplicate = nameChanged ? DuplicateCondition(e) : QStringLiteral("printcfgid<0");
  QString message;
  try {
    plat::db::Connection connection(core::DbPoolName.Get());
    connection.Open();
    plat::db::Query count(connection);
    plat::db::Query write(connection);
    plat::db::TransactionGuard transaction(connection);
    if (Count(count, key) == 0) return QStringLiteral("保存失败！该样式不存在！");
    if (Count(count, duplicate) > 0) return QStringLiteral("保存失败！样式名称重复！");
    // A new name A together with a newly set default mark gives "set
    // stylename='A',defaultstyle=1"; unchanged columns are not written.
    write.SetSQL(QStringLiteral("update pr_printcfg set ") + assignments.join(QLatin1Char(',')) +
                 QStringLiteral(" where ") + key);
    write.ExecSQL();
    transaction.Commit();
  } catch (const std::exception& ex) {
    core::WriteErrorLog(core::kErrorCodeUpdate, core::ExceptionText(ex));
    return core::SaveFailedText(ex);
  }
  Reload(saved, e.PrintCfgId);
  return message;
}

QString SaveNew(const PrintStyleEntry& e, plat::db::MemTable* saved) {
  QString copied;
  int newKey = 0;
  try {
    plat::db::Connection connection(core::DbPoolName.Get());
    connection.Open();
    plat::db::Query count(connection);
    plat::db::Query write(connection);
    plat::db::TransactionGuard transaction(connection);
    if (Count(count, DuplicateCondition(e)) > 0) return QStringLiteral("样式名称重复！");
    // The proposed number, or the next one that takes nobody's template.
    const int number = FreeStyleNumber(e.StyleKind, qMax(1, e.NextCurNo));
    const QString fileName = StyleFileName(e.StyleKind, number);
    const QString target = TemplatePath(fileName);
    // QFile::copy refuses an existing target and fails on a missing source; either way no row has
    // been inserted yet.
    if (!QFile::copy(e.TemplateSource, target)) return QStringLiteral("保存失败！");
    // Set only once the copy exists, so the catch block removes nothing but a file this call
    // created.
    copied = target;
    const int key = core::GetNextTableKey(QStringLiteral("pr_printcfg"), count, write);
    write.SetSQL(
        QStringLiteral("insert into pr_printcfg(stylename,DefaultName,MydefineName,remark,PrintFile,curno,"
                       "flag,defaultstyle,printcfgid)values(") +
        Quoted(e.stylename) + QLatin1Char(',') + Quoted(e.DefaultName) + QLatin1Char(',') +
        Quoted(e.MydefineName) + QLatin1Char(',') + Quoted(e.remark) + QLatin1Char(',') + Quoted(fileName) +
        QLatin1Char(',') + QString::number(number) + QLatin1Char(',') + QString::number(e.StyleKind) +
        QLatin1Char(',') + QLatin1String(e.defaultstyle ? "1" : "0") + QLatin1Char(',') +
        QString::number(key) + QLatin1Char(')'));
    write.ExecSQL();
    transaction.Commit();
    newKey = key;
  } catch (const std::exception& ex) {
    if (!copied.isEmpty()) QFile::remove(copied);
    core::WriteErrorLog(core::kErrorCodeInsert, core::ExceptionText(ex));
    return core::SaveFailedText(ex);
  }
  Reload(saved, newKey);
  return QString();
}

}  // namespace

QString TemplateStem(int styleKind) {
  return styleKind == 1 ? QStringLiteral("ss_sale_f") : QStringLiteral("ss_sale_s");
}

QString StyleFileName(int styleKind, int number) {
  return TemplateStem(styleKind) + QString::number(number) + QStringLiteral(".fr3");
}

// Names are compared in lower case, so a row that differs only in case still blocks a number. For
// kind 0 and from 3, with ss_sale_s3.fr3 in a row and ss_sale_s4.fr3 on disk, the result is 5. The
// number is found, not reserved.
int FreeStyleNumber(int styleKind, int from) {
  plat::db::MemTable rows;
  const core::QueryCounts counts =
      core::OpenQueryToMemTable(&rows, QStringLiteral("pr_printcfg"), QStringLiteral("PrintFile"),
                                QStringLiteral("printcfgid asc"), QStringLiteral("printcfgid"), QString());
  // Without this a failed read would look like an empty table, and a number whose row exists but
  // whose file is gone would be handed out again.
  if (!counts.loaded) throw plat::DbError(counts.error);
  QSet<QString> taken;
  for (rows.First(); !rows.Eof(); rows.Next())
    taken.insert(rows.FieldByName(QStringLiteral("PrintFile")).AsString().toLower());
  int number = from;
  while (taken.contains(StyleFileName(styleKind, number).toLower()) ||
         QFileInfo::exists(TemplatePath(StyleFileName(styleKind, number))))
    ++number;
  return number;
}

QString SavePrintStyle(const PrintStyleEntry& entry, plat::db::MemTable* saved) {
  return entry.EditMode != 0 ? SaveChange(entry, saved) : SaveNew(entry, saved);
}

}  // namespace printing
