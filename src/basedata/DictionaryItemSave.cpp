/*
 * Stores one dictionary entry through the duplicate-checking insert and update of core.
 * SaveDictionaryItem chooses the path by saveAction; both build SQL text and use NameCondition for
 * the clash test. The insert reads its row back by the new key, while the update hands storedRow
 * to the helper. An update needs the values LoadedDictionaryItem took earlier, because it writes
 * only the columns that differ from them.
 */
#include "basedata/DictionaryItemSave.h"

#include "core/InsertWithDuplicateCheck.h"
#include "core/QueryToMemTable.h"
#include "core/UpdateWithDuplicateCheck.h"
#include "platform/base/AppException.h"
#include "platform/db/SqlText.h"

namespace basedata {
namespace {

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// name='N' [and typeflag=t]: the entries a name must differ from.
QString NameCondition(const DictionaryItemSaveRequest& request, const QString& nameColumn) {
  // The name is operator input placed inside SQL text, so it goes through SqlTextLiteral.
  QString condition = nameColumn + QLatin1Char('=') + plat::db::SqlTextLiteral(request.shown.name);
  // Income and expense entries share a table, so the typeflag limits the clash test to one side:
  // for "支出类别" the condition ends in " and typeflag=1", and an income category of the same name
  // does not clash.
  if (const std::optional<int> typeFlag = DictionaryTypeFlag(request.kindCaption)) {
    condition += QStringLiteral(" and typeflag=") + QString::number(*typeFlag);
  }
  return condition;
}

void ReadBack(const DictionaryItemSaveRequest& request, int key, plat::db::MemTable& storedRow) {
  core::OpenQueryToMemTable(&storedRow, request.tableName, QStringLiteral("*"),
                            request.keyField + QStringLiteral(" asc"), request.keyField,
                            request.keyField + QLatin1Char('=') + QString::number(key));
}

QString InsertItem(const DictionaryItemSaveRequest& request, plat::db::MemTable& storedRow) {
  const DictionaryItemValues& shown = request.shown;
  const std::optional<int> typeFlag = DictionaryTypeFlag(request.kindCaption);
  QString columns = request.nameField + QStringLiteral(",namecode,");
  QString values = plat::db::SqlTextLiteral(shown.name) + QLatin1Char(',') +
                   plat::db::SqlTextLiteral(shown.nameCode) + QLatin1Char(',');
  // Columns and values grow in step; a column added to one string needs its value at the same
  // place in the other.
  if (typeFlag) {
    columns += QStringLiteral("typeflag,");
    values += QString::number(*typeFlag) + QLatin1Char(',');
  }
  columns += QStringLiteral("defaultflag,useflag");
  // useflag takes the stop flag, so 1 means stopped, not in use.
  values += Flag(shown.defaultFlag) + QLatin1Char(',') + Flag(shown.stopFlag);

  int key = 0;
  const QString result = core::InsertWithDuplicateCheck(request.tableName, columns, values,
                                                        NameCondition(request, request.nameField),
                                                        request.fieldLabel, request.keyField, &key);
  // The key is used only after an empty result; with a message storedRow stays untouched.
  if (result.isEmpty()) ReadBack(request, key, storedRow);
  return result;
}

QString UpdateItem(const DictionaryItemSaveRequest& request, plat::db::MemTable& storedRow) {
  if (!request.loaded) throw plat::AppException(QStringLiteral("the edited entry was not loaded"));
  const DictionaryItemValues& was = *request.loaded;
  const DictionaryItemValues& now = request.shown;
  // The comparison is case-sensitive, so changing "abc" to "ABC" counts as a change and goes on to
  // the update.
  if (was.name == now.name && was.nameCode == now.nameCode && was.defaultFlag == now.defaultFlag &&
      was.stopFlag == now.stopFlag) {
    // Leaving here also guarantees that at least one assignment is collected below.
    return QStringLiteral("no");
  }

  QStringList assignments;
  // Without a new name no other entry can clash: the condition matches no row.
  QString duplicateCondition = request.keyField + QStringLiteral("<0");
  if (was.name != now.name) {
    assignments << QStringLiteral("name=") + plat::db::SqlTextLiteral(now.name);
    duplicateCondition = NameCondition(request, QStringLiteral("name"));
  }
  if (was.nameCode != now.nameCode)
    assignments << QStringLiteral("namecode=") + plat::db::SqlTextLiteral(now.nameCode);
  // Only changed columns are named: if just the stop flag was ticked, the whole assignment text is
  // "useflag=1".
  if (was.defaultFlag != now.defaultFlag)
    assignments << QStringLiteral("defaultflag=") + Flag(now.defaultFlag);
  if (was.stopFlag != now.stopFlag) assignments << QStringLiteral("useflag=") + Flag(now.stopFlag);

  const QString keyCondition = request.keyField + QLatin1Char('=') + QString::number(request.recordId);
  return core::UpdateWithDuplicateCheck(request.tableName, assignments.join(QLatin1Char(',')), keyCondition,
                                        duplicateCondition, keyCondition, request.tableName, request.keyField,
                                        QStringLiteral("*"), &storedRow);
}

}  // namespace

std::optional<int> DictionaryTypeFlag(const QString& kindCaption) {
  if (kindCaption == QStringLiteral("收入类别") || kindCaption == QStringLiteral("收入备注")) return 0;
  if (kindCaption == QStringLiteral("支出类别") || kindCaption == QStringLiteral("支出备注")) return 1;
  return std::nullopt;
}

std::optional<DictionaryItemValues> LoadedDictionaryItem(plat::db::MemTable& workingCopy) {
  // A closed table gives no values, which makes a later update throw; an open table without rows
  // gives blank values, which an update can compare with.
  if (!workingCopy.Active()) return std::nullopt;
  DictionaryItemValues values;
  if (workingCopy.IsEmpty()) return values;
  values.name = workingCopy.FieldByName(QStringLiteral("name")).AsString();
  values.nameCode = workingCopy.FieldByName(QStringLiteral("namecode")).AsString();
  values.defaultFlag = workingCopy.FieldByName(QStringLiteral("defaultflag")).AsBoolean();
  values.stopFlag = workingCopy.FieldByName(QStringLiteral("useflag")).AsBoolean();
  return values;
}

QString SaveDictionaryItem(const DictionaryItemSaveRequest& request, plat::db::MemTable& storedRow) {
  return request.saveAction > 1 ? UpdateItem(request, storedRow) : InsertItem(request, storedRow);
}

}  // namespace basedata
