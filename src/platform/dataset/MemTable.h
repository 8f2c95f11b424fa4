#pragma once
// In-memory table with a cursor, dataset states, a sort index, a filter and a
// change log. A table is an object used through references or pointers;
// copies are explicit (AssignData, CopyDataSet, Delta).
//
// Rows are held in load/insert order; the view (what RecordCount, RecNo, the
// cursor and attached models see) is that order filtered by the filter and
// by FilterChanges and sorted by IndexFieldNames, rebuilt when needed.
//
// Errors (closed table, unknown field, wrong state) throw plat::DbError;
// conversions that fail throw plat::ConvertError.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "platform/dataset/Field.h"
#include "platform/dataset/FieldKind.h"

namespace plat::db {

class CompactRows;
class MemTableListener;
class RowView;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// Options of CopyDataSet, combined with "|".
enum CopyOption : unsigned {
  coStructure = 1,  // take the source's fields (target closed and emptied first)
  coRestart = 2,    // copy from the source's first view row, else from its current row
  coAppend = 4,     // keep the target's rows, else they are dropped first
};
using CopyOptions = unsigned;

// Sets of UpdateStatus for SetFilterChanges.
using UpdateStatusSet = unsigned;
constexpr UpdateStatusSet StatusBit(UpdateStatus s) { return 1u << static_cast<unsigned>(s); }
constexpr UpdateStatusSet kVisibleRows = StatusBit(UpdateStatus::Unmodified) |
                                         StatusBit(UpdateStatus::Modified) |
                                         StatusBit(UpdateStatus::Inserted);
constexpr UpdateStatusSet kChangedRows =
    StatusBit(UpdateStatus::Modified) | StatusBit(UpdateStatus::Inserted) | StatusBit(UpdateStatus::Deleted);

class MemTable {
 public:
  MemTable();
  ~MemTable();
  MemTable(const MemTable&) = delete;
  MemTable& operator=(const MemTable&) = delete;
  // Moving is for returning tables (Delta); not allowed while a listener is attached.
  MemTable(MemTable&& other) noexcept;
  MemTable& operator=(MemTable&& other) noexcept;

  // ---- loading ---------------------------------------------------------------
  // Closes the table, drops rows and change log, clears IndexFieldNames and
  // defines the fields. The table stays closed. Filter and Filtered are kept.
  void SetStructure(const QVector<FieldDef>& fields);
  // A row as stored: status Unmodified, not in the change log. Values are of
  // the kind's C++ type (FieldKind.h); an empty QString in a non-String field
  // is stored as NULL. Missing trailing values are NULL.
  void AppendLoadedRow(QVector<QVariant>&& values);
  // The same for rows a reader already gave the field kinds' values, one per
  // field and no empty texts in non-String fields: stored without a look.
  void AppendReadRow(QVector<QVariant>&& values);
  // Defines the fields as SetStructure does and takes the rows a reader kept
  // compactly (CompactRows.h) as stored rows; they are shared, not copied.
  // The table stays closed.
  void LoadCompactRows(std::shared_ptr<const CompactRows> rows);
  // Makes the table active, first view row current (Eof when there is none).
  void OpenLoaded();
  QVector<FieldDef> Structure() const;  // also while closed
  // Data := source.Data: deep copy of fields, rows and change log; opens the
  // table with the first row current. Filter settings and IndexFieldNames of
  // this table are kept. A closed source closes this table.
  void AssignData(const MemTable& source);
  // As AssignData, but the rows are moved, not copied; the source is left
  // closed. For installing a table filled elsewhere (e.g. on a worker).
  void TakeData(MemTable&& source);
  // Copies the source's view rows (from its first or current row) by field
  // name as appended rows (status Inserted), see CopyOption. Fields the target
  // lacks are skipped. The source's cursor does not move; afterwards the
  // target's first row is current.
  void CopyDataSet(const MemTable& source, CopyOptions options);
  // Drops all rows and the change log; the table stays open.
  void EmptyDataSet();
  void Close();

