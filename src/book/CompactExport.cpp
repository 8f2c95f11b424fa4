#include "book/CompactExport.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "data/PlannerStatistics.h"
#include "platform/db/EngineError.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace data {
namespace {

using Statement = plat::db::UniqueStatement;
using plat::db::ColumnText;

Statement Prepare(sqlite3* db, const QByteArray& sql) {
  return plat::db::PrepareStatement(db, QString::fromUtf8(sql));
}

QByteArray Quoted(const QString& name) { return plat::db::QuotedIdentifier(name).toUtf8(); }

struct Table {
  QString name;
  QString sql;
  qint64 rows = 0;
  int keptIndexes = 0;
};

struct Index {
  QString name;
  QString table;
  QString sql;
};

// One piece of the work and its share of the whole.
struct Piece {
  QString what;
  QByteArray sql;
  qint64 rows;
  double opsPerRow;  // virtual-machine steps per row: how far a running statement has got
  double weight;
};

// The statement text of an object in another schema: sqlite_master keeps
// "CREATE TABLE " or "CREATE [UNIQUE ]INDEX " followed by the name.
QByteArray InSchema(const QString& sql, const char* schema) {
  static const QStringList kPrefixes = {QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE INDEX "),
                                        QStringLiteral("CREATE UNIQUE INDEX "),
                                        QStringLiteral("CREATE VIEW "), QStringLiteral("CREATE TRIGGER ")};
  for (const QString& prefix : kPrefixes) {
    if (sql.startsWith(prefix, Qt::CaseInsensitive)) {
      return (prefix + QString::fromLatin1(schema) + QLatin1Char('.') + sql.mid(prefix.size())).toUtf8();
    }
  }
  throw plat::DbError(QStringLiteral("cannot copy the schema entry %1").arg(sql));
}

bool ColumnsAsWanted(sqlite3* db, const AddedIndex& wanted) {
  Statement stmt = Prepare(db, QByteArray("PRAGMA main.index_info(") + wanted.name + ")");
  size_t n = 0;
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    if (n >= wanted.columns.size() || ColumnText(stmt.get(), 2) != QString::fromUtf8(wanted.columns[n]))
      return false;
    ++n;
  }
  return n == wanted.columns.size();
}

// Reports the part done while a long statement runs, at most once per step of
// a thousandth.
class Reporter {
 public:
  Reporter(sqlite3* db, const CompactionProgress& progress, double total)
      : m_db(db), m_progress(progress), m_total(total > 0 ? total : 1) {}
  ~Reporter() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }

  void Run(const Piece& piece) {
    m_piece = &piece;
    m_ticks = 0;
    Report(0);
    if (m_progress) sqlite3_progress_handler(m_db, kOpsPerTick, &Reporter::Tick, this);
    try {
      plat::db::ExecDirect(m_db, piece.sql.constData());
    } catch (...) {
      sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
      // The statement was interrupted because the report failed: that failure is the cause.
      if (m_failure) std::rethrow_exception(m_failure);
      throw;
    }
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    m_done += piece.weight;
  }

 private:
  static constexpr int kOpsPerTick = 20000;

  static int Tick(void* self) {
    auto* reporter = static_cast<Reporter*>(self);
    ++reporter->m_ticks;
    const Piece& piece = *reporter->m_piece;
    const double expected = double(piece.rows) * piece.opsPerRow;
    const double part =
        expected > 0 ? std::min(1.0, double(reporter->m_ticks) * kOpsPerTick / expected) : 1.0;
    // Nothing may unwind through the engine: a failed report stops the statement.
    try {
      reporter->Report(part);
    } catch (...) {
      reporter->m_failure = std::current_exception();
      return 1;
    }
    return 0;
  }

  void Report(double partOfPiece) {
    if (!m_progress) return;
    const int permille = int(1000.0 * (m_done + partOfPiece * m_piece->weight) / m_total);
    if (permille == m_last && m_piece->what == m_lastWhat) return;
    m_last = permille;
    m_lastWhat = m_piece->what;
    m_progress(m_piece->what, std::min(permille, 1000));
  }

  sqlite3* m_db;
  const CompactionProgress& m_progress;
  double m_total;
  double m_done = 0;
  const Piece* m_piece = nullptr;
  qint64 m_ticks = 0;
  int m_last = -1;
  QString m_lastWhat;
  std::exception_ptr m_failure;
};

}  // namespace

