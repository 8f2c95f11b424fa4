/*
 * Inserts, updates and deletes nodes of a category tree with SQL put together from the table and
 * key names passed in. Those names enter the SQL as they are and must be plain identifiers, while
 * typed texts go through SqlTextLiteral. Insert and delete do their checks and their write under
 * one TransactionGuard, so an early return leaves without committing. A successful change is
 * announced through CategoryTableChanges only after it is stored, and an empty result string means
 * success.
 */
#include "basedata/CategoryNodeWriter.h"

#include "basedata/CategoryTableChanges.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/PinyinInitials.h"
#include "core/QueryToMemTable.h"
#include "core/SaveFailure.h"
#include "core/TableKeys.h"
#include "core/UpdateWithDuplicateCheck.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/TransactionGuard.h"

namespace basedata {
namespace {

// The next digit in kLevelDigits order: '9' gives 'a', and 'z' wraps to '0' (35 + 1 modulo 36). An
// unknown character has index -1 and also gives '0'.
QChar Successor(QChar digit) {
  const qsizetype at = kLevelDigits.indexOf(digit);
  return kLevelDigits.at(at < 0 ? 0 : (at + 1) % kLevelDigits.size());
}

// `sql` must name its count iCnt. The query is closed first because callers reuse one object for
// several statements.
int Count(plat::db::Query& query, const QString& sql) {
  query.Close();
  query.SetSQL(sql);
  query.Open();
  return query.FieldByName(QStringLiteral("iCnt")).AsInteger();
}

// No matching row gives an empty string, which callers cannot tell from an empty field.
QString Text(plat::db::Query& query, const QString& sql, const QString& field) {
  query.Close();
  query.SetSQL(sql);
  query.Open();
  if (query.RecordCount() == 0) return QString();
  return query.FieldByName(field).AsString();
}

}  // namespace

// Only the last two characters of `greatest` count; the rest comes from `parentCode`. Under "01",
// "0109" gives "010a", "010z" carries to "0110", and "01zz" gives none. A single character is read
// with a leading '0', so "5" at the top level gives "06".
std::optional<QString> NextLevelCode(const QString& parentCode, const QString& greatest) {
  if (greatest.isEmpty()) return parentCode + QStringLiteral("01");
  QChar low = greatest.at(greatest.size() - 1);
  QChar high = greatest.size() >= 2 ? greatest.at(greatest.size() - 2) : QChar(u'0');
  if (low == u'z' && high == u'z') return std::nullopt;
  if (low == u'z') {
    low = u'0';
    high = Successor(high);
  } else {
    low = Successor(low);
  }
  return parentCode + high + low;
}

QString InsertNewNode(const CategoryNodeInsert& node, int* newKey) {
  const QString refused;
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query query(connection);
    plat::db::Query writeQuery(connection);
    const QString countFrom = QStringLiteral("select count(") + node.keyField +
                              QStringLiteral(") as iCnt from ") + node.table + QStringLiteral(" where ");

    QString parentCode;
    QString greatest;
    if (node.parentId == -1) {
      greatest = Text(query,
                      QStringLiteral("select max(levelcode) as mLV from ") + node.table +
                          QStringLiteral(" where parentid=-1"),
                      QStringLiteral("mLV"));
    } else {
      parentCode = Text(query,
                        QStringLiteral("select levelcode from ") + node.table + QStringLiteral(" where ") +
                            node.keyField + QLatin1Char('=') + QString::number(node.parentId),
                        QStringLiteral("levelcode"));
      // The two underscores match exactly two more characters: for parent "01" the child "0102" is
      // seen, the grandchild "010203" is not. max() must sort digits before letters, as
      // kLevelDigits does, or the successor could be a code already in use.
      greatest = Text(query,
                      QStringLiteral("select max(levelcode) as mLV from ") + node.table +
                          QStringLiteral(" where levelcode like '") + core::QuoteSqlText(parentCode) +
                          QStringLiteral("__'"),
                      QStringLiteral("mLV"));
    }
    std::optional<QString> levelCode = NextLevelCode(parentCode, greatest);
    if (!levelCode) return QStringLiteral("节点溢出！");

    if (!node.code.isEmpty()) {
      if (Count(query, countFrom + QStringLiteral("tablecode=") + plat::db::SqlTextLiteral(node.code)) > 0)
        return QStringLiteral("编号重复，请重新输入！");
    } else {
      // The level code becomes the node's code: step past codes typed for other nodes.
      while (Count(query, countFrom + QStringLiteral("tablecode=") + plat::db::SqlTextLiteral(*levelCode)) >
             0) {
        // If the level code would be "0105" and another node carries that as its typed code,
        // "0106" is tried next. The stepped value is stored in both columns, so levelcode may skip
        // numbers.
        levelCode = NextLevelCode(parentCode, *levelCode);
        if (!levelCode) return QStringLiteral("节点溢出！");
      }
    }
    // A vanished parent gave an empty parentCode above, and so a code that belongs at the top
    // level; this test returns before such a row is inserted.
    if (node.parentId > 0 &&
        Count(query, countFrom + node.keyField + QLatin1Char('=') + QString::number(node.parentId)) == 0)
      return QStringLiteral("您所选择的隶属于(父项)已被其他用户删除，请重新选择！");

    const QString storedCode = node.code.isEmpty() ? *levelCode : node.code;
    // Both queries belong to this connection, so the key is drawn inside the same transaction as
    // the insert.
    const int key = core::GetNextTableKey(node.table, query, writeQuery);
    writeQuery.Close();
    writeQuery.SetSQL(
        QStringLiteral("insert into ") + node.table +
        QStringLiteral("(name,namecode,parentid,tablecode,levelcode,") + node.keyField +
        QStringLiteral(")values(") + plat::db::SqlTextLiteral(node.name) + QLatin1Char(',') +
        plat::db::SqlTextLiteral(node.namecode) + QLatin1Char(',') + QString::number(node.parentId) +
        QLatin1Char(',') + plat::db::SqlTextLiteral(storedCode) + QLatin1Char(',') +
        plat::db::SqlTextLiteral(*levelCode) + QLatin1Char(',') + QString::number(key) + QLatin1Char(')'));
    writeQuery.ExecSQL();
    transaction.Commit();
    CategoryTableChanges::NoteChanged(node.table);
    // Set only after the commit, so a refused or failed insert leaves the caller's variable
    // untouched.
    if (newKey != nullptr) *newKey = key;
  } catch (const std::exception& e) {
    return core::LoggedSaveFailure(core::kErrorCodeInsert, e);
  }
  return refused;
}

