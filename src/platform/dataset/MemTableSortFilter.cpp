// Sort index and filter settings of a MemTable.
#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableData.h"

namespace plat::db {

void MemTable::SetIndexFieldNames(const QString& spec) {
  SortSpec sort(spec);
  if (d->active) {
    // Binds a local copy first, so a spec with an unknown field throws before the old sort is
    // replaced or a pending edit is ended. On a closed table binding waits until data is
    // installed.
    sort.Bind(d->fields);
    CheckBrowseMode();
  }
  d->indexFieldNames = spec;
  d->sort = sort;
  d->viewDirty = true;
  d->NotifyReset();
}

QString MemTable::IndexFieldNames() const { return d->indexFieldNames; }

namespace {

// Rebuilds the view of an open table after a filter change: the current row
// stays when the new view holds it, else the first row becomes current.
void ApplyFilterChange(MemTable::Impl& d, bool viewChanges = true) {
  // A filter that is switched off is only remembered; the view and the cursor stay as they are.
  if (!d.active || !viewChanges) return;
  RowData* before = d.current;
  d.viewDirty = true;
  d.EnsureView();
  // EnsureView would settle on a neighbour of a row that was filtered out. A changed pointer shows
  // that this happened, and the cursor goes to the top instead.
  if (d.current != before || !before) {
    d.SetCursor(0);
    d.bof = true;
  }
  d.eof = d.view.empty();
  d.bof = d.bof || d.view.empty();
  d.NotifyReset();
}

}  // namespace

void MemTable::SetFilter(std::function<bool(const RowView&)> predicate) {
  if (d->active) CheckBrowseMode();
  d->filterText.reset();
  d->userFilter = std::move(predicate);
  d->boundFilter = d->userFilter;
  ApplyFilterChange(*d, d->filtered);
}

void MemTable::SetFilterText(const QString& text) {
  std::optional<db::FilterText> parsed;
  std::function<bool(const RowView&)> bound;
  if (!text.trimmed().isEmpty()) {
    parsed.emplace(text);
    // Bound only if it takes effect now; otherwise SetFiltered binds the parsed text when
    // filtering is switched on.
    if (d->active && d->filtered) bound = parsed->Bind(d->fields);
  }
  if (d->active) CheckBrowseMode();
  d->filterText = std::move(parsed);
  // Text and predicate replace each other, so at most one of them is set.
  d->userFilter = {};
  d->boundFilter = std::move(bound);
  ApplyFilterChange(*d, d->filtered);
}

QString MemTable::FilterText() const { return d->filterText ? d->filterText->Text() : QString(); }

void MemTable::SetFiltered(bool filtered) {
  // This is empty when a text filter is set, so switching filtering off also drops the text's
  // binding.
  std::function<bool(const RowView&)> bound = d->userFilter;
  if (filtered && d->filterText && d->active) bound = d->filterText->Bind(d->fields);
  if (d->active) CheckBrowseMode();
  const bool changes = filtered != d->filtered;
  d->filtered = filtered;
  d->boundFilter = std::move(bound);
  ApplyFilterChange(*d, changes);
}

bool MemTable::Filtered() const { return d->filtered; }

void MemTable::SetFilterChanges(UpdateStatusSet statuses) {
  if (d->active) CheckBrowseMode();
  d->filterChanges = statuses;
  // Rebuilds even when filtering is off, because EnsureView applies the status mask regardless of
  // that switch.
  ApplyFilterChange(*d);
}

UpdateStatusSet MemTable::FilterChanges() const { return d->filterChanges; }

}  // namespace plat::db
