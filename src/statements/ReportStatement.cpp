#include "statements/ReportStatement.h"

#include <QDate>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/TableInstall.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace reports {
namespace {

// A sum of doubles with its running error (Kahan-Babuska-Neumaier), as the
// engine's own sum() keeps it: the total of a year of cents is exact to far
// below a cent whatever the order of the bills.
struct ExactSum {
  double sum = 0;
  double error = 0;
  void Add(double x) {
    const double t = sum + x;
    error += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  double Value() const { return sum + error; }
};

struct Figures {
  qint64 incomeCount = 0;
  qint64 expenseCount = 0;
  ExactSum income;
  ExactSum expense;
};

// The bytes a key value is told apart by: its type, then its value.
void AppendKey(sqlite3_value* value, std::string& key) {
  const int type = sqlite3_value_type(value);
  key.push_back(char('0' + type));
  if (type == SQLITE_INTEGER) {
    const sqlite3_int64 v = sqlite3_value_int64(value);
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  } else if (type == SQLITE_FLOAT) {
    const double v = sqlite3_value_double(value);
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  } else if (type != SQLITE_NULL) {
    const auto* text = static_cast<const char*>(sqlite3_value_blob(value));
    const int size = sqlite3_value_bytes(value);
    const std::uint32_t length = std::uint32_t(size);
    key.append(reinterpret_cast<const char*>(&length), sizeof length);
    if (size > 0) key.append(text, std::size_t(size));
  }
}

// Binds the values of a key built by AppendKey to the parameters from `first` on.
void BindKey(sqlite3_stmt* stmt, int first, const std::string& key) {
  std::size_t at = 0;
  for (int parameter = first; at < key.size(); ++parameter) {
    const int type = key[at++] - '0';
    if (type == SQLITE_INTEGER) {
      sqlite3_int64 v;
      std::memcpy(&v, key.data() + at, sizeof v);
      at += sizeof v;
      sqlite3_bind_int64(stmt, parameter, v);
    } else if (type == SQLITE_FLOAT) {
      double v;
      std::memcpy(&v, key.data() + at, sizeof v);
      at += sizeof v;
      sqlite3_bind_double(stmt, parameter, v);
    } else if (type == SQLITE_NULL) {
      sqlite3_bind_null(stmt, parameter);
    } else {
      std::uint32_t length;
      std::memcpy(&length, key.data() + at, sizeof length);
      at += sizeof length;
      if (type == SQLITE_BLOB)
        sqlite3_bind_blob(stmt, parameter, key.data() + at, int(length), SQLITE_TRANSIENT);
      else
        sqlite3_bind_text(stmt, parameter, key.data() + at, int(length), SQLITE_TRANSIENT);
      at += length;
    }
  }
}

// The type a key column of a summed table is declared with. A key read from
// an integer column (a counterparty's id) is declared INTEGER: it then compares
// as the member's id does and meets it through the table's index. Any other key
// has no type and keeps each value as it was read.
QString KeyType(const char* declared) {
  return QByteArray(declared ? declared : "").toUpper().contains("INT") ? QStringLiteral(" INTEGER")
                                                                        : QString();
}

QString Substituted(QString from, const QVector<BillSums>& sums,
                    const std::function<QString(const BillSums&)>& table) {
  for (const BillSums& s : sums) from.replace(QLatin1Char('{') + s.name + QLatin1Char('}'), table(s));
  return from;
}

QString Select(const ReportStatement& statement, const QString& from) {
  return QStringLiteral("select ") + statement.fields + QStringLiteral(" from ") + from +
         QStringLiteral(" where ") + (statement.where.isEmpty() ? QStringLiteral("1=1") : statement.where) +
         QStringLiteral(" order by ") + statement.order;
}

void Exec(sqlite3* db, const QString& sql) { plat::db::ExecDirect(db, sql.toUtf8().constData()); }

struct KeyedFigures {
  std::unordered_map<std::string, Figures> figures;
  std::vector<const std::string*> order;  // first seen first: the table reads alike on every run
  QStringList columns;                    // the key columns as the summed table declares them
};

// The figures of each key of `bills`, read on `db`, in the order the keys were first met.
KeyedFigures Summed(const BillSums& bills, sqlite3* db) {
  const QString rows = bills.Rows();
  const plat::db::UniqueStatement prepared = plat::db::PrepareStatement(db, rows);
  sqlite3_stmt* stmt = prepared.get();
  int rc = SQLITE_OK;
  const int keyCount = int(bills.keys.size());
  KeyedFigures sums;
  std::string key;
  std::string lastKey;
  Figures* last = nullptr;
  // Each column is fetched once per row as a value and read from there: a
  // year of bills is a quarter of a million rows, and every call into the
  // engine per row shows in the window's time.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    key.clear();
    for (int c = 0; c < keyCount; ++c) AppendKey(sqlite3_column_value(stmt, c), key);
    // Bills read in key order meet the same key row after row.
    if (last == nullptr || key != lastKey) {
      auto [it, added] = sums.figures.try_emplace(key);
      if (added) sums.order.push_back(&it->first);
      last = &it->second;
      lastKey = key;
    }
    sqlite3_value* type = sqlite3_column_value(stmt, keyCount);
    if (sqlite3_value_type(type) != SQLITE_INTEGER) continue;
    const sqlite3_int64 kind = sqlite3_value_int64(type);
    if (kind != 0 && kind != 1) continue;
    sqlite3_value* amount = sqlite3_column_value(stmt, keyCount + 1);
    const bool hasAmount = sqlite3_value_type(amount) != SQLITE_NULL;
    if (kind == 0) {
      ++last->incomeCount;
      if (hasAmount) last->income.Add(sqlite3_value_double(amount));
    } else {
      ++last->expenseCount;
      if (hasAmount) last->expense.Add(sqlite3_value_double(amount));
    }
  }
  for (int c = 0; c < keyCount; ++c)
    sums.columns << bills.keys[c] + KeyType(sqlite3_column_decltype(stmt, c));
  if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, rows);
  return sums;
}

}  // namespace