  // ---- state -----------------------------------------------------------------
  bool Active() const;
  DataSetState State() const;
  bool IsEmpty() const;
  int RecordCount() const;  // rows of the view; 0 when closed
  int RecNo() const;        // 1-based view position; 0 when empty or closed
  void SetRecNo(int recNo);
  bool Modified() const;  // a field was written since Edit/Append/Insert

  // ---- cursor (each posts or cancels a pending edit first, see CheckBrowseMode)
  void First();
  void Next();
  void Prior();
  void Last();
  int MoveBy(int distance);  // returns the distance actually moved
  bool Eof() const;
  bool Bof() const;
  int CurrentRow() const;     // 0-based view position, -1 when there is no row
  void GotoRow(int viewRow);  // clamps into the view
  // Finds the first view row whose field equals value (text compared without
  // case when asked) and makes it current; the cursor stays when none matches.
  bool Locate(const QString& field, const QVariant& value, bool caseInsensitive = false);

  // ---- editing ---------------------------------------------------------------
  void Append();  // new row at the end of the view, state Insert
  void Insert();  // new row before the current row, state Insert
  void Edit();    // state Edit on the current row (DbError when empty)
  void Post();    // runs BeforePost, then stores the row; back to Browse
  void Cancel();  // drops the pending edit or the new row
  void Delete();  // removes the current row; the next row becomes current
  // In Edit/Insert: Post when a field was written, else Cancel.
  void CheckBrowseMode();
  // Called by Post before the row is stored; may change the row's fields.
  std::function<void(MemTable&)> BeforePost;

  // ---- fields (DbError when closed or unknown) --------------------------------
  int FieldCount() const;  // 0 when closed
  Field& Fields(int index);
  Field& FieldByName(const QString& name);    // name without case
  Field* FindField(const QString& name);      // nullptr when unknown or closed
  int FieldIndex(const QString& name) const;  // -1 when unknown
  QStringList FieldNames() const;

  // ---- direct row access for writers and models (view positions) -------------
  QVariant Value(int viewRow, int field) const;
  UpdateStatus RowUpdateStatus(int viewRow) const;

  // ---- sort and filter --------------------------------------------------------
  // "f1;f2:D;f3:AN": A ascending (default), D descending, N without case. Stable.
  // Empty text = load order. DbError on an unknown field (checked when active).
  void SetIndexFieldNames(const QString& spec);
  QString IndexFieldNames() const;
  void SetFilter(std::function<bool(const RowView&)> predicate);
  // Comparisons "field op literal" (op = <> < > <= >=, literal number or
  // 'text'), "upper(field)"/"lower(field)", "field is [not] null", joined
  // by and/or/not with parentheses. Parsed here: DbError on bad text.
  void SetFilterText(const QString& text);
  QString FilterText() const;
  // Filter changes keep the current row when the new view holds it, else the
  // first view row becomes current.
  void SetFiltered(bool filtered);
  bool Filtered() const;
  // Which row statuses the view shows; kVisibleRows by default.
  void SetFilterChanges(UpdateStatusSet statuses);
  UpdateStatusSet FilterChanges() const;

  // ---- controls ---------------------------------------------------------------
  void DisableControls();  // nests
  void EnableControls();   // the outermost one sends one TableReset
  bool ControlsDisabled() const;
  void AddListener(MemTableListener* listener);
  void RemoveListener(MemTableListener* listener);

  // ---- change log ---------------------------------------------------------------
  int ChangeCount() const;               // rows modified, inserted or deleted
  UpdateStatus RowUpdateStatus() const;  // of the current row
  // The changed rows in log order (deleted rows with their stored values),
  // statuses kept, FilterChanges = kChangedRows. Ends a pending edit first.
  MemTable Delta();
  void MergeChangeLog();  // all rows become Unmodified, deleted rows go
  void CancelUpdates();   // back to the stored rows; first row current

  struct Impl;

 private:
  friend class Field;
  void RebindFields();
  void CheckActive() const;
  const FieldDef& DefAt(int field) const;  // DbError when closed or out of range
  QVariant CurrentValue(int field) const;
  void WriteValue(int field, const QVariant& value);

  std::unique_ptr<Impl> d;
};

}  // namespace plat::db
