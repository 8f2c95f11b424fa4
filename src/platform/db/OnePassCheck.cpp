#include "platform/db/OnePassCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/db/AgreementHashes.h"
#include "platform/db/BtreePage.h"
#include "platform/db/CipherPageReader.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/DerivedKeys.h"
#include "platform/db/IndexKeyOrder.h"
#include "platform/db/IndexReads.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/PageSink.h"
#include "platform/db/RawHandle.h"
#include "platform/db/RecordFields.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TreeWalk.h"

namespace plat::db {
namespace {

// The page holding this offset of the file is the engine's lock page: no
// tree ever uses it.
constexpr qint64 kLockByteOffset = 0x40000000;
constexpr int kUtf8 = 1;

// A table whose rows its indexes are compared with, and where each column
// they cover, and each column declared NOT NULL, stands in its records.
struct TableLayout {
  TableWork work;
  std::vector<int> fields;   // per covered column: its field, or -1 where the column is the rowid
  std::vector<int> notNull;  // the fields of its NOT NULL columns (the rowid aside)
  // Per field: whether a record too short to hold it reads a value there
  // (the column's default), not NULL.
  std::vector<char> defaulted;
  int coveredNeeded = 0;  // the fields a record must hold for its indexes' columns
  int fieldsNeeded = 0;
  std::vector<int> wanted;  // the fields of covered or NOT NULL columns, ascending, each once
  bool Read() const { return !work.plans.empty() || !notNull.empty(); }
};

QString NaNLine(const QString& tree, qint64 rowid) {
  return QStringLiteral("a real that is not a number stored in %1 (rowid %2)").arg(tree).arg(rowid);
}

QString BrokenLine(const QString& table, qint64 rowid) {
  return QStringLiteral("a record of table %1 whose fields do not end where it does (rowid %2)")
      .arg(table)
      .arg(rowid);
}

struct Tree {
  quint32 root = 0;
  bool index = false;
  const TableLayout* table = nullptr;  // a table compared with its indexes
  const IndexPlan* plan = nullptr;     // an index compared with its table
};

// A piece of one tree, walked by one thread, and what its walk found.
struct Part {
  int tree = 0;
  TreePiece piece;
  bool ok = false;
  int leaves = -1;
  qint64 count = 0;  // rows, or entries
  std::vector<quint64> sums;
  std::vector<IndexKeyOrder::Value> first;
  std::vector<IndexKeyOrder::Value> last;
  qint64 firstRowid = 0;
  qint64 lastRowid = 0;
  QString damage;  // what the walk found that the engine never writes
};

quint64 FieldHash(const RecordField& field) {
  return agreement::ValueHash(field.type, field.integer, field.real, field.bytes, field.size);
}

// A key column of an entry as the order keeps it, out of the entry's record.
IndexKeyOrder::Value KeptValue(const RecordField& field) {
  IndexKeyOrder::Value value;
  value.type = field.type;
  value.integer = field.integer;
  value.real = field.real;
  if (field.type == SQLITE_TEXT || field.type == SQLITE_BLOB)
    value.bytes.assign(field.bytes, size_t(field.size));
  return value;
}

// Each row of a table, hashed as each of its indexes lists it.
class RowHashes final : public TreeVisitor {
 public:
  explicit RowHashes(const TableLayout& table)
      : m_table(table), m_fields(size_t(table.fieldsNeeded)), m_values(size_t(table.work.columns.size())) {
    sums.resize(table.work.plans.size());
  }

  qint64 rows = 0;
  std::vector<quint64> sums;  // per index of the table

  QString damage;

  bool WantsRecords() const override { return true; }
  bool Entry(qint64 rowid, const unsigned char* record, qint64 size) override {
    int held = 0;
    const RecordRead read =
        ReadRecordFields(record, size, m_table.fieldsNeeded, m_fields.data(), m_table.wanted, &held);
    if (read == RecordRead::Broken) {
      damage = BrokenLine(m_table.work.table, rowid);
      return false;
    }
    // A row stored before its table gained a column an index covers.
    if (held < m_table.coveredNeeded) return false;
    for (const int f : m_table.wanted) {
      if (f < held && m_fields[size_t(f)].storedNaN) {
        damage = NaNLine(m_table.work.table, rowid);
        return false;
      }
    }
    // A NULL in a NOT NULL column: the engine's check names it.
    for (const int field : m_table.notNull) {
      if (field >= held ? !m_table.defaulted[size_t(field)] : m_fields[size_t(field)].type == SQLITE_NULL)
        return false;
    }
    for (size_t c = 0; c < m_values.size(); ++c) {
      const int field = m_table.fields[c];
      m_values[c] = field < 0 ? agreement::ValueHash(SQLITE_INTEGER, rowid, 0, nullptr, 0)
                              : FieldHash(m_fields[size_t(field)]);
    }
    for (size_t p = 0; p < sums.size(); ++p) {
      const QVector<int>& positions = m_table.work.plans[p].positions;
      sums[p] += agreement::EntryHash(m_values.data(), positions.constData(), positions.size(), rowid);
    }
    ++rows;
    return true;
  }

