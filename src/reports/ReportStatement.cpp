/*
 * Assembles select statements from their parts and loads the result into a memory table. A {name}
 * in the source text stands for a BillSums, which can be filled in two ways: GroupedSql leaves the
 * summing to the engine, while SummedSql reads the rows, adds them up here and writes the totals
 * as a literal table. Both give the keys followed by s_cnt, s_amt, f_cnt and f_amt, so the
 * surrounding SQL fits either. RunReportStatement uses the second way when the statement has sums,
 * then hands the finished text to the core loader.
 */
#include "reports/ReportStatement.h"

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
    // The larger operand goes first so that the difference yields exactly what the addition lost.
    // Adding 1 to 1e16 leaves sum at 1e16 and puts 1 into error; adding -1e16 then makes sum 0,
    // and Value() still returns 1. Compiler options that reorder floating-point arithmetic would
    // cancel this term.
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

QString RealLiteral(double value) {
  // Seventeen significant digits are enough to read back the same double. A whole number such as 5
  // would print as "5", which SQL takes for an integer, so it becomes "5.0"; 1e+20 already reads
  // as a real.
  QString text = QString::number(value, 'g', 17);
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
      !text.contains(QLatin1Char('n')) && !text.contains(QLatin1Char('i')))
    text += QStringLiteral(".0");
  return text;
}

// A key column's value as an SQL literal, and the bytes it is told apart by.
void AppendKey(sqlite3_stmt* stmt, int column, std::string& key) {
  const int type = sqlite3_column_type(stmt, column);
  // The leading type digit keeps the integer 1 and the text '1' apart, and tells KeyLiterals how
  // to read the bytes that follow.
  key.push_back(char('0' + type));
  if (type == SQLITE_INTEGER) {
    const sqlite3_int64 v = sqlite3_column_int64(stmt, column);
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  } else if (type == SQLITE_FLOAT) {
    const double v = sqlite3_column_double(stmt, column);
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  } else if (type != SQLITE_NULL) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    // The size is asked after the pointer, the order SQLite advises, since fetching the value may
    // convert it.
    const int size = sqlite3_column_bytes(stmt, column);
    const std::uint32_t length = std::uint32_t(size);
    // The length in front marks where the text ends. Without it the keys ("ab", "c") and ("a",
    // "bc") could run together, and a text may contain any byte.
    key.append(reinterpret_cast<const char*>(&length), sizeof length);
    if (size > 0) key.append(text, std::size_t(size));
  }
}

// The literals of a key built by AppendKey.
QStringList KeyLiterals(const std::string& key) {
  QStringList literals;
  std::size_t at = 0;
  // This walks the exact layout AppendKey writes, so a change to one needs the same change in the
  // other. Values are copied out with memcpy because they may lie at unaligned positions.
  while (at < key.size()) {
    const int type = key[at++] - '0';
    if (type == SQLITE_INTEGER) {
      sqlite3_int64 v;
      std::memcpy(&v, key.data() + at, sizeof v);
      at += sizeof v;
      literals << QString::number(v);
    } else if (type == SQLITE_FLOAT) {
      double v;
      std::memcpy(&v, key.data() + at, sizeof v);
      at += sizeof v;
      literals << RealLiteral(v);
    } else if (type == SQLITE_NULL) {
      literals << QStringLiteral("NULL");
    } else {
      std::uint32_t length;
      std::memcpy(&length, key.data() + at, sizeof length);
      at += sizeof length;
      const QString text = QString::fromUtf8(key.data() + at, qsizetype(length));
      at += length;
      literals << QLatin1Char('\'') + core::QuoteSqlText(text) + QLatin1Char('\'');
    }
  }
  return literals;
}

QString Substituted(QString from, const QVector<BillSums>& sums,
                    const std::function<QString(const BillSums&)>& table) {
  for (const BillSums& s : sums) {
    // The table text is produced once per entry, even if its placeholder occurs several times or
    // not at all; with SummedSql that means one read of the bills per entry. The added parentheses
    // make it a subquery.
    from.replace(QLatin1Char('{') + s.name + QLatin1Char('}'),
                 QLatin1Char('(') + table(s) + QLatin1Char(')'));
  }
  return from;
}

}  // namespace