QString UpdateCategoryNode(const QString& table, const QString& keyField, int nodeId, const QString& name,
                           bool nameChanged, const QString& code, bool codeChanged) {
  // The name part ends in a comma because the tablecode assignment always follows. levelcode is
  // not assigned, so descendants keep matching their ancestor's prefix.
  QString assignments;
  if (nameChanged)
    assignments = QStringLiteral("name=") + plat::db::SqlTextLiteral(name) + QStringLiteral(",namecode=") +
                  plat::db::SqlTextLiteral(core::GetPinyinInitials(name)) + QLatin1Char(',');
  assignments += QStringLiteral("tablecode=") + plat::db::SqlTextLiteral(code);
  // A negative key matches no node: the code is then not tested.
  const QString duplicate = codeChanged && !code.isEmpty()
                                ? QStringLiteral("tablecode=") + plat::db::SqlTextLiteral(code)
                                : keyField + QStringLiteral("<0");
  const QString keyCondition = keyField + QLatin1Char('=') + QString::number(nodeId);
  const QString result = core::UpdateWithDuplicateCheck(table, assignments, keyCondition, duplicate,
                                                        keyCondition, table, keyField, QStringLiteral("*"));
  // The helper returns an empty text on success; a refusal is passed on without announcing a
  // change.
  if (result.isEmpty()) CategoryTableChanges::NoteChanged(table);
  return result;
}

QString DeleteCategoryNode(const QString& table, const QString& keyField, int key) {
  try {
    plat::db::Connection connection(core::DbPoolName);
    connection.Open();
    plat::db::TransactionGuard transaction(connection);
    plat::db::Query query(connection);
    // Counting direct children is enough, since a deeper node implies one. Sharing the transaction
    // with the delete keeps a child from being added in between.
    if (Count(query, QStringLiteral("select count(") + keyField + QStringLiteral(") as iCnt from ") + table +
                         QStringLiteral(" where parentid=") + QString::number(key)) > 0)
      return kCategoryHasChildren;
    query.Close();
    query.SetSQL(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + keyField +
                 QLatin1Char('=') + QString::number(key));
    // The number of rows deleted is not looked at: a key that is already gone also ends in success
    // and is announced.
    query.ExecSQL();
    transaction.Commit();
    CategoryTableChanges::NoteChanged(table);
  } catch (const std::exception& e) {
    core::WriteErrorLog(core::kErrorCodeDelete, core::ExceptionText(e));
    return QStringLiteral("删除失败！");
  }
  return QString();
}

}  // namespace basedata
