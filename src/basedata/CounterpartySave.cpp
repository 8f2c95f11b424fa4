/*
 * Stores a counterparty by one of two routes. An insert prepares its column and value lists first,
 * then counts duplicates, takes a key, makes a code if needed and writes the row in one
 * transaction, and reads it back after the commit. An update turns the differences between the
 * shown and the loaded values into assignments and leaves the check, the write and the stored row
 * to the shared update helper. Both routes return an empty text for success and a sentence for the
 * operator otherwise.
 */
#include "basedata/CounterpartySave.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/SaveFailure.h"
#include "core/TableKeys.h"
#include "core/UpdateWithDuplicateCheck.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/TransactionGuard.h"
#include "records/BillCode.h"

namespace basedata {
namespace {

const QString kCompanyTable = QStringLiteral("aa_company");
const QString kCompanyKey = QStringLiteral("companyid");
const QString kNameCaption = QStringLiteral("单位名称");
const QString kCodeCaption = QStringLiteral("单位编号");

QString NowText() { return plat::Clock::Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// Selects the row with the list's own source and fields. It is not given the insert's connection,
// so it may only be called once that transaction is committed.
void ReadBack(int key, plat::db::MemTable& storedRow) {
  core::OpenQueryToMemTable(&storedRow, core::CompanyListFrom, core::CompanyListFields,
                            kCompanyKey + QStringLiteral(" asc"), kCompanyKey,
                            kCompanyKey + QLatin1Char('=') + QString::number(key));
}

QString Insert(const CounterpartySaveRequest& request, plat::db::MemTable& storedRow) {
  const CounterpartyValues& v = request.shown;
  QStringList columns;
  QStringList values;
  // Keeps the two lists in step: the nth value belongs to the nth column, and the statement is
  // later joined from them in that order.
  auto add = [&](const QString& column, const QString& value) {
    columns << column;
    values << value;
  };
  // An empty text or a category of 0 is left out of the statement altogether, so the column takes
  // the database's default instead of an empty value.
  if (!v.name.isEmpty()) add(QStringLiteral("name"), plat::db::SqlTextLiteral(v.name));
  if (!v.nameCode.isEmpty()) add(QStringLiteral("namecode"), plat::db::SqlTextLiteral(v.nameCode));
  if (v.typeId != 0) add(QStringLiteral("companytypeid"), QString::number(v.typeId));
  if (!v.remark.isEmpty()) add(QStringLiteral("remark"), plat::db::SqlTextLiteral(v.remark));
  add(QStringLiteral("useflag"), v.stopped ? QStringLiteral("1") : QStringLiteral("0"));
  add(QStringLiteral("startdate"),
      plat::db::SqlTextLiteral(plat::Clock::Today().toString(QStringLiteral("yyyy-MM-dd"))));
  add(QStringLiteral("updatetime"), plat::db::SqlTextLiteral(NowText()));
  add(QStringLiteral("updateop"), plat::db::SqlTextLiteral(request.operatorName));
  // A missing code is made only inside the transaction, so `columns` is one longer than `values`
  // until then. tablecode must stay the last column added, or the generated code would land under
  // another column.
  const bool generateCode = v.code.isEmpty();
  columns << QStringLiteral("tablecode");
  if (!generateCode) values << plat::db::SqlTextLiteral(v.code);

  // The rule column; an empty code is never compared, since a generated one
  // follows (and MakeBillCode never hands out a code in use).
  QString duplicateCondition;
  QString caption;
  // Under the name rule the count runs even for an empty name. Under the code rule with no code
  // typed the condition stays empty, and the count below is skipped.
  if (request.repeatByName != 0) {
    duplicateCondition = QStringLiteral("name=") + plat::db::SqlTextLiteral(v.name);
    caption = kNameCaption;
  } else if (!generateCode) {
    duplicateCondition = QStringLiteral("tablecode=") + plat::db::SqlTextLiteral(v.code);
    caption = kCodeCaption;
  }

  int key = 0;
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    // Covers the count, the key, the code and the insert together. The return for a duplicate and
    // any exception both leave before Commit, so nothing is stored.
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query readQuery(connection);
    plat::db::Query writeQuery(connection);
    if (!duplicateCondition.isEmpty()) {
      readQuery.SetSQL(QStringLiteral("select count(") + kCompanyKey + QStringLiteral(") as iCnt from ") +
                       kCompanyTable + QStringLiteral(" where ") + duplicateCondition);
      readQuery.Open();
      if (readQuery.FieldByName(QStringLiteral("iCnt")).AsInteger() > 0)
        return caption + QStringLiteral("重复！");
      // The same query object is used next for the key and the code, so the count's result is
      // closed first.
      readQuery.Close();
    }
    // Both queries belong to the connection of the open transaction, so what they write for the
    // key is committed with the row or not at all.
    key = core::GetNextTableKey(kCompanyTable, readQuery, writeQuery);
    if (generateCode)
      values << plat::db::SqlTextLiteral(records::MakeBillCode(records::kBillConfigCompany, readQuery));
    writeQuery.Close();
    // The key goes last in both lists: with only a name typed the columns read name, useflag,
    // startdate, updatetime, updateop, tablecode, companyid, and the values follow in the same
    // order.
    writeQuery.SetSQL(QStringLiteral("insert into ") + kCompanyTable + QLatin1Char('(') +
                      columns.join(QLatin1Char(',')) + QLatin1Char(',') + kCompanyKey +
                      QStringLiteral(")values(") + values.join(QLatin1Char(',')) + QLatin1Char(',') +
                      QString::number(key) + QLatin1Char(')'));
    writeQuery.ExecSQL();
    transaction.Commit();
  } catch (const std::exception& e) {
    // The guard and the connection are already destroyed when this runs, since both were declared
    // inside the try; the failure is logged outside the transaction.
    return core::LoggedSaveFailure(core::kErrorCodeInsert, e);
  }
  ReadBack(key, storedRow);
  return QString();
}

QString Update(const CounterpartySaveRequest& request, plat::db::MemTable& storedRow) {
  // Without a loaded row the comparison is made against empty values, so only filled-in fields, a
  // non-zero category or a set stop flag are written.
  const CounterpartyValues was = request.loaded.value_or(CounterpartyValues());
  const CounterpartyValues& now = request.shown;
  QStringList assignments;
  if (now.nameCode != was.nameCode)
    assignments << QStringLiteral("namecode=") + plat::db::SqlTextLiteral(now.nameCode);
  if (now.name != was.name) assignments << QStringLiteral("name=") + plat::db::SqlTextLiteral(now.name);
  if (now.code != was.code) assignments << QStringLiteral("tablecode=") + plat::db::SqlTextLiteral(now.code);
  // No category is stored as NULL, not 0: a change from 5 to 0 gives companytypeid=NULL, one from
  // 0 to 7 gives companytypeid=7.
  if (now.typeId != was.typeId) {
    assignments << QStringLiteral("companytypeid=") +
                       (now.typeId != 0 ? QString::number(now.typeId) : QStringLiteral("NULL"));
  }
  if (now.remark != was.remark)
    assignments << QStringLiteral("remark=") + plat::db::SqlTextLiteral(now.remark);
  if (now.stopped != was.stopped)
    assignments << QStringLiteral("useflag=") + QString::number(now.stopped ? 1 : 0);
  // The stamp is added without a comparison, so the assignment list is never empty and saving an
  // unchanged counterparty still renews its time and operator.
  assignments << QStringLiteral("updatetime=") + plat::db::SqlTextLiteral(NowText());
  assignments << QStringLiteral("updateop=") + plat::db::SqlTextLiteral(request.operatorName);

  // Only a changed rule column is looked for among the other rows.
  QString duplicateCondition = kCompanyKey + QStringLiteral("<0");
  // The starting condition, a negative key, stands for nothing to look for. Only the column chosen
  // by the rule can replace it: under the name rule a changed code goes unchecked, and under the
  // code rule a changed name does.
  if (request.repeatByName != 0) {
    if (now.name != was.name)
      duplicateCondition = QStringLiteral("name=") + plat::db::SqlTextLiteral(now.name);
  } else if (now.code != was.code) {
    duplicateCondition = QStringLiteral("tablecode=") + plat::db::SqlTextLiteral(now.code);
  }
  const QString keyCondition = kCompanyKey + QLatin1Char('=') + QString::number(request.recordId);
  return core::UpdateWithDuplicateCheck(kCompanyTable, assignments.join(QLatin1Char(',')), keyCondition,
                                        duplicateCondition, keyCondition, core::CompanyListFrom, kCompanyKey,
                                        core::CompanyListFields, &storedRow);
}

}  // namespace

// Reads the row the working copy stands on without moving it. A closed table and an empty one give
// different results here, though Update ends up comparing with empty values in both cases.
std::optional<CounterpartyValues> LoadedCounterparty(plat::db::MemTable& workingCopy) {
  if (!workingCopy.Active()) return std::nullopt;
  CounterpartyValues v;
  if (workingCopy.IsEmpty()) return v;
  v.name = workingCopy.FieldByName(QStringLiteral("name")).AsString();
  v.nameCode = workingCopy.FieldByName(QStringLiteral("namecode")).AsString();
  v.code = workingCopy.FieldByName(QStringLiteral("tablecode")).AsString();
  v.typeId = workingCopy.FieldByName(QStringLiteral("companytypeid")).AsInteger();
  v.remark = workingCopy.FieldByName(QStringLiteral("remark")).AsString();
  v.stopped = workingCopy.FieldByName(QStringLiteral("useflag")).AsBoolean();
  return v;
}

// Anything above 1 updates, everything else inserts; recordId and `loaded` matter only for the
// update.
QString SaveCounterparty(const CounterpartySaveRequest& request, plat::db::MemTable& storedRow) {
  return request.saveAction > 1 ? Update(request, storedRow) : Insert(request, storedRow);
}

}  // namespace basedata