QString BillSums::Rows() const {
  QStringList columns;
  // The keys come first, then by_type and by_amt. SummedSql reads the last two by position, at
  // keyCount and keyCount + 1.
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

QString BillSums::SummedSql(sqlite3* db) const {
  const QString rows = Rows();
  const QByteArray sql = rows.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) plat::db::ThrowEngineError(db, rc, rows);
  const int keyCount = int(keys.size());
  std::unordered_map<std::string, Figures> sums;
  // The pointers here and in last stay valid while the map grows, because unordered_map does not
  // move its elements when it rehashes. Nothing may be erased from it during the loop.
  std::vector<const std::string*> order;  // first seen first: the table reads alike on every run
  std::string key;
  std::string lastKey;
  Figures* last = nullptr;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    key.clear();
    for (int c = 0; c < keyCount; ++c) AppendKey(stmt, c, key);
    // Bills read in key order meet the same key row after row.
    if (last == nullptr || key != lastKey) {
      auto [it, added] = sums.try_emplace(key);
      if (added) order.push_back(&it->first);
      last = &it->second;
      lastKey = key;
    }
    const bool amount = sqlite3_column_type(stmt, keyCount + 1) != SQLITE_NULL;
    const double value = amount ? sqlite3_column_double(stmt, keyCount + 1) : 0.0;
    // The key has already been entered at this point, so a group whose rows have neither type 0
    // nor 1 still appears with zeros, as it does in GroupedSql.
    if (sqlite3_column_type(stmt, keyCount) != SQLITE_INTEGER) continue;
    switch (sqlite3_column_int64(stmt, keyCount)) {
      case 0:
        // A bill without an amount is still counted; only its sum is left alone.
        ++last->incomeCount;
        if (amount) last->income.Add(value);
        break;
      case 1:
        ++last->expenseCount;
        if (amount) last->expense.Add(value);
        break;
      default:
        break;
    }
  }
  // The statement is released before the check so that a throw cannot leak it; rc still holds the
  // result of the last step.
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, rows);

  // VALUES needs at least one row, so an empty result becomes a select with the same column names
  // and a condition that is never true.
  if (order.empty()) {
    QStringList none;
    for (int i = 0; i < keyCount; ++i) none << QStringLiteral("NULL as ") + keys[i];
    return QStringLiteral("select ") + none.join(QLatin1Char(',')) +
           QStringLiteral(",0 as s_cnt,0.0 as s_amt,0 as f_cnt,0.0 as f_amt where 0");
  }
  QString values;
  // A rough guess to limit regrowth, 64 characters a row with two keys; longer rows still fit.
  values.reserve(int(order.size()) * (32 + 16 * keyCount));
  for (const std::string* k : order) {
    const Figures& f = sums.at(*k);
    if (!values.isEmpty()) values += QLatin1Char(',');
    values += QLatin1Char('(') + KeyLiterals(*k).join(QLatin1Char(',')) + QLatin1Char(',') +
              QString::number(f.incomeCount) + QLatin1Char(',') + RealLiteral(f.income.Value()) +
              QLatin1Char(',') + QString::number(f.expenseCount) + QLatin1Char(',') +
              RealLiteral(f.expense.Value()) + QLatin1Char(')');
  }
  // Named by the table's own column list: a VALUES of one row names its columns otherwise.
  return QStringLiteral("with s(") + keys.join(QLatin1Char(',')) +
         QStringLiteral(",s_cnt,s_amt,f_cnt,f_amt) as (values ") + values +
         QStringLiteral(") select * from s");
}

QString ReportStatement::Sql() const {
  return QStringLiteral("select ") + fields + QStringLiteral(" from ") +
         Substituted(from, sums, [](const BillSums& s) { return s.GroupedSql(); }) +
         QStringLiteral(" where ") + (where.isEmpty() ? QStringLiteral("1=1") : where) +
         QStringLiteral(" order by ") + order;
}

void ReportStatement::GroupInSql() {
  from = Substituted(from, sums, [](const BillSums& s) { return s.GroupedSql(); });
  // With the list emptied, later calls leave the source text as it is and RunReportStatement skips
  // its own summing.
  sums.clear();
}

QString ReportStatement::SummedFrom(sqlite3* db) const {
  return Substituted(from, sums, [db](const BillSums& s) { return s.SummedSql(db); });
}

QString ReportStatement::SummedSql(sqlite3* db) const {
  return QStringLiteral("select ") + fields + QStringLiteral(" from ") + SummedFrom(db) +
         QStringLiteral(" where ") + (where.isEmpty() ? QStringLiteral("1=1") : where) +
         QStringLiteral(" order by ") + order;
}

core::QueryCounts RunReportStatement(const ReportStatement& statement, plat::db::MemTable* target) {
  QString from = statement.from;
  if (!statement.sums.isEmpty()) {
    try {
      // This connection serves the summing alone and closes at the end of the try block, before
      // the core loader runs the final query.
      plat::db::Connection connection(core::DbPoolName);
      from = statement.SummedFrom(connection.Handle());
    } catch (const std::exception& e) {
      // A failure in summing does not reach the caller as an exception: it is logged, the target
      // is passed on with a null table, and the text comes back in the returned counts.
      core::QueryCounts failed;
      failed.error = core::ExceptionText(e);
      core::WriteErrorLog(core::kErrorCodeSelect, failed.error);
      if (target) {
        try {
          core::InstallLoadedTable(*target, nullptr);
        } catch (const std::exception&) {
          // The GUI thread is gone (program exit): nothing shows the table any more.
        }
      }
      return failed;
    }
  }
  return core::OpenQueryToMemTable(target, from, statement.fields, statement.order, QString(),
                                   statement.where);
}

QString MoneyExpr(const QString& expression) {
  // round() keeps the sign of a residue such as -1e-9 as -0.0; adding 0.0 turns it into 0.
  return QStringLiteral("(round(") + expression + QStringLiteral(",6)+0.0)");
}

QString DateLiteral(const QDate& date) {
  // Year first and zero-padded, such text sorts in date order. An invalid date gives an empty
  // literal.
  return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

}  // namespace reports
