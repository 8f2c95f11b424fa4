#include "platform/db/Query.h"

#include <climits>
#include <vector>

#include "platform/base/AppException.h"
#include "platform/dataset/CompactRows.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlText.h"
#include "platform/db/SqlValue.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

QString ParameterKey(const QString& name) {
  if (!name.isEmpty() && QStringLiteral(":@$").contains(name.front())) return name.mid(1);
  return name;
}

// Columns without a declared type take the kind of their first non-NULL value.
// A whole-number column that meets a floating value becomes a floating column
// (CASE ... THEN t_amt ELSE 0 END gives 0 for one row and 0.9 for the next).
struct ColumnState {
  FieldKind kind = FieldKind::String;
  bool decided = false;
  bool wide = false;
};

bool WholeNumberKind(FieldKind kind) { return kind == FieldKind::Integer || kind == FieldKind::Int64; }

// Reads column i of the current row into the last row of `rows`.
void ReadCell(sqlite3_stmt* stmt, int i, int storage, ColumnState& c, CompactRows& rows) {
  if (storage == SQLITE_NULL) return;  // the row starts as NULLs
  switch (c.kind) {
    case FieldKind::String:
      if (storage != SQLITE_TEXT) break;
      rows.SetText(i, reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                   sqlite3_column_bytes(stmt, i));
      return;
    case FieldKind::Integer:
    case FieldKind::Int64:
      if (storage != SQLITE_INTEGER) break;
      {
        const qint64 v = sqlite3_column_int64(stmt, i);
        if (c.kind == FieldKind::Integer && (v < INT_MIN || v > INT_MAX)) c.wide = true;
        rows.SetInteger(i, v);
      }
      return;
    case FieldKind::Float:
      if (storage != SQLITE_INTEGER && storage != SQLITE_FLOAT) break;
      rows.SetFloat(i, sqlite3_column_double(stmt, i));
      return;
    default:
      break;
  }
  // Dates, times, blobs and values whose storage differs from the kind go
  // through the reader of values, which converts or refuses them.
  const QVariant value = ReadColumn(stmt, i, c.kind, c.wide);
  if (c.kind == FieldKind::Integer && value.typeId() == QMetaType::LongLong) {
    rows.SetInteger(i, value.toLongLong());  // beyond 32 bits: the column becomes Int64 at the end
  } else {
    rows.SetValue(i, value);
  }
}

}  // namespace

void Query::Finalizer::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }

Query::Query(Connection& connection) : m_connection(connection) {}

void Query::SetSQL(const QString& sql) {
  m_sql = sql;
  m_byIndex.clear();
  m_byName.clear();
}

void Query::Bind(int index, const QVariant& value) { m_byIndex.insert(index, value); }

void Query::Bind(const QString& name, const QVariant& value) { m_byName.insert(ParameterKey(name), value); }

void Query::SetPaging(int skip, int max) {
  m_skip = qMax(skip, 0);
  m_max = max;
}

QString Query::StatementText() const {
  if (m_skip == 0 && m_max < 0) return m_sql;
  QString text = m_sql;
  while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char(';'))) text.chop(1);
  return text + QStringLiteral(" LIMIT %1 OFFSET %2").arg(m_max < 0 ? -1 : m_max).arg(m_skip);
}

Query::Statement Query::Prepare(const QString& text) {
  sqlite3* db = m_connection.Handle();
  const QByteArray utf8 = text.toUtf8();
  const char* tail = nullptr;
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()) + 1, &raw, &tail);
  Statement stmt(raw);
  if (rc != SQLITE_OK) ThrowEngineError(db, rc, text);
  if (!stmt) throw DbError(QStringLiteral("empty statement (%1)").arg(StatementExcerpt(text)));
  // Whatever follows must be blanks, semicolons or comments.
  sqlite3_stmt* extra = nullptr;
  while (tail && *tail && sqlite3_prepare_v2(db, tail, -1, &extra, &tail) == SQLITE_OK && !extra) {
  }
  if (extra || (tail && *tail)) {
    sqlite3_finalize(extra);
    throw DbError(QStringLiteral("one statement at a time (%1)").arg(StatementExcerpt(text)));
  }
  BindAll(stmt.get(), text);
  return stmt;
}

