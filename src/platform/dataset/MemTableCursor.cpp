// The view of a MemTable (filtered, sorted rows) and the cursor over it.
#include <algorithm>

#include "platform/base/AppException.h"
#include "platform/dataset/FieldConvert.h"
#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableData.h"

namespace plat::db {

// Rebuilds the view only when it is marked dirty, so anything that reads view, position or current
// must call this first. It can be const because the view and cursor members are mutable. After a
// rebuild the cursor is found again by row pointer, not by number, so it follows its row through a
// new sort order.
void MemTable::Impl::EnsureView() const {
  if (!viewDirty) return;
  view.clear();
  view.reserve(rows.size());
  const bool useFilter = filtered && boundFilter;
  for (const auto& r : rows) {
    RowData* row = r.get();
    // The unposted new row is left out here and put in after sorting, so neither filter nor sort
    // can hide or move it while it is being typed.
    if (row == newRow || !(filterChanges & StatusBit(row->status))) continue;
    if (useFilter && !boundFilter(row->View(fields))) continue;
    view.push_back(row);
  }
  if (!sort.IsEmpty()) {
    // The callback reads view by index while the order is worked out, so the result goes into a
    // second vector and is swapped in only at the end.
    const auto value = [this](std::size_t row, int field) { return view[row]->Value(field); };
    std::vector<RowData*> sorted;
    sorted.reserve(view.size());
    for (int i : sort.Order(view.size(), value)) sorted.push_back(view[i]);
    view.swap(sorted);
  }
  if (newRow)
    view.insert(view.begin() + std::clamp<qsizetype>(newRowViewPos, 0, qsizetype(view.size())), newRow);
  viewDirty = false;

  const auto found = current ? std::find(view.begin(), view.end(), current) : view.end();
  if (found != view.end()) {
    position = int(found - view.begin());
  } else {
    // The current row has left the view, so the cursor stays at the same number, or at the last
    // row if that is now past the end: position 4 in a view shrunk to 4 rows becomes 3.
    position = view.empty() ? -1 : std::clamp(position, 0, int(view.size()) - 1);
    current = position < 0 ? nullptr : view[position];
  }
}

void MemTable::Impl::SetCursor(int viewPos) {
  EnsureView();
  position = view.empty() ? -1 : std::clamp(viewPos, 0, int(view.size()) - 1);
  current = position < 0 ? nullptr : view[position];
  // Only the empty case sets the flags here. For a view with rows each caller sets bof and eof
  // itself after this call.
  if (view.empty()) bof = eof = true;
}

void MemTable::First() {
  CheckActive();
  // Leaving the row ends a pending edit first: it is posted if a value was written, otherwise
  // cancelled.
  CheckBrowseMode();
  d->SetCursor(0);
  d->bof = true;
  d->eof = d->view.empty();
  d->NotifyCursor();
}

void MemTable::Last() {
  CheckActive();
  CheckBrowseMode();
  d->EnsureView();
  d->SetCursor(int(d->view.size()) - 1);
  d->eof = true;
  d->bof = d->view.empty();
  d->NotifyCursor();
}

int MemTable::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  d->EnsureView();
  if (distance == 0 || d->view.empty()) return 0;
  if ((distance > 0 && d->eof) || (distance < 0 && d->bof)) return 0;
  d->bof = d->eof = false;
  const int from = d->position;
  // The sum is taken in 64 bits so that a huge distance cannot overflow int. With 5 rows and
  // position 3, MoveBy(4) gives target 7, sets eof, stops at position 4 and returns 1.
  const qint64 target = qint64(from) + distance;
  // Eof is set only by trying to step past the last row, not by landing on it, so a loop of Next
  // until Eof still handles the last row.
  if (target >= qint64(d->view.size())) d->eof = true;
  if (target < 0) d->bof = true;
  d->SetCursor(int(std::clamp<qint64>(target, 0, qint64(d->view.size()) - 1)));
  d->NotifyCursor();
  return d->position - from;
}

void MemTable::Next() { MoveBy(1); }
void MemTable::Prior() { MoveBy(-1); }

bool MemTable::Eof() const {
  if (!d->active) return true;
  d->EnsureView();
  return d->eof || d->view.empty();
}

bool MemTable::Bof() const {
  if (!d->active) return true;
  d->EnsureView();
  return d->bof || d->view.empty();
}

int MemTable::CurrentRow() const {
  if (!d->active) return -1;
  d->EnsureView();
  return d->position;
}

void MemTable::GotoRow(int viewRow) {
  CheckActive();
  CheckBrowseMode();
  d->SetCursor(viewRow);
  d->bof = d->eof = d->view.empty();
  d->NotifyCursor();
}

void MemTable::SetRecNo(int recNo) { GotoRow(recNo - 1); }

bool MemTable::Locate(const QString& field, const QVariant& value, bool caseInsensitive) {
  CheckActive();
  const int index = d->fields.Require(field);
  CheckBrowseMode();
  const FieldKind kind = d->fields.At(index).kind;
  QVariant wanted;
  try {
    wanted = CoerceValue(kind, value, field);
  } catch (const ConvertError&) {
    return false;  // a value the field cannot hold matches no row
  }
  d->EnsureView();
  // Scans from the top of the view, so the first match in sort order wins. Without a match the
  // cursor and its flags stay as they were.
  for (int i = 0; i < int(d->view.size()); ++i) {
    if (CompareValues(kind, d->view[i]->Value(index), wanted, caseInsensitive) == 0) {
      d->SetCursor(i);
      d->bof = d->eof = false;
      d->NotifyCursor();
      return true;
    }
  }
  return false;
}

QVariant MemTable::Value(int viewRow, int field) const {
  DefAt(field);
  d->EnsureView();
  if (viewRow < 0 || viewRow >= int(d->view.size()))
    throw DbError(QStringLiteral("Row %1 out of range").arg(viewRow));
  const RowData* row = d->view[viewRow];
  // The row being edited shows its unposted values, which live in the buffer until Post.
  if (row == d->current && d->state != DataSetState::Browse) return d->buffer[field];
  return row->Value(field);
}

UpdateStatus MemTable::RowUpdateStatus(int viewRow) const {
  CheckActive();
  d->EnsureView();
  if (viewRow < 0 || viewRow >= int(d->view.size()))
    throw DbError(QStringLiteral("Row %1 out of range").arg(viewRow));
  return d->view[viewRow]->status;
}

}  // namespace plat::db
