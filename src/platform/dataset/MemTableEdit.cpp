// Dataset states of a MemTable: Append/Insert/Edit/Post/Cancel/Delete and
// field reads and writes on the current row.
#include <climits>

#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableData.h"

namespace plat::db {
namespace {

bool Editing(DataSetState s) { return s == DataSetState::Edit || s == DataSetState::Insert; }

[[noreturn]] void EmptyError() {
  throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
}

// Starts insert state on a new row placed at the storage index and view position.
void BeginInsert(MemTable::Impl& d, size_t storageIndex, int viewPos) {
  // The cursor must be resolved before it is saved in rowBeforeInsert, because Cancel returns to
  // that row.
  d.EnsureView();
  auto row = std::make_unique<RowData>();
  row->full.resize(d.fields.Count());
  row->status = UpdateStatus::Inserted;
  d.rowBeforeInsert = d.current;
  d.newRow = row.get();
  d.newRowViewPos = viewPos;
  d.rows.insert(d.rows.begin() + qsizetype(storageIndex), std::move(row));
  // Writes go to this buffer of null values; the row itself stays empty until Post moves the
  // buffer into it.
  d.buffer = d.newRow->full;
  d.modified = false;
  d.state = DataSetState::Insert;
  // Has to be set before EnsureView, which looks current up in the new view to work out position.
  d.current = d.newRow;
  d.viewDirty = true;
  d.EnsureView();
  d.bof = d.eof = false;
  d.NotifyReset();
}

}  // namespace

QVariant MemTable::CurrentValue(int field) const {
  DefAt(field);
  if (Editing(d->state)) return d->buffer[field];
  d->EnsureView();
  return d->current ? d->current->Value(field) : QVariant();
}

void MemTable::WriteValue(int field, const QVariant& value) {
  DefAt(field);
  if (!Editing(d->state)) throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
  d->buffer[field] = value;
  d->modified = true;
  d->NotifyRow(d->position);
}

void MemTable::Append() {
  CheckActive();
  CheckBrowseMode();
  // INT_MAX is no real position: EnsureView clamps it to the view size, so the new row comes last
  // even in a sorted view.
  BeginInsert(*d, d->rows.size(), INT_MAX);
}

void MemTable::Insert() {
  CheckActive();
  CheckBrowseMode();
  d->EnsureView();
  // Without a current row the new one goes to the end of storage; otherwise it takes the current
  // row's index and pushes that row down.
  size_t storageIndex = d->rows.size();
  for (size_t i = 0; i < d->rows.size(); ++i) {
    if (d->rows[i].get() == d->current) storageIndex = i;
  }
  BeginInsert(*d, storageIndex, std::max(d->position, 0));
}

void MemTable::Edit() {
  CheckActive();
  // A second Edit must not reload the buffer, or the values written so far would be lost.
  if (Editing(d->state)) return;
  d->EnsureView();
  if (!d->current) EmptyError();
  if (d->current->status == UpdateStatus::Deleted) throw DbError(QStringLiteral("Cannot edit a deleted row"));
  d->buffer = d->current->Values();
  d->modified = false;
  d->state = DataSetState::Edit;
}

void MemTable::Post() {
  CheckActive();
  if (!Editing(d->state)) return;
  // Runs while the state is still Edit or Insert, so a handler can still write fields. If it
  // throws, nothing has been stored and the edit stays pending.
  if (BeforePost) BeforePost(*this);
  RowData* row = d->current;
  const bool wasInsert = d->state == DataSetState::Insert;
  if (wasInsert) {
    row->SetValues(std::move(d->buffer));
    // The log place is given at Post, not when the insert began. Clearing newRow then makes the
    // row subject to filter and sort like the others.
    row->logSeq = d->nextSeq++;
    d->newRow = nullptr;
    d->rowBeforeInsert = nullptr;
    d->viewDirty = true;
  } else if (d->modified) {
    QVector<QVariant> before = row->Values();
    if (before != d->buffer) {
      // Only the first change of a loaded row saves its old values and takes a log place. Editing
      // A to B and later B to C leaves A in stored, with the first sequence number. Inserted rows
      // have no stored values to keep.
      if (row->status == UpdateStatus::Unmodified) {
        row->stored = std::make_unique<QVector<QVariant>>(std::move(before));
        row->status = UpdateStatus::Modified;
        row->logSeq = d->nextSeq++;
      }
      row->SetValues(std::move(d->buffer));
      if (d->SortedOrFiltered()) d->viewDirty = true;
    }
  }
  d->buffer.clear();
  d->modified = false;
  d->state = DataSetState::Browse;
  if (d->viewDirty) {
    d->NotifyReset();
  } else {
    d->NotifyRow(d->position);
  }
}

void MemTable::Cancel() {
  if (!d->active || !Editing(d->state)) return;
  if (d->state == DataSetState::Insert) {
    // Must be read before ClearEdit, which drops the new row that current still points to.
    RowData* back = d->rowBeforeInsert;
    d->ClearEdit();
    d->current = back;
    d->EnsureView();
    d->NotifyReset();
    return;
  }
  d->ClearEdit();
  d->NotifyRow(d->position);
}

void MemTable::CheckBrowseMode() {
  if (!d->active || !Editing(d->state)) return;
  // An insert or edit in which no field was written leaves no trace; one with written values is
  // posted, so an exception from BeforePost reaches whoever wanted to move.
  if (d->modified) {
    Post();
  } else {
    Cancel();
  }
}

void MemTable::Delete() {
  CheckActive();
  if (d->state == DataSetState::Insert) {
    Cancel();
    return;
  }
  d->ClearEdit();
  d->EnsureView();
  RowData* row = d->current;
  if (!row) EmptyError();
  switch (row->status) {
    case UpdateStatus::Inserted:
      d->EraseRow(row);
      break;  // append then delete leaves no trace
    case UpdateStatus::Unmodified:
      // The row stays in storage with its new status, so that Delta can report it and
      // CancelUpdates can bring it back.
      row->status = UpdateStatus::Deleted;
      row->logSeq = d->nextSeq++;
      break;
    // The log place from the first modification is kept; no new sequence number is taken.
    case UpdateStatus::Modified:
      row->SetValues(std::move(*row->stored));  // a deleted row shows its stored values
      row->stored.reset();
      row->status = UpdateStatus::Deleted;
      break;
    case UpdateStatus::Deleted:
      throw DbError(QStringLiteral("Row already deleted"));
  }
  d->current = nullptr;  // the row now at the same position becomes current
  d->viewDirty = true;
  // With current null, EnsureView falls back to the old position. If the row leaves the view,
  // deleting at position 2 of 5 selects the next row, and deleting at position 4 selects position
  // 3.
  d->EnsureView();
  d->bof = d->eof = d->view.empty();
  d->NotifyReset();
}

}  // namespace plat::db