void Query::BindAll(sqlite3_stmt* stmt, const QString& text) {
  const int count = sqlite3_bind_parameter_count(stmt);
  if (!m_byIndex.isEmpty() && (m_byIndex.firstKey() < 1 || m_byIndex.lastKey() > count)) {
    throw DbError(QStringLiteral("parameter index out of range (%1)").arg(StatementExcerpt(text)));
  }
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    auto byIndex = m_byIndex.constFind(i);
    const QVariant* value = byIndex != m_byIndex.cend() ? &*byIndex : nullptr;
    if (!value && name) {
      auto byName = m_byName.constFind(ParameterKey(QString::fromUtf8(name)));
      if (byName != m_byName.cend()) value = &*byName;
    }
    if (!value) {
      const QString label = name ? QString::fromUtf8(name) : QString::number(i);
      throw DbError(QStringLiteral("parameter %1 has no value (%2)").arg(label, StatementExcerpt(text)));
    }
    const int rc = BindValue(stmt, i, *value);
    if (rc != SQLITE_OK) ThrowEngineError(sqlite3_db_handle(stmt), rc, text);
  }
}

void Query::Open() {
  m_data.Close();
  const QString text = StatementText();
  Statement stmt = Prepare(text);
  if (sqlite3_column_count(stmt.get()) == 0) {
    throw DbError(QStringLiteral("the statement returns no rows (%1)").arg(StatementExcerpt(text)));
  }
  LoadRows(stmt.get(), text);
}

void Query::LoadRows(sqlite3_stmt* stmt, const QString& text) {
  const int n = sqlite3_column_count(stmt);
  QVector<FieldDef> fields(n);
  std::vector<ColumnState> columns(n);
  for (int i = 0; i < n; ++i) {
    fields[i].name = QString::fromUtf8(sqlite3_column_name(stmt, i));
    if (const auto kind = KindFromDeclType(sqlite3_column_decltype(stmt, i))) {
      columns[i].kind = *kind;
      columns[i].decided = true;
    }
    fields[i].kind = columns[i].kind;
  }
  auto rows = std::make_shared<CompactRows>(fields);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    rows->AppendRow();
    for (int i = 0; i < n; ++i) {
      ColumnState& c = columns[i];
      const int storage = sqlite3_column_type(stmt, i);
      if (!c.decided) {
        if (storage == SQLITE_NULL) continue;
        c.kind = KindFromStorageClass(storage);
        c.decided = true;
        rows->SetKind(i, c.kind);  // every cell so far is NULL
      } else if (storage == SQLITE_FLOAT && WholeNumberKind(c.kind)) {
        // Never cut a fraction: a declared integer column holds a real only
        // when the value has one. The whole numbers read so far become doubles.
        c.kind = FieldKind::Float;
        c.wide = false;
        rows->SetKind(i, c.kind);
      }
      ReadCell(stmt, i, storage, c, *rows);
    }
  }
  if (rc != SQLITE_DONE) ThrowEngineError(sqlite3_db_handle(stmt), rc, text);
  sqlite3_reset(stmt);  // the read snapshot ends here, before the rows are handed over

  // A value beyond 32 bits makes the whole column Int64.
  for (int i = 0; i < n; ++i) {
    if (columns[i].wide && columns[i].kind == FieldKind::Integer) rows->SetKind(i, FieldKind::Int64);
  }
  rows->FinishFilling();
  m_data.LoadCompactRows(std::move(rows));
  m_data.OpenLoaded();
}

int Query::ExecSQL() {
  const QString text = StatementText();
  Statement stmt = Prepare(text);
  sqlite3* db = sqlite3_db_handle(stmt.get());
  const int totalBefore = sqlite3_total_changes(db);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) ThrowEngineError(db, rc, text);
  return sqlite3_total_changes(db) == totalBefore ? 0 : sqlite3_changes(db);
}

void Query::Close() { m_data.Close(); }

}  // namespace plat::db
