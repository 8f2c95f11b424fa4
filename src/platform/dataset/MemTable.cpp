/*
 * Covers a table's structure, loading, opening, closing, field lookup and listener messages. The
 * state sits in Impl: rows in load order, and a view over them that viewDirty marks as outdated
 * and EnsureView brings up to date. A load runs SetStructure, then appends rows, then OpenLoaded,
 * which binds sort and filter before the table becomes active. Resets are announced through
 * NotifyReset, which is silent while controls are disabled.
 */
#include "platform/dataset/MemTable.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/base/AppException.h"
#include "platform/dataset/FieldConvert.h"
#include "platform/dataset/MemTableData.h"
#include "platform/dataset/MemTableListener.h"

namespace plat::db {
namespace {

// A table with a view attached belongs to the GUI thread.
void AssertGuiThread() {
  // Passes when there is no application object, as then there is no GUI thread to compare with.
  Q_ASSERT(!QCoreApplication::instance() ||
           QThread::currentThread() == QCoreApplication::instance()->thread());
}

}  // namespace

// ---- Impl helpers ----------------------------------------------------------------

void MemTable::Impl::ResetFields(MemTable* owner) {
  // Only adds objects and never removes them, so Field references survive a change of structure.
  // After going from five fields to three, all five objects remain, but lookups reach just the
  // first three.
  for (int i = int(fieldObjects.size()); i < fields.Count(); ++i)
    fieldObjects.push_back(std::make_unique<Field>(owner, i));
}

// Binds into local copies first: if a field is unknown, the throw leaves the previous sort and
// filter in place. A filter text is bound only while filtered is set, and then takes the place of
// userFilter.
void MemTable::Impl::BindSortAndFilter() {
  SortSpec bound = sort;
  bound.Bind(fields);
  std::function<bool(const RowView&)> filter = userFilter;
  if (filterText && filtered) filter = filterText->Bind(fields);
  sort = bound;
  boundFilter = filter;
}

void MemTable::Impl::DropRows() {
  // Must come before rows.clear(), because it looks up newRow among the rows.
  ClearEdit();
  rows.clear();
  view.clear();
  viewDirty = true;
  current = nullptr;
  position = -1;
  nextSeq = 1;
}

// A row being inserted is already in rows, so dropping the edit has to erase it too.
void MemTable::Impl::ClearEdit() {
  if (newRow) EraseRow(newRow);
  newRow = nullptr;
  rowBeforeInsert = nullptr;
  buffer.clear();
  modified = false;
  if (active) state = DataSetState::Browse;
}

// Clears the pointers to the row before destroying it, so that none is left dangling.
void MemTable::Impl::EraseRow(RowData* row) {
  if (current == row) current = nullptr;
  if (rowBeforeInsert == row) rowBeforeInsert = nullptr;
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    if (it->get() == row) {
      rows.erase(it);
      break;
    }
  }
  viewDirty = true;
}

void MemTable::Impl::AfterReload() {
  active = true;
  ClearEdit();
  state = DataSetState::Browse;
  viewDirty = true;
  current = nullptr;
  position = -1;
  SetCursor(0);
  // Set after the cursor is placed: a filled view starts with only bof true, an empty one with
  // both.
  bof = true;
  eof = view.empty();
  NotifyReset();
}

void MemTable::Impl::NotifyReset() {
  if (disableCount > 0 || listeners.empty()) return;
  AssertGuiThread();
  // Loops over a copy, so a listener may add or remove listeners during the call.
  const auto targets = listeners;
  for (MemTableListener* l : targets) l->TableReset();
  // No position equals -2 (no row is -1), so NotifyCursor is sure to report after a reset.
  notifiedPosition = -2;
  NotifyCursor();
}

void MemTable::Impl::NotifyRow(int viewPos) {
  if (disableCount > 0 || listeners.empty() || viewPos < 0) return;
  AssertGuiThread();
  const auto targets = listeners;
  for (MemTableListener* l : targets) l->RowChanged(viewPos);
}

void MemTable::Impl::NotifyCursor() {
  if (disableCount > 0 || listeners.empty()) return;
  AssertGuiThread();
  // Brought up to date before position is read and compared.
  EnsureView();
  if (position == notifiedPosition) return;
  // Stored before the calls, so a nested NotifyCursor at the same position sends nothing.
  notifiedPosition = position;
  const auto targets = listeners;
  for (MemTableListener* l : targets) l->CursorMoved(position);
}

// ---- life --------------------------------------------------------------------------

MemTable::MemTable() : d(std::make_unique<Impl>()) {}
// Listeners are told while d still exists; the copy lets them remove themselves meanwhile.
MemTable::~MemTable() {
  if (!d) return;
  const auto targets = d->listeners;
  for (MemTableListener* l : targets) l->TableDestroyed();
}

MemTable::MemTable(MemTable&& other) noexcept : d(std::move(other.d)) {
  Q_ASSERT(d->listeners.empty());
  // Gives the source a fresh Impl, so it remains usable as a closed table without fields.
  other.d = std::make_unique<Impl>();
  RebindFields();
}

MemTable& MemTable::operator=(MemTable&& other) noexcept {
  if (this != &other) {
    Q_ASSERT(d->listeners.empty() && other.d->listeners.empty());
    d = std::move(other.d);
    other.d = std::make_unique<Impl>();
    RebindFields();
  }
  return *this;
}

