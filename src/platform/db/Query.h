#pragma once
// A statement on a Connection. Open runs a SELECT to the end and keeps every
// row in its MemTable (exact RecordCount; no read snapshot outlives Open);
// ExecSQL runs any other statement. The statement is prepared for each run
// and finalised before the run returns, so a Query holds nothing of the
// engine between runs. One statement per text.
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/dataset/MemTable.h"

struct sqlite3_stmt;

namespace plat::db {

class Connection;

class Query {
 public:
  explicit Query(Connection& connection);

  // A new text drops the values bound so far; paging stays.
  void SetSQL(const QString& sql);
  QString SQL() const { return m_sql; }
  // Values for "?" (1-based, as the engine counts) and for ":name" (the
  // prefix may be left out). Every parameter of the text needs a value.
  void Bind(int index, const QVariant& value);
  void Bind(const QString& name, const QVariant& value);
  // Appends LIMIT max OFFSET skip to the text; max < 0 = no limit.
  void SetPaging(int skip, int max);

  // DbError carrying the engine's message and the statement text, or
  // ConvertError for a value that does not fit its column's kind; Data() is
  // closed after a failure.
  void Open();
  int ExecSQL();  // rows changed by an INSERT, UPDATE or DELETE, else 0
  void Close();   // closes Data()

  MemTable& Data() { return m_data; }
  // The connection the statements run on, for a caller that runs one
  // statement many times with new values (prepared once, on its handle).
  Connection& OwnConnection() { return m_connection; }
  Field& FieldByName(const QString& name) { return m_data.FieldByName(name); }
  int RecordCount() const { return m_data.RecordCount(); }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

  QString StatementText() const;
  Statement Prepare(const QString& text);
  void BindAll(sqlite3_stmt* stmt, const QString& text);
  void LoadRows(sqlite3_stmt* stmt, const QString& text);

  Connection& m_connection;
  QString m_sql;
  QMap<int, QVariant> m_byIndex;
  QHash<QString, QVariant> m_byName;
  int m_skip = 0;
  int m_max = -1;
  MemTable m_data;
};

}  // namespace plat::db