 private:
  const TableLayout& m_table;
  std::vector<RecordField> m_fields;
  std::vector<quint64> m_values;
};

// Each entry of an index: hashed, counted, and measured against the one
// before it in the order and uniqueness the index declares. Each entry is
// read from a copy of its record, the one before it kept beside it: the walk
// reuses the page or the overflow buffer an entry came from.
class EntryHashes final : public TreeVisitor {
 public:
  explicit EntryHashes(const IndexPlan& plan)
      : m_name(plan.name),
        m_order(plan.collations, plan.descending, plan.unique),
        m_keys(int(plan.columns.size())),
        m_values(size_t(m_keys)),
        m_positions(size_t(m_keys)) {
    for (int c = 0; c < m_keys; ++c) m_positions[size_t(c)] = c;
    for (std::vector<RecordField>& fields : m_fields) fields.resize(size_t(m_keys + 1));
  }

  bool WantsRecords() const override { return true; }
  bool Entry(qint64, const unsigned char* record, qint64 size) override {
    std::vector<unsigned char>& copy = m_records[m_current];
    copy.assign(record, record + size);
    RecordField* fields = m_fields[m_current].data();
    int held = 0;
    const RecordRead read = ReadRecordFields(copy.data(), size, m_keys + 1, fields, &held);
    if (read == RecordRead::Broken)
      damage = QStringLiteral("an entry of index %1 whose fields do not end where it does").arg(m_name);
    if (read != RecordRead::Held || held != m_keys + 1) return false;
    const RecordField& rowid = fields[m_keys];
    if (rowid.type != SQLITE_INTEGER) return false;
    for (int c = 0; c < m_keys; ++c) {
      if (fields[c].storedNaN) {
        damage = NaNLine(m_name, rowid.integer);
        return false;
      }
    }
    IndexKeyOrder::Fault fault = IndexKeyOrder::Fault::None;
    // The first key columns that hold the values of the entry before keep
    // their hashes: the leading keys of an index repeat from entry to entry.
    int same = 0;
    if (entries++ == 0) {
      first.clear();
      for (int c = 0; c < m_keys; ++c) first.push_back(KeptValue(fields[c]));
      firstRowid = rowid.integer;
    } else {
      fault = m_order.Follows(m_fields[m_current ^ 1].data(), m_lastRowid, fields, rowid.integer, &same);
    }
    for (int c = same; c < m_keys; ++c) m_values[size_t(c)] = FieldHash(fields[c]);
    sum += agreement::EntryHash(m_values.data(), m_positions.data(), m_keys, rowid.integer);
    m_lastRowid = rowid.integer;
    m_current ^= 1;
    return fault == IndexKeyOrder::Fault::None;
  }

  void Into(Part& part) const {
    part.damage = damage;
    part.count = entries;
    part.sums = {sum};
    part.first = first;
    part.firstRowid = firstRowid;
    if (entries > 0) {
      // The entry measured last.
      const std::vector<RecordField>& last = m_fields[m_current ^ 1];
      part.last.clear();
      for (int c = 0; c < m_keys; ++c) part.last.push_back(KeptValue(last[size_t(c)]));
      part.lastRowid = m_lastRowid;
    }
  }

  qint64 entries = 0;
  quint64 sum = 0;
  std::vector<IndexKeyOrder::Value> first;
  qint64 firstRowid = 0;
  QString damage;