// Field objects move along with Impl but point back to their table, so each move must redirect
// them.
void MemTable::RebindFields() {
  for (auto& f : d->fieldObjects) f->m_table = this;
}

void MemTable::CheckActive() const {
  if (!d->active) throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// ---- loading -----------------------------------------------------------------------

void MemTable::SetStructure(const QVector<FieldDef>& fields) {
  // Cleared before DropRows, since ClearEdit would otherwise set the state back to Browse.
  d->active = false;
  d->state = DataSetState::Inactive;
  d->DropRows();
  d->fields = FieldList(fields);
  d->ResetFields(this);
  d->indexFieldNames.clear();
  d->sort = SortSpec();
  d->NotifyReset();
}

void MemTable::AppendLoadedRow(QVector<QVariant>&& values) {
  const int count = d->fields.Count();
  // With five fields and two values, the last three become invalid variants, that is NULL; surplus
  // values are cut off.
  values.resize(count);
  for (int i = 0; i < count; ++i) values[i] = NormalizeLoaded(d->fields.At(i).kind, std::move(values[i]));
  AppendReadRow(std::move(values));
}

void MemTable::AppendReadRow(QVector<QVariant>&& values) {
  auto row = std::make_unique<RowData>();
  row->full = std::move(values);
  d->rows.push_back(std::move(row));
  d->viewDirty = true;
  // On an open table each row sends a reset, so bulk loads belong before OpenLoaded.
  if (d->active) d->NotifyReset();
}

void MemTable::LoadCompactRows(std::shared_ptr<const CompactRows> rows) {
  SetStructure(rows->Fields());
  d->rows.reserve(std::size_t(rows->RowCount()));
  // Each row keeps a share of the compact data and its row number, so the data lives as long as a
  // row needs it.
  for (int r = 0; r < rows->RowCount(); ++r) d->rows.push_back(std::make_unique<RowData>(rows, r));
  d->viewDirty = true;
}

// Compact rows are decoded on each call; full ones are returned as held.
QVector<QVariant> RowData::Values() const {
  if (!compact) return full;
  QVector<QVariant> values(compact->ColumnCount());
  for (int i = 0; i < values.size(); ++i) values[i] = compact->Value(compactRow, i);
  return values;
}

void MemTable::OpenLoaded() {
  // Comes first because it can throw, in which case the table is not activated.
  d->BindSortAndFilter();
  d->AfterReload();
}

QVector<FieldDef> MemTable::Structure() const { return d->fields.Defs(); }

void MemTable::EmptyDataSet() {
  CheckActive();
  d->DropRows();
  d->SetCursor(0);
  d->bof = d->eof = true;
  d->NotifyReset();
}

void MemTable::Close() {
  // Comes before the state is set, because ClearEdit puts an active table into Browse. Fields and
  // sort are kept, so the table can be filled and opened again.
  d->DropRows();
  d->active = false;
  d->state = DataSetState::Inactive;
  d->NotifyReset();
}

// ---- state -------------------------------------------------------------------------

bool MemTable::Active() const { return d->active; }
DataSetState MemTable::State() const { return d->state; }
bool MemTable::IsEmpty() const { return RecordCount() == 0; }
bool MemTable::Modified() const { return d->modified; }

int MemTable::RecordCount() const {
  if (!d->active) return 0;
  d->EnsureView();
  return int(d->view.size());
}

int MemTable::RecNo() const {
  if (!d->active) return 0;
  d->EnsureView();
  return d->position + 1;
}

// ---- fields ------------------------------------------------------------------------

int MemTable::FieldCount() const { return d->active ? d->fields.Count() : 0; }

const FieldDef& MemTable::DefAt(int field) const {
  CheckActive();
  if (field < 0 || field >= d->fields.Count())
    throw DbError(QStringLiteral("Field index %1 out of range").arg(field));
  return d->fields.At(field);
}

Field& MemTable::Fields(int index) {
  // Called only for its checks on an open table and a valid index.
  DefAt(index);
  return *d->fieldObjects[index];
}

Field& MemTable::FieldByName(const QString& name) {
  CheckActive();
  return *d->fieldObjects[d->fields.Require(name)];
}

Field* MemTable::FindField(const QString& name) {
  const int i = d->active ? d->fields.IndexOf(name) : -1;
  return i < 0 ? nullptr : d->fieldObjects[i].get();
}

int MemTable::FieldIndex(const QString& name) const { return d->fields.IndexOf(name); }

QStringList MemTable::FieldNames() const {
  QStringList names;
  for (const FieldDef& def : d->fields.Defs()) names << def.name;
  return names;
}

// ---- controls ----------------------------------------------------------------------

void MemTable::DisableControls() { ++d->disableCount; }

void MemTable::EnableControls() {
  // Only the step from 1 to 0 sends the reset; a call without a matching DisableControls does
  // nothing.
  if (d->disableCount > 0 && --d->disableCount == 0) d->NotifyReset();
}

bool MemTable::ControlsDisabled() const { return d->disableCount > 0; }

void MemTable::AddListener(MemTableListener* listener) {
  AssertGuiThread();
  d->listeners.push_back(listener);
  // Makes the next NotifyCursor report even an unchanged position, so the new listener learns it.
  d->notifiedPosition = -2;
}

void MemTable::RemoveListener(MemTableListener* listener) { std::erase(d->listeners, listener); }

}  // namespace plat::db
