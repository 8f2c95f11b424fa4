// Change log of a MemTable and copying between tables.
#include <algorithm>

#include "platform/base/AppException.h"
#include "platform/dataset/FieldConvert.h"
#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableData.h"

namespace plat::db {
namespace {

// Takes new fields and rows; the table opens with its first row current. When
// the kept sort or filter names a field the new structure lacks, the table
// stays closed and DbError is thrown.
void Install(MemTable::Impl& d, MemTable* owner, const FieldList& fields,
             std::vector<std::unique_ptr<RowData>>&& rows, qint64 nextSeq) {
  d.active = false;
  d.state = DataSetState::Inactive;
  d.DropRows();
  d.fields = fields;
  d.ResetFields(owner);
  try {
    // Binding needs the new field list, so it follows ResetFields, and it comes before the rows
    // are taken. On failure the old rows are already gone, so listeners are told to reset before
    // the exception goes on.
    d.BindSortAndFilter();
  } catch (...) {
    d.NotifyReset();
    throw;
  }
  d.rows = std::move(rows);
  // Numbering carries on from the value passed in, so later changes sort after those the rows
  // bring along.
  d.nextSeq = nextSeq;
  d.AfterReload();
}

}  // namespace

int MemTable::ChangeCount() const {
  return int(std::count_if(d->rows.begin(), d->rows.end(), [this](const auto& row) {
    // A row still being inserted already has status Inserted, but does not count until it is
    // posted.
    return row->status != UpdateStatus::Unmodified && row.get() != d->newRow;
  }));
}

UpdateStatus MemTable::RowUpdateStatus() const {
  CheckActive();
  d->EnsureView();
  return d->current ? d->current->status : UpdateStatus::Unmodified;
}

MemTable MemTable::Delta() {
  CheckActive();
  // Settles the pending edit first, so the log holds final values and no unposted row.
  CheckBrowseMode();
  std::vector<const RowData*> changed;
  for (const auto& row : d->rows) {
    if (row->status != UpdateStatus::Unmodified) changed.push_back(row.get());
  }
  // Rows come out in the order they entered the log, not in storage order. If the fifth row was
  // edited first (1) and the first row deleted next (2), the delta lists the fifth row before the
  // first.
  std::stable_sort(changed.begin(), changed.end(),
                   [](const RowData* a, const RowData* b) { return a->logSeq < b->logSeq; });
  std::vector<std::unique_ptr<RowData>> rows;
  rows.reserve(changed.size());
  // The copy keeps status, log place and stored values, so the delta has both old and new values
  // of a modified row. Compact data is shared, not duplicated.
  for (const RowData* row : changed) rows.push_back(std::make_unique<RowData>(*row));
  MemTable delta;
  // Set before Install, so that the delta's view is built with this status mask from the start.
  delta.d->filterChanges = kChangedRows;
  Install(*delta.d, &delta, d->fields, std::move(rows), d->nextSeq);
  return delta;
}

void MemTable::MergeChangeLog() {
  CheckActive();
  CheckBrowseMode();
  // Rows to erase are collected first, because EraseRow changes the vector this loop walks over.
  std::vector<RowData*> deleted;
  for (const auto& row : d->rows) {
    if (row->status == UpdateStatus::Deleted) {
      deleted.push_back(row.get());
      continue;
    }
    row->status = UpdateStatus::Unmodified;
    row->stored.reset();
    row->logSeq = 0;
  }
  for (RowData* row : deleted) d->EraseRow(row);
  d->viewDirty = true;
  d->NotifyReset();
}

void MemTable::CancelUpdates() {
  CheckActive();
  // Unlike CheckBrowseMode this drops the pending edit even when values were written, as all
  // changes are being undone anyway.
  Cancel();
  std::vector<RowData*> inserted;
  for (const auto& row : d->rows) {
    if (row->status == UpdateStatus::Inserted) {
      inserted.push_back(row.get());
      continue;
    }
    // Only modified rows still have stored values. Delete has already put them back for a deleted
    // row, so there resetting the status is enough.
    if (row->stored) row->SetValues(std::move(*row->stored));
    row->stored.reset();
    row->status = UpdateStatus::Unmodified;
    row->logSeq = 0;
  }
  for (RowData* row : inserted) d->EraseRow(row);
  d->AfterReload();
}

void MemTable::AssignData(const MemTable& source) {
  if (&source == this) return;
  if (!source.d->active) {
    Close();
    return;
  }
  std::vector<std::unique_ptr<RowData>> rows;
  rows.reserve(source.d->rows.size());
  for (const auto& row : source.d->rows) {
    // The source is const, so its pending edit is left alone: an unposted new row is skipped, and
    // a row in edit is copied with its values from before the edit.
    if (row.get() != source.d->newRow) rows.push_back(std::make_unique<RowData>(*row));
  }
  Install(*d, this, source.d->fields, std::move(rows), source.d->nextSeq);
}

void MemTable::TakeData(MemTable&& source) {
  if (&source == this) return;
  if (!source.d->active) {
    Close();
    return;
  }
  // Removes an unposted new row from storage before the rows are moved out. Pending values are
  // dropped, not posted.
  source.d->ClearEdit();
  // Fields and sequence number are copied and the rows moved out before Close, since the source
  // gives up its data there. The row objects themselves change owner without being copied.
  const FieldList fields = source.d->fields;
  const qint64 nextSeq = source.d->nextSeq;
  std::vector<std::unique_ptr<RowData>> rows = std::move(source.d->rows);
  source.Close();
  Install(*d, this, fields, std::move(rows), nextSeq);
}

void MemTable::CopyDataSet(const MemTable& source, CopyOptions options) {
  if (&source == this) throw DbError(QStringLiteral("Cannot copy a table into itself"));
  source.CheckActive();
  const FieldList& fields = (options & coStructure) ? source.d->fields : d->fields;
  if (fields.Count() == 0) CheckActive();

  // Target field -> source field, -1 where the source lacks it.
  QVector<int> map(fields.Count());
  bool sameKinds = true;
  for (int i = 0; i < fields.Count(); ++i) {
    map[i] = source.d->fields.IndexOf(fields.At(i).name);
    // One missing field or differing kind is enough to send every value through CoerceValue; only
    // a full match copies values as they are.
    sameKinds = sameKinds && map[i] >= 0 && source.d->fields.At(map[i]).kind == fields.At(i).kind;
  }
  source.d->EnsureView();
  const auto& from = source.d->view;
  // Without coRestart copying begins at the source's current row, so earlier view rows are left
  // out. An empty view has position -1, which becomes 0.
  const size_t start = (options & coRestart) ? 0 : size_t(std::max(source.d->position, 0));
  qint64 seq = (options & (coStructure | coAppend)) == coAppend ? d->nextSeq : 1;
  // New rows are built completely before this table is touched, so a value that cannot be
  // converted throws while the old contents are still in place.
  std::vector<std::unique_ptr<RowData>> rows;
  for (size_t r = start; r < from.size(); ++r) {
    if (from[r] == source.d->newRow) continue;
    auto row = std::make_unique<RowData>();
    row->full.resize(fields.Count());
    for (int i = 0; i < fields.Count(); ++i) {
      if (map[i] < 0) continue;
      const QVariant v = from[r]->Value(map[i]);
      row->full[i] = sameKinds ? v : CoerceValue(fields.At(i).kind, v, fields.At(i).name);
    }
    // Copied rows count as new in this table whatever their status in the source, so Delta will
    // list them as inserts.
    row->status = UpdateStatus::Inserted;
    row->logSeq = seq++;
    rows.push_back(std::move(row));
  }

  std::vector<std::unique_ptr<RowData>> all;
  if ((options & coAppend) && !(options & coStructure)) {
    CheckBrowseMode();
    all = std::move(d->rows);
  }
  for (auto& row : rows) all.push_back(std::move(row));
  const FieldList keep = fields;  // fields may refer to this table's own list
  Install(*d, this, keep, std::move(all), seq);
}

}  // namespace plat::db