 private:
  QString m_name;
  IndexKeyOrder m_order;
  int m_keys;
  // The record of the entry being read and of the one before it, and their fields.
  std::vector<unsigned char> m_records[2];
  std::vector<RecordField> m_fields[2];
  int m_current = 0;
  qint64 m_lastRowid = 0;
  std::vector<quint64> m_values;
  std::vector<int> m_positions;
};

// Whether the engine reads the column as the rowid (an INTEGER PRIMARY KEY):
// its records then hold NULL in its place.
bool ReadsAsRowid(sqlite3* db, const QString& table, const QString& column) {
  UniqueStatement stmt = PrepareStatement(db, QStringLiteral("EXPLAIN SELECT ") + QuotedIdentifier(column) +
                                                  QStringLiteral(" FROM main.") + QuotedIdentifier(table) +
                                                  QStringLiteral(" NOT INDEXED"));
  bool rowid = false;
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    const QString opcode = ColumnText(stmt.get(), 1);
    if (opcode == QLatin1String("Column")) return false;
    if (opcode == QLatin1String("Rowid")) rowid = true;
  }
  return rowid;
}

// Whether a column's default, as the table's definition writes it, is a
// literal that is never NULL: a number, a text in single quotes or a blob.
// The engine reads the default of any other form (an expression such as
// CAST(NULL AS TEXT), -NULL or 1/0, a function, CURRENT_TIMESTAMP) in a row
// stored before its table gained the column, and may read NULL there: a NOT
// NULL column of such a default is left to the engine's check.
bool ValueLiteral(const QString& written) {
  // A number, signed or not; a text, a quote inside it doubled; a blob.
  static const QRegularExpression literal(
      QStringLiteral("\\A(?:%1|%2|%3)\\z")
          .arg(QStringLiteral("[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?"),
               QStringLiteral("'(?:[^']|'')*'"), QStringLiteral("[xX]'(?:[0-9a-fA-F]{2})*'")));
  return literal.match(written).hasMatch();
}

// Where the columns a table's indexes cover, and its NOT NULL columns, stand
// in its records.
bool LayOut(sqlite3* db, TableLayout& table) {
  QHash<QString, int> fields;
  // cid, name, type, notnull, dflt_value, pk
  UniqueStatement info = PrepareStatement(
      db, QStringLiteral("PRAGMA main.table_info(") + QuotedIdentifier(table.work.table) + QLatin1Char(')'));
  while (sqlite3_step(info.get()) == SQLITE_ROW) {
    const int field = sqlite3_column_int(info.get(), 0);
    const QString name = ColumnText(info.get(), 1);
    fields.insert(name, field);
    if (sqlite3_column_int(info.get(), 3) == 0) continue;
    // Only a column of the primary key can be the rowid.
    if (sqlite3_column_int(info.get(), 5) != 0 && ReadsAsRowid(db, table.work.table, name)) continue;
    table.notNull.push_back(field);
    table.fieldsNeeded = std::max(table.fieldsNeeded, field + 1);
    table.defaulted.resize(size_t(table.fieldsNeeded), 0);
    table.defaulted[size_t(field)] =
        sqlite3_column_type(info.get(), 4) != SQLITE_NULL && ValueLiteral(ColumnText(info.get(), 4)) ? 1 : 0;
  }
  for (const QString& column : table.work.columns) {
    const auto found = fields.constFind(column);
    if (found == fields.cend()) return false;
    const int field = ReadsAsRowid(db, table.work.table, column) ? -1 : found.value();
    table.fields.push_back(field);
    table.coveredNeeded = std::max(table.coveredNeeded, field + 1);
  }
  table.fieldsNeeded = std::max(table.fieldsNeeded, table.coveredNeeded);
  table.defaulted.resize(size_t(table.fieldsNeeded), 0);
  for (const int field : table.fields) {
    if (field >= 0) table.wanted.push_back(field);
  }
  table.wanted.insert(table.wanted.end(), table.notNull.begin(), table.notNull.end());
  std::sort(table.wanted.begin(), table.wanted.end());
  table.wanted.erase(std::unique(table.wanted.begin(), table.wanted.end()), table.wanted.end());
  return true;
}

// The collations the engine defines itself.
bool EngineCollation(const QString& name) {
  for (const char* known : {"BINARY", "NOCASE", "RTRIM"}) {
    if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// A column of the table, or a key of one of its indexes, in a collation the
// engine does not define: every statement that compares it fails. Its line,
// or an empty text.
QString UnknownCollation(sqlite3* db, const TableLayout& table) {
  for (const IndexPlan& plan : table.work.plans) {
    for (const QString& collation : plan.collations) {
      if (!EngineCollation(collation))
        return QStringLiteral("no such collation sequence: %1 (index %2)").arg(collation, plan.name);
    }
  }
  const QByteArray name = table.work.table.toUtf8();
  UniqueStatement info = PrepareStatement(
      db, QStringLiteral("PRAGMA main.table_info(") + QuotedIdentifier(table.work.table) + QLatin1Char(')'));
  while (sqlite3_step(info.get()) == SQLITE_ROW) {
    const QByteArray column = ColumnText(info.get(), 1).toUtf8();
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, "main", name.constData(), column.constData(), nullptr, &collation,
                                      nullptr, nullptr, nullptr) == SQLITE_OK &&
        collation != nullptr && !EngineCollation(QString::fromUtf8(collation))) {
      return QStringLiteral("no such collation sequence: %1 (table %2)")
          .arg(QString::fromUtf8(collation), table.work.table);
    }
  }
  return QString();
}

// Whether an index is kept in RTRIM order, which this pass leaves to the
// engine's check.
bool TrimmedOrder(const IndexPlan& plan) {
  for (const QString& collation : plan.collations) {
    if (collation.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The trees of the file, each table's and index's with what its walk
// compares; false when one has a form this check does not read.
bool PlanTrees(sqlite3* db, quint32 pages, std::vector<TableLayout>& tables, std::vector<Tree>& trees,
               QString& damage) {
  const std::function<bool()> never;
  const QStringList names = TableNames(db);
  tables.reserve(size_t(names.size()));
  QHash<QString, const TableLayout*> tableByName;
  QHash<QString, const IndexPlan*> planByName;
  for (const QString& name : names) {
    TableLayout table;
    table.work.table = name;
    IndexReads reads(db, never);
    if (!reads.Plan(table.work)) return false;
    damage = UnknownCollation(db, table);
    if (!damage.isEmpty()) return false;
    if (std::any_of(table.work.plans.begin(), table.work.plans.end(), TrimmedOrder)) return false;
    if (!LayOut(db, table)) return false;
    tables.push_back(std::move(table));
  }
  for (const TableLayout& table : tables) {
    if (!table.Read()) continue;
    tableByName.insert(table.work.table, &table);
    for (const IndexPlan& plan : table.work.plans) planByName.insert(plan.name, &plan);
  }
  trees.push_back(Tree{1, false, nullptr, nullptr});
  QSet<quint32> roots{1};
  UniqueStatement list =
      PrepareStatement(db, QStringLiteral("SELECT type, name, rootpage FROM main.sqlite_master"));
  qsizetype indexesFound = 0;
  int rc;
  while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
    const QString type = ColumnText(list.get(), 0);
    const bool index = type == QLatin1String("index");
    if (!index && type != QLatin1String("table")) continue;
    const QString name = ColumnText(list.get(), 1);
    const qint64 root = sqlite3_column_int64(list.get(), 2);
    // A table without a tree of its own is a virtual one.
    if (root < 2 || root > pages || roots.contains(quint32(root))) return false;
    roots.insert(quint32(root));
    Tree tree{quint32(root), index, nullptr, nullptr};
    if (index) {
      // A row of an index no table of the engine's schema holds (its
      // definition lost the constraint it stood for): the engine reads no
      // tree there.
      tree.plan = planByName.value(name);
      if (tree.plan == nullptr) return false;
      ++indexesFound;
    } else {
      tree.table = tableByName.value(name);
    }
    trees.push_back(tree);
  }
  return rc == SQLITE_DONE && indexesFound == planByName.size();
}

// The file's header as the engine wrote it for a file this check reads:
// the page size and the reserved bytes it was opened with, the usual
// payload fractions, text in UTF-8, no auto vacuum, and a page count that
// is current and matches the file.
bool HeaderHolds(const unsigned char* page1, int pageSize, quint32 pages) {
  const int storedSize = Read2(page1 + 16) == 1 ? 65536 : Read2(page1 + 16);
  return storedSize == pageSize && page1[20] == CipherPageReader::kReservedBytes && page1[21] == 64 &&
         page1[22] == 32 && page1[23] == 32 && Read4(page1 + 92) == Read4(page1 + 24) &&
         Read4(page1 + 28) == pages && Read4(page1 + 52) == 0 && Read4(page1 + 56) == kUtf8;
}

// What a tree's pieces found together: leaves as deep, entries in order
// across the pieces, counts and sums.
bool JoinTree(const Tree& tree, const std::vector<Part*>& parts, qint64& count, std::vector<quint64>& sums) {
  int leaves = -1;
  count = 0;
  sums.assign(tree.table ? tree.table->work.plans.size() : 1, 0);
  std::unique_ptr<IndexKeyOrder> order;
  if (tree.plan)
    order = std::make_unique<IndexKeyOrder>(tree.plan->collations, tree.plan->descending, tree.plan->unique);
  for (const Part* part : parts) {
    if (!part->ok) return false;
    if (part->piece.page != 0) {
      if (leaves >= 0 && part->leaves != leaves) return false;
      leaves = part->leaves;
    }
    if (!tree.plan && !tree.table) continue;
    count += part->count;
    for (size_t i = 0; i < sums.size() && i < part->sums.size(); ++i) sums[i] += part->sums[i];
    if (order && part->count > 0) {
      order->Take(part->first, part->firstRowid);
      if (order->Measure() != IndexKeyOrder::Fault::None) return false;
      if (part->count > 1) {
        order->Take(part->last, part->lastRowid);
        if (order->Measure() != IndexKeyOrder::Fault::None) return false;
      }
    }
  }
  return true;
}

// Walks one piece of a tree.
void WalkPart(TreeWalker& walker, const Tree& tree, Part& part) {
  if (tree.plan) {
    EntryHashes entries(*tree.plan);
    part.leaves = walker.Walk(true, part.piece.page, part.piece.depth, part.piece.bounds, &entries);
    entries.Into(part);
  } else if (tree.table) {
    RowHashes rows(*tree.table);
    part.leaves = walker.Walk(false, part.piece.page, part.piece.depth, part.piece.bounds, &rows);
    part.count = rows.rows;
    part.sums = rows.sums;
    part.damage = rows.damage;
  } else {
    part.leaves = walker.Walk(tree.index, part.piece.page, part.piece.depth, part.piece.bounds, nullptr);
  }
  part.ok = part.leaves >= 0;
  if (!part.ok && part.damage.isEmpty()) part.damage = walker.Damage();
}

// An index's entry an interior page of its root holds.
void TakeEntry(const Tree& tree, Part& part) {
  part.ok = true;
  if (!tree.plan) return;
  EntryHashes entries(*tree.plan);
  part.ok = entries.Entry(0, part.piece.record.data(), qint64(part.piece.record.size()));
  entries.Into(part);
}

struct KeyWipe {
  QByteArray& key;
  ~KeyWipe() { WipeKeyText(key); }
};

bool Walk(sqlite3* db, const QString& path, const QByteArray& password, int workers,
          const std::function<bool()>& stop, QString& damage, PageSink* sink);

}  // namespace

bool PassesOnePassCheck(sqlite3* db, const QString& path, const QByteArray& password, int workers) {
  return OnePassCheck(db, path, password, workers) == OnePass::Sound;
}

OnePass OnePassCheck(sqlite3* db, const QString& path, const QByteArray& password, int workers,
                     const std::function<bool()>& stop, QString* damage, PageSink* sink) {
  QString found;
  const bool shown = Walk(db, path, password, workers, stop, found, sink);
  if (stop && stop()) return OnePass::Stopped;
  if (!found.isEmpty()) {
    if (damage != nullptr) *damage = found;
    return OnePass::Damaged;
  }
  return shown ? OnePass::Sound : OnePass::NotShown;
}

namespace {
bool Walk(sqlite3* db, const QString& path, const QByteArray& password, int workers,
          const std::function<bool()>& stop, QString& damage, PageSink* sink) {
  const int pageSize = CipherPageSize(db);
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return false;
  sqlite3_file* file = EngineFile(db);
  sqlite3_int64 size = 0;
  if (file == nullptr || file->pMethods->xFileSize(file, &size) != SQLITE_OK || size <= 0 ||
      size % pageSize != 0 || size / pageSize > qint64(0xfffffffe)) {
    return false;
  }
  const auto pages = quint32(size / pageSize);
  const QByteArray salt = FileSalt(db);
  if (salt.isEmpty()) return false;
  QByteArray key = FileKey(password, salt);
  const KeyWipe wipe{key};
  if (sink != nullptr) sink->Sized(pageSize, pages);
  CipherPageReader reader(file, pageSize, key, salt);
  reader.Tell(sink);
  std::vector<unsigned char> first(static_cast<size_t>(pageSize));
  if (!reader.Ready() || !reader.Read(1, first.data()) || !HeaderHolds(first.data(), pageSize, pages))
    return false;

  std::vector<TableLayout> tables;
  std::vector<Tree> trees;
  try {
    if (!PlanTrees(db, pages, tables, trees, damage)) return false;
  } catch (const DbError&) {
    // Not shown sound: the engine's own check that follows meets the same
    // failure and names it.
    return false;
  }

  const int usable = pageSize - CipherPageReader::kReservedBytes;
  PageMarks marks(pages);
  const qint64 lockPage = kLockByteOffset / pageSize + 1;
  if (lockPage <= pages) marks.Mark(quint32(lockPage));
  TreeWalker splitter(reader, marks, pageSize, usable);
  if (!splitter.WalkFreeList(Read4(first.data() + 32), Read4(first.data() + 36))) return false;

  // Each tree's root is split into the subtrees (and an index's entries)
  // it leads to; the threads walk the subtrees, the largest trees' many.
  std::vector<Part> parts;
  for (int t = 0; t < int(trees.size()); ++t) {
    const Tree& tree = trees[size_t(t)];
    std::vector<TreePiece> pieces;
    bool leaf = false;
    if (!splitter.Split(tree.index, tree.root, 0, RowidBounds{}, pieces, leaf)) {
      damage = splitter.Damage();
      return false;
    }
    if (leaf) {
      TreePiece root;
      root.page = tree.root;
      pieces.push_back(std::move(root));
    }
    for (TreePiece& piece : pieces) {
      Part part;
      part.tree = t;
      part.piece = std::move(piece);
      parts.push_back(std::move(part));
    }
  }
  std::vector<Part*> walks;
  if (stop && stop()) return false;
  for (Part& part : parts) {
    if (part.piece.page == 0) {
      TakeEntry(trees[size_t(part.tree)], part);
      if (!part.ok) {
        damage = part.damage;
        return false;
      }
    } else {
      walks.push_back(&part);
    }
  }

  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  // Each thread reads through a handle of its own: the first through `db`,
  // the others through handles they open on the same file.
  const auto walk = [&](bool onDb) {
    try {
      UniqueHandle handle;
      if (!onDb) handle.reset(OpenKeyedHandle(path, password, OpenMode::ReadOnly));
      CipherPageReader own(onDb ? file : EngineFile(handle.get()), pageSize, key, salt);
      own.Tell(sink);
      TreeWalker walker(own, marks, pageSize, usable);
      for (size_t i; !failed && (i = next++) < walks.size();) {
        if (stop && stop()) {
          failed = true;
          break;
        }
        Part& part = *walks[i];
        WalkPart(walker, trees[size_t(part.tree)], part);
        if (!part.ok) failed = true;
      }
    } catch (...) {
      // Memory ran out: the file is not shown sound, and the engine's own
      // check that follows says what it finds.
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  const int count = std::clamp(workers, 1, std::max(1, int(walks.size())));
  for (int i = 1; i < count; ++i) threads.emplace_back(walk, false);
  walk(true);
  for (std::thread& thread : threads) thread.join();
  for (const Part* part : walks) {
    if (!part->damage.isEmpty()) {
      damage = part->damage;
      return false;
    }
  }
  if (failed) return false;

  // Every tree whole, every index listing exactly its table's rows.
  std::vector<std::vector<Part*>> byTree(trees.size());
  for (Part& part : parts) byTree[size_t(part.tree)].push_back(&part);
  QHash<const IndexPlan*, std::pair<qint64, quint64>> listed;
  QHash<const TableLayout*, std::pair<qint64, std::vector<quint64>>> held;
  for (size_t t = 0; t < trees.size(); ++t) {
    qint64 found = 0;
    std::vector<quint64> sums;
    if (!JoinTree(trees[t], byTree[t], found, sums)) return false;
    if (trees[t].plan) listed.insert(trees[t].plan, {found, sums.front()});
    if (trees[t].table) held.insert(trees[t].table, {found, sums});
  }
  for (const TableLayout& table : tables) {
    if (table.work.plans.empty()) continue;
    const auto rows = held.constFind(&table);
    if (rows == held.cend()) return false;
    for (size_t p = 0; p < table.work.plans.size(); ++p) {
      const auto entries = listed.constFind(&table.work.plans[p]);
      if (entries == listed.cend() || entries->first != rows->first || entries->second != rows->second[p])
        return false;
    }
  }
  return marks.AllMarked();
}
}  // namespace

}  // namespace plat::db