QString BillSums::Rows() const {
  QStringList columns;
  for (int i = 0; i < keys.size(); ++i) columns << keyColumns.value(i) + QStringLiteral(" as ") + keys[i];
  return QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QLatin1Char(',') + alias +
         QStringLiteral(".billtype as by_type,") + alias + QStringLiteral(".t_amt as by_amt from ") + table +
         QStringLiteral(" where ") + where;
}

QString BillSums::GroupedSql() const {
  return QStringLiteral("select ") + keys.join(QLatin1Char(',')) +
         QStringLiteral(
             ",sum(CASE WHEN by_type=0 THEN 1 ELSE 0 END) as s_cnt,"
             "sum(CASE WHEN by_type=0 THEN by_amt ELSE 0 END) as s_amt,"
             "sum(CASE WHEN by_type=1 THEN 1 ELSE 0 END) as f_cnt,"
             "sum(CASE WHEN by_type=1 THEN by_amt ELSE 0 END) as f_amt from (") +
         Rows() + QStringLiteral(") group by ") + keys.join(QLatin1Char(','));
}

QString BillSums::TableName() const { return QStringLiteral("temp.sums_") + name; }

void BillSums::SumInto(sqlite3* db) const {
  const KeyedFigures sums = Summed(*this, db);
  const int keyCount = int(keys.size());

  // The figures' columns have no type: each keeps its value as summed.
  const QString table = TableName();
  Exec(db, QStringLiteral("drop table if exists ") + table);
  Exec(db, QStringLiteral("create table ") + table + QLatin1Char('(') + sums.columns.join(QLatin1Char(',')) +
               QStringLiteral(",s_cnt,s_amt,f_cnt,f_amt)"));
  QStringList parameters;
  for (int i = 0; i < keyCount + 4; ++i) parameters << QStringLiteral("?");
  const QString insertSql = QStringLiteral("insert into ") + table + QStringLiteral(" values(") +
                            parameters.join(QLatin1Char(',')) + QLatin1Char(')');
  const plat::db::UniqueStatement prepared = plat::db::PrepareStatement(db, insertSql);
  sqlite3_stmt* insert = prepared.get();
  int rc = SQLITE_DONE;
  for (const std::string* k : sums.order) {
    const Figures& f = sums.figures.at(*k);
    BindKey(insert, 1, *k);
    sqlite3_bind_int64(insert, keyCount + 1, f.incomeCount);
    sqlite3_bind_double(insert, keyCount + 2, f.income.Value());
    sqlite3_bind_int64(insert, keyCount + 3, f.expenseCount);
    sqlite3_bind_double(insert, keyCount + 4, f.expense.Value());
    rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (rc != SQLITE_DONE) break;
  }
  if (rc != SQLITE_DONE && !sums.order.empty()) plat::db::ThrowEngineError(db, rc, insertSql);
  // The key the statement joins on: one member meets its row through the index.
  Exec(db, QStringLiteral("create index ") + table + QStringLiteral("_key on sums_") + name +
               QLatin1Char('(') + keys.join(QLatin1Char(',')) + QLatin1Char(')'));
}

QString ReportStatement::Sql() const {
  return Select(*this, Substituted(from, sums, [](const BillSums& s) {
    return QLatin1Char('(') + s.GroupedSql() + QLatin1Char(')');
  }));
}

QString ReportStatement::RunSql() const {
  return Select(*this, Substituted(from, sums, [](const BillSums& s) { return s.TableName(); }));
}

QString MoneyExpr(const QString& expression) {
  // round() keeps the sign of a residue such as -1e-9 as -0.0; adding 0.0 turns it into 0.
  return QStringLiteral("(round(") + expression + QStringLiteral(",6)+0.0)");
}

QString DateLiteral(const QDate& date) {
  return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

}  // namespace reports