void CompactExport::Run(sqlite3* db, const char* target, const CompactionProgress& progress,
                        bool fromTables) {
  // A WHERE clause keeps the engine from taking an index over page by page.
  const QByteArray readRows = fromTables ? QByteArray(" NOT INDEXED WHERE 1") : QByteArray();
  std::vector<Table> tables;
  {
    Statement stmt = Prepare(db,
                             "SELECT name,sql FROM main.sqlite_master WHERE type='table' AND name NOT LIKE "
                             "'sqlite%' ORDER BY name");
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
      tables.push_back({ColumnText(stmt.get(), 0), ColumnText(stmt.get(), 1)});
  }
  for (Table& table : tables) {
    Statement count = Prepare(db, "SELECT count(*) FROM main." + Quoted(table.name) + readRows);
    if (sqlite3_step(count.get()) == SQLITE_ROW) table.rows = sqlite3_column_int64(count.get(), 0);
  }
  const auto rowsOf = [&tables](const QString& name) {
    for (const Table& table : tables) {
      if (table.name == name) return table.rows;
    }
    return qint64(0);
  };

  // Indexes the data file has as wanted go over with their tables; the added
  // ones it lacks, or has on fewer columns, are built afterwards.
  std::vector<Index> kept;
  {
    Statement stmt = Prepare(db,
                             "SELECT name,tbl_name,sql FROM main.sqlite_master WHERE type='index' AND sql IS "
                             "NOT NULL ORDER BY name");
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
      kept.push_back({ColumnText(stmt.get(), 0), ColumnText(stmt.get(), 1), ColumnText(stmt.get(), 2)});
  }
  std::vector<const AddedIndex*> toBuild;
  for (const AddedIndex& added : PlannerStatistics::AddedIndexes()) {
    const QString name = QString::fromUtf8(added.name);
    const auto held = std::find_if(kept.begin(), kept.end(), [&](const Index& i) { return i.name == name; });
    if (held != kept.end() && ColumnsAsWanted(db, added)) continue;
    if (held != kept.end()) kept.erase(held);
    toBuild.push_back(&added);
  }
  for (Table& table : tables) {
    table.keptIndexes = int(std::count_if(kept.begin(), kept.end(), [&](const Index& i) {
      return i.table.compare(table.name, Qt::CaseInsensitive) == 0;
    }));
  }

  std::vector<Piece> pieces;
  const int tableCount = int(tables.size());
  for (int i = 0; i < tableCount; ++i) {
    const Table& table = tables[size_t(i)];
    // An empty table still costs its pages' writing: weigh it as one row.
    const double rows = double(std::max<qint64>(table.rows, 1));
    pieces.push_back({QStringLiteral("正在复制数据（%1/%2）......").arg(i + 1).arg(tableCount),
                      "INSERT INTO " + QByteArray(target) + "." + Quoted(table.name) +
                          " SELECT * FROM main." + Quoted(table.name) + readRows,
                      table.rows, 4.0 + 3.0 * table.keptIndexes, rows * (1 + table.keptIndexes)});
  }
  const int buildCount = int(toBuild.size());
  for (int i = 0; i < buildCount; ++i) {
    const AddedIndex& index = *toBuild[size_t(i)];
    const qint64 rows = rowsOf(QString::fromUtf8(index.table));
    pieces.push_back({QStringLiteral("正在建立索引（%1/%2）......").arg(i + 1).arg(buildCount),
                      PlannerStatistics::CreateIndexSql(index, target), rows,
                      double(index.columns.size()) * 2 + 8.0, double(std::max<qint64>(rows, 1)) * 2});
  }
  double total = 0;
  for (const Piece& piece : pieces) total += piece.weight;

  // The tables and the indexes kept first: the copy of a table then fills its
  // indexes in their own order, as the data file holds them.
  for (const Table& table : tables) plat::db::ExecDirect(db, InSchema(table.sql, target).constData());
  for (const Index& index : kept) plat::db::ExecDirect(db, InSchema(index.sql, target).constData());
  Reporter reporter(db, progress, total);
  for (const Piece& piece : pieces) reporter.Run(piece);
  PlannerStatistics::WriteRows(db, target);
  // Views and triggers, should an upgrade script have made any, come last:
  // a trigger must not fire on the rows copied.
  QStringList others;
  {
    Statement stmt =
        Prepare(db,
                "SELECT sql FROM main.sqlite_master WHERE type IN ('view','trigger') AND sql IS NOT "
                "NULL ORDER BY type DESC, name");
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) others << ColumnText(stmt.get(), 0);
  }
  for (const QString& sql : others) plat::db::ExecDirect(db, InSchema(sql, target).constData());
}

}  // namespace data
