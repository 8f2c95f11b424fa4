#pragma once
// Inside of MemTable, shared by its implementation files only.
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dataset/CompactRows.h"
#include "platform/dataset/FieldList.h"
#include "platform/dataset/FilterText.h"
#include "platform/dataset/MemTable.h"
#include "platform/dataset/RowView.h"
#include "platform/dataset/SortSpec.h"

namespace plat::db {

class MemTableListener;

// A row is either compact (a row of a CompactRows shared with the table's
// copies, as loaded) or in full form (one QVariant per field). A row that is
// edited, inserted or copied takes the full form.
struct RowData {
  RowData() = default;
  RowData(std::shared_ptr<const CompactRows> rows, int row) : compact(std::move(rows)), compactRow(row) {}
  RowData(const RowData& other)
      : compact(other.compact),
        compactRow(other.compactRow),
        full(other.full),
        stored(other.stored ? std::make_unique<QVector<QVariant>>(*other.stored) : nullptr),
        status(other.status),
        logSeq(other.logSeq) {}
  RowData& operator=(const RowData&) = delete;

  QVariant Value(int field) const {
    if (compact) return compact->Value(compactRow, field);
    return field < full.size() ? full[field] : QVariant();
  }
  QVector<QVariant> Values() const;  // the full form of the current values
  void SetValues(QVector<QVariant>&& values) {
    full = std::move(values);
    compact.reset();
  }
  RowView View(const FieldList& fields) const {
    return compact ? RowView(fields, *compact, compactRow) : RowView(fields, full);
  }

  std::shared_ptr<const CompactRows> compact;
  int compactRow = -1;
  QVector<QVariant> full;                     // current values of a full row (stored values when deleted)
  std::unique_ptr<QVector<QVariant>> stored;  // the values as stored, kept once a stored row is modified
  UpdateStatus status = UpdateStatus::Unmodified;
  qint64 logSeq = 0;  // place in the change log, 0 = not logged
};

struct MemTable::Impl {
  FieldList fields;
  std::vector<std::unique_ptr<Field>> fieldObjects;  // never shrinks, see Field
  std::vector<std::unique_ptr<RowData>> rows;        // load and insert order
  bool active = false;
  DataSetState state = DataSetState::Inactive;
  qint64 nextSeq = 1;

  // View: rows passing FilterChanges and the filter, sorted; rebuilt lazily.
  mutable std::vector<RowData*> view;
  mutable bool viewDirty = true;
  // Cursor: the current row and its view position (resolved with the view).
  mutable RowData* current = nullptr;
  mutable int position = -1;
  bool bof = true;
  bool eof = true;

  // Pending edit: the edited values; for an insert the new row, its storage
  // index and view position.
  QVector<QVariant> buffer;
  bool modified = false;
  RowData* newRow = nullptr;
  int newRowViewPos = 0;
  RowData* rowBeforeInsert = nullptr;

  QString indexFieldNames;
  SortSpec sort;
  std::optional<db::FilterText> filterText;
  std::function<bool(const RowView&)> userFilter;
  std::function<bool(const RowView&)> boundFilter;  // from the text or the user, bound to fields
  bool filtered = false;
  UpdateStatusSet filterChanges = kVisibleRows;

  int disableCount = 0;
  std::vector<MemTableListener*> listeners;
  int notifiedPosition = -2;

  // ---- helpers -----------------------------------------------------------------
  void EnsureView() const;
  void MarkViewDirty() { viewDirty = true; }
  bool SortedOrFiltered() const { return !sort.IsEmpty() || (filtered && boundFilter); }
  void ResetFields(MemTable* owner);  // Field objects for the current field list
  void BindSortAndFilter();           // DbError on an unknown field
  void DropRows();
  void SetCursor(int viewPos);  // clamps; sets current
  void AfterReload();           // active, Browse, first row current, notify
  void ClearEdit();             // Browse, no buffer (an unposted new row is dropped)
  void EraseRow(RowData* row);  // removes it from storage (and cursor)

  // Notifications (nothing while controls are disabled).
  void NotifyReset();
  void NotifyRow(int viewPos);
  void NotifyCursor();
};

}  // namespace plat::db
