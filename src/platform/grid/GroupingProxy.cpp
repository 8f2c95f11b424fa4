/*
 * Turns a flat source table into the list of rows a grid shows, by sorting indirectly: values stay
 * in the source and an order array maps display positions to source rows. A rebuild binds columns
 * by field name, ranks grouping and sort values, sorts the order array, cuts it into nested
 * position ranges, lists the visible rows and totals the ranges. A cell read goes from proxy row
 * to RowRef, display position, source row and value. Expanding or collapsing changes the row list
 * but not the order or the groups. Proxy rows, display positions, source rows and group ids are
 * all plain ints and must not be mixed.
 */
#include "platform/grid/GroupingProxy.h"

#include <QHash>
#include <algorithm>
#include <numeric>

#include "platform/grid/CellText.h"
#include "platform/grid/IndicatorText.h"

namespace plat::ui {

namespace {

// Keeps joined paths distinct: without it, "A" under "BC" and "AB" under "C" could run together
// into look-alike keys.
constexpr QChar kPathSeparator(0x1F);

}  // namespace

// The collator is handed to RankValues, so ranked values are compared with Chinese locale rules.
GroupingProxy::GroupingProxy(QObject* parent)
    : QAbstractTableModel(parent), m_collator(QLocale(QLocale::Chinese, QLocale::China)) {}

GroupingProxy::~GroupingProxy() = default;

// The stored connections of the previous source are cut first, otherwise its signals would go on
// triggering rebuilds of this model. Structural changes lead to a full Rebuild, while changed
// values go to OnSourceDataChanged, which can often avoid one. A null source is accepted and gives
// an empty model.
void GroupingProxy::SetSourceModel(QAbstractItemModel* source, bool rebuildNow) {
  for (const auto& c : m_sourceConnections) disconnect(c);
  m_sourceConnections.clear();
  m_source = source;
  if (source) {
    auto rebuild = [this] { Rebuild(); };
    m_sourceConnections << connect(source, &QAbstractItemModel::modelReset, this, rebuild)
                        << connect(source, &QAbstractItemModel::rowsInserted, this, rebuild)
                        << connect(source, &QAbstractItemModel::rowsRemoved, this, rebuild)
                        << connect(source, &QAbstractItemModel::rowsMoved, this, rebuild)
                        << connect(source, &QAbstractItemModel::columnsInserted, this, rebuild)
                        << connect(source, &QAbstractItemModel::columnsRemoved, this, rebuild)
                        << connect(source, &QAbstractItemModel::layoutChanged, this, rebuild)
                        << connect(source, &QAbstractItemModel::dataChanged, this,
                                   &GroupingProxy::OnSourceDataChanged);
  }
  if (rebuildNow) {
    Rebuild();
    return;
  }
  // The old rows refer to records of the previous source, so they are dropped within a reset even
  // when the rebuild is put off.
  beginResetModel();
  ClearRows();
  m_footerTexts.clear();
  endResetModel();
}

// Empties what is derived from the source, but keeps m_expanded so that groups with the same path
// open again. Callers wrap it in a model reset, since the row count changes.
void GroupingProxy::ClearRows() {
  m_count = 0;
  m_order.clear();
  m_position.clear();
  m_groups.clear();
  m_topGroups.clear();
  m_leafOfPosition.clear();
  m_rows.clear();
  m_groupRow.clear();
}

// Stores the reader without recomputing; ranks, groups and summaries made with the former reader
// stay until something rebuilds them.
void GroupingProxy::SetValueReader(ValueReader reader) { m_reader = std::move(reader); }

void GroupingProxy::SetLayout(QVector<BoundColumn> shown, QVector<BoundColumn> groups,
                              QVector<SummaryItem> footer, QVector<SummaryItem> groupSummaries) {
  m_shown = std::move(shown);
  m_groupCols = std::move(groups);
  m_footerItems = std::move(footer);
  m_groupItems = std::move(groupSummaries);
  // The sorting is remembered as a proxy column number, not as a field. With 3 columns shown, a
  // sort on column 5 is dropped, while one on column 2 stays and applies to whatever is now
  // second.
  if (m_sortColumn > m_shown.size()) m_sortColumn = -1;
  Rebuild();
}

// A column that found no field in the source (-1) reads as an invalid value, so neither the reader
// nor the source sees a negative column. Otherwise the source must be set.
QVariant GroupingProxy::Value(int sourceRow, int sourceColumn) const {
  if (sourceColumn < 0) return {};
  if (m_reader) return m_reader(sourceRow, sourceColumn);
  return m_source->data(m_source->index(sourceRow, sourceColumn), Qt::EditRole);
}

// Ranks of the column's values in ascending order, read through the value reader.
ValueRanks GroupingProxy::Ranks(const BoundColumn& column) const {
  const int n = m_source->rowCount();
  QVector<QVariant> values(n);
  for (int r = 0; r < n; ++r) values[r] = Value(r, column.source);
  return RankValues(values, m_collator);
}

// Sorts source row numbers by the grouping ranks, outer level first, and then by the sort column's
// rank. Because grouping keys come first, records of one group end up side by side, which
// BuildGroups relies on.
void GroupingProxy::BuildOrder() {
  const int n = m_source ? m_source->rowCount() : 0;
  ClearRows();
  m_count = n;
  if (n == 0) return;
  QVector<QVector<int>> groupRanks;
  QVector<QVector<QVariant>> reps;
  for (const BoundColumn& g : m_groupCols) {
    ValueRanks ranked = Ranks(g);
    groupRanks << std::move(ranked.ranks);
    reps << std::move(ranked.representatives);
  }
  QVector<int> sortRanks;
  // Proxy column 0 is the indicator, so proxy column c is found at m_shown[c - 1].
  if (m_sortColumn >= 1) sortRanks = Ranks(m_shown[m_sortColumn - 1]).ranks;
  // Neither grouped nor sorted: records show in their own order, and no order is stored.
  if (groupRanks.isEmpty() && sortRanks.isEmpty()) return;
  m_order.resize(n);
  std::iota(m_order.begin(), m_order.end(), 0);
  // The keys point into groupRanks and sortRanks, so both must stay unchanged until the sort is
  // done.
  QVector<const QVector<int>*> keys;
  for (const QVector<int>& g : groupRanks) keys << &g;
  if (!sortRanks.isEmpty()) keys << &sortRanks;
  SortByRanks(m_order, keys, !sortRanks.isEmpty() && m_sortOrder == Qt::DescendingOrder);
  // m_position is the inverse of m_order: the order {2, 0, 1} gives positions {1, 2, 0}, so source
  // row 2 is at position 0.
  m_position.resize(n);
  for (int p = 0; p < n; ++p) m_position[m_order[p]] = p;
  if (!groupRanks.isEmpty()) {
    m_leafOfPosition.resize(n);
    BuildGroups(-1, 0, 0, n, groupRanks, reps);
  }
}

// Cuts the positions from first to first + count into runs of equal rank at this level, and calls
// itself on each run for the next level. Ranks {0, 0, 1} over positions 0 to 2 give one group with
// first 0 and count 2, and another with first 2 and count 1. Returns the number of groups made
// directly under the parent.
int GroupingProxy::BuildGroups(int parent, int level, int first, int count,
                               const QVector<QVector<int>>& groupRanks,
                               const QVector<QVector<QVariant>>& representatives) {
  const QVector<int>& ranks = groupRanks[level];
  const BoundColumn& column = m_groupCols[level];
  int made = 0;
  int p = first;
  const int end = first + count;
  while (p < end) {
    const int rank = ranks[m_order[p]];
    int q = p + 1;
    while (q < end && ranks[m_order[q]] == rank) ++q;
    // The id is the group's index and is taken before the inner groups are added, so a parent has
    // a lower id than its children. Code here holds ids instead of references because m_groups
    // grows during the recursion.
    const int id = m_groups.size();
    Group g;
    g.parent = parent;
    g.level = level;
    g.rowInParent = made++;
    g.first = p;
    g.count = q - p;
    // A rank also indexes the representatives, so one value supplies the text for the whole run.
    const QString text = ColumnDisplayText(column.def, representatives[level][rank]);
    // Rows without a value (a counterparty of no type) still get a heading with a word.
    g.title = column.def.caption + QStringLiteral(" : ") +
              (text.trimmed().isEmpty() ? QStringLiteral("未分类") : text);
    g.path = parent < 0 ? text : m_groups[parent].path + kPathSeparator + text;
    m_groups << g;
    if (parent < 0)
      m_topGroups << id;
    else
      m_groups[parent].children << id;
    if (level + 1 < groupRanks.size())
      BuildGroups(id, level + 1, p, q - p, groupRanks, representatives);
    else
      std::fill(m_leafOfPosition.begin() + p, m_leafOfPosition.begin() + q, id);
    p = q;
  }
  return made;
}

// Field names are compared without case and the first match wins. The result is shifted by one for
// the indicator column, so m_shown[0] is proxy column 1.
int GroupingProxy::ProxyColumnOfField(const QString& field) const {
  for (int i = 0; i < m_shown.size(); ++i)
    if (m_shown[i].def.field.compare(field, Qt::CaseInsensitive) == 0) return i + 1;
  return -1;
}

// Both sides are compared as text, so a number and a string with the same ValueText match. Without
// a bound condition column each row counts.
bool GroupingProxy::Summed(int position) const {
  if (m_summarySource < 0) return true;
  return ValueText(Value(RecordAt(position), m_summarySource)) == ValueText(m_summaryValue);
}

// Expands a contiguous range of display positions and keeps just the texts, which is what the
// cached group and footer texts need.
QVector<QString> GroupingProxy::SummaryTexts(const QVector<SummaryItem>& items, int first, int count,
                                             bool groupRow, bool footerItems, const Group* closes) const {
  QVector<int> positions(count);
  std::iota(positions.begin(), positions.end(), first);
  const QVector<SummaryCell> cells = SummaryCells(items, positions, groupRow, footerItems, closes);
  QVector<QString> texts(cells.size());
  for (int c = 0; c < cells.size(); ++c) texts[c] = cells[c].text;
  return texts;
}

// Fills one cell per proxy column from the summary items that apply. With footerItems set,
// inGroupRow is ignored; otherwise it must equal groupRow, which splits the group items between
// heading and group footer. Items whose field is not shown are skipped.
QVector<GroupingProxy::SummaryCell> GroupingProxy::SummaryCells(const QVector<SummaryItem>& items,
                                                                const QVector<int>& positions, bool groupRow,
                                                                bool footerItems, const Group* closes) const {
  QVector<SummaryCell> cells(columnCount());
  // The condition is applied once here, so counts and figures are taken over the same rows.
  QVector<int> summed;
  summed.reserve(positions.size());
  for (int p : positions)
    if (Summed(p)) summed << p;
  for (const SummaryItem& item : items) {
    if (!footerItems && item.inGroupRow != groupRow) continue;
    const int col = ProxyColumnOfField(item.field);
    if (col < 0) continue;
    const BoundColumn& bound = m_shown[col - 1];
    // Labels are spared, as they carry no figure. The held text replaces the cell's content
    // instead of being appended, so two figures in one cell show it once.
    if (!m_heldText.isEmpty() && item.kind != SummaryKind::None && !IsLabelFormat(item.format)) {
      // Figures of rows that are still coming would read as the total.
      cells[col] = SummaryCell{m_heldText, QVariant()};
      continue;
    }
    SummaryAccumulator acc(item.kind == SummaryKind::Max || item.kind == SummaryKind::Min);
    // An empty format is not treated as a label here, so such an item still gathers values.
    const bool label = IsLabelFormat(item.format) && !item.format.isEmpty();
    // A count needs the number of rows and reads no cell values, so rows with an empty value count
    // too.
    if (item.kind == SummaryKind::Count)
      acc.AddRows(summed.size());
    else if (item.kind != SummaryKind::None && !label)
      for (int p : summed) acc.Add(Value(RecordAt(p), bound.source));
    QString text = SummaryText(item, bound.def, acc);
    // With groups inside groups a bare "小计" would close two levels alike.
    if (label && closes != nullptr && GroupLevels() > 1) text = closes->title + QLatin1Char(' ') + text;
    // The value is decided before the text is set, because an empty text marks the first summary
    // of the cell. If "10" is followed by "avg 5", the cell ends as "10 avg 5" with an invalid
    // value.
    SummaryCell& cell = cells[col];
    // Two summaries in one cell are text; one figure keeps its number.
    cell.value = cell.text.isEmpty() && !label && IsNumericValue(acc.Result(item.kind))
                     ? acc.Result(item.kind)
                     : QVariant();
    cell.text = cell.text.isEmpty() ? text : cell.text + QLatin1Char(' ') + text;
  }
  return cells;
}

// The positions may have gaps, unlike the ranges used for the cached texts. Nothing is cached, so
// the source is read on each call.
QVector<GroupingProxy::SummaryCell> GroupingProxy::FooterCells(const QVector<int>& positions) const {
  return SummaryCells(m_footerItems, positions, false, true);
}

// Recomputes from the group's range to get the numbers, which the cached texts lack. Data rows and
// rows without a group give empty cells.
QVector<GroupingProxy::SummaryCell> GroupingProxy::GroupCells(const RowRef& row) const {
  if (row.kind == GridRowKind::Data || row.group < 0) return QVector<SummaryCell>(columnCount());
  const Group& g = m_groups[row.group];
  QVector<int> positions(g.count);
  std::iota(positions.begin(), positions.end(), g.first);
  const bool footer = row.kind == GridRowKind::GroupFooter;
  return SummaryCells(m_groupItems, positions, !footer, false, footer ? &g : nullptr);
}

bool GroupingProxy::LeavesOut(const QVector<int>& positions) const {
  return std::any_of(positions.begin(), positions.end(), [this](int p) { return !Summed(p); });
}

// Only stores the condition. BindColumns turns the field into a source column, so a new field has
// no effect before the next Rebuild.
void GroupingProxy::SetSummaryCondition(const QString& field, const QVariant& value) {
  m_summaryField = field;
  m_summaryValue = value;
}

void GroupingProxy::SetSummariesHeld(const QString& text) {
  if (text == m_heldText) return;
  m_heldText = text;
  ComputeSummaries();
  // Group and group-footer rows carry summary texts as cells, so views must repaint them. The
  // check avoids building an index for row -1 in an empty model.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  emit summariesChanged();
}

// No dataChanged is needed, because these texts belong to no model row; they are read through
// FooterText.
void GroupingProxy::SetFooterItems(QVector<SummaryItem> footer) {
  m_footerItems = std::move(footer);
  ComputeSummaries();
  emit summariesChanged();
}

// Needs the finished order and groups, as it reads records by display position. An outer group is
// totalled from its own records and not from its children's results: for groups {1, 2} and {6} the
// average is 3, whereas averaging 1.5 and 6 would give 3.75.
void GroupingProxy::ComputeSummaries() {
  m_footerTexts = SummaryTexts(m_footerItems, 0, m_count, false, true);
  for (Group& g : m_groups) {
    g.rowTexts = SummaryTexts(m_groupItems, g.first, g.count, true, false);
    g.footerTexts = SummaryTexts(m_groupItems, g.first, g.count, false, false, &g);
  }
}

bool GroupingProxy::HasGroupFooter() const {
  return std::any_of(m_groupItems.begin(), m_groupItems.end(),
                     [](const SummaryItem& i) { return !i.inGroupRow; });
}

// Looks fields up by the source's header texts in lower case. If two headers are equal, the later
// column replaces the earlier one in the hash. Fields not found, or a missing source, bind to -1.
void GroupingProxy::BindColumns() {
  QHash<QString, int> fields;
  const int n = m_source ? m_source->columnCount() : 0;
  for (int c = 0; c < n; ++c)
    fields.insert(m_source->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toLower(), c);
  for (BoundColumn& b : m_shown) b.source = fields.value(b.def.field.toLower(), -1);
  for (BoundColumn& b : m_groupCols) b.source = fields.value(b.def.field.toLower(), -1);
  m_summarySource = m_summaryField.isEmpty() ? -1 : fields.value(m_summaryField.toLower(), -1);
}

// The steps depend on one another: ranking needs bound columns, the row list needs groups, and the
// summaries need the order and the ranges. All run inside one reset, so views do not see a
// half-built state.
void GroupingProxy::Rebuild() {
  beginResetModel();
  BindColumns();
  BuildOrder();
  BuildRows();
  ComputeSummaries();
  endResetModel();
}

void GroupingProxy::sort(int column, Qt::SortOrder order) {
  // A column outside 1..n means unsorted. While unsorted the direction has no effect, so a
  // repeated call returns without a rebuild.
  const int c = column >= 1 && column <= m_shown.size() ? column : -1;
  if (c == m_sortColumn && (c < 0 || order == m_sortOrder)) return;
  m_sortColumn = c;
  m_sortOrder = order;
  Rebuild();
}

// A change in a grouping or sort column can move records, so it needs a Rebuild. Other changes
// leave the order valid, and recomputing the summaries is enough.
void GroupingProxy::OnSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  if (!topLeft.isValid()) return;
  for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
    const bool grouped = std::any_of(m_groupCols.begin(), m_groupCols.end(),
                                     [c](const BoundColumn& b) { return b.source == c; });
    const bool sorted = m_sortColumn >= 1 && m_shown[m_sortColumn - 1].source == c;
    if (grouped || sorted) {
      Rebuild();
      return;
    }
  }
  ComputeSummaries();
  // Neighbouring source rows can lie far apart in the display, so each is announced by itself.
  // Records in collapsed groups have no index and are skipped. Group rows are covered by
  // summariesChanged, not by dataChanged.
  for (int r = topLeft.row(); r <= bottomRight.row() && r < m_count; ++r) {
    const QModelIndex first = IndexOfRecord(r, 0);
    if (first.isValid()) emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
  }
  emit summariesChanged();
}

// ---- shown rows ----------------------------------------------------------------

void GroupingProxy::AppendGroup(int group, bool all, QVector<RowRef>& out) const {
  // The heading is listed even when closed; what lies below depends on the expanded state, or on
  // `all`, which overrides it down through the inner levels.
  out << RowRef{GridRowKind::Group, group, -1};
  if (all || GroupExpanded(group)) AppendChildren(group, all, out);
}

// Does not check whether the group itself is expanded, which lets SetExpanded use it for both
// directions. The innermost level lists data rows, outer levels go back through AppendGroup, and
// the footer comes after all of them.
void GroupingProxy::AppendChildren(int group, bool all, QVector<RowRef>& out) const {
  const Group& g = m_groups[group];
  if (g.level == GroupLevels() - 1) {
    for (int p = g.first; p < g.first + g.count; ++p) out << RowRef{GridRowKind::Data, group, p};
  } else {
    for (int child : g.children) AppendGroup(child, all, out);
  }
  if (HasGroupFooter()) out << RowRef{GridRowKind::GroupFooter, group, -1};
}

// Without grouping m_rows stays empty and rowCount uses the record count, so no RowRef is stored
// per record.
void GroupingProxy::BuildRows() {
  m_rows.clear();
  if (GroupLevels() > 0)
    for (int top : m_topGroups) AppendGroup(top, false, m_rows);
  IndexGroupRows();
}

// Must run after any change to m_rows, since rows below the change shift. Groups under a collapsed
// one are not found in the list and keep -1.
void GroupingProxy::IndexGroupRows() {
  m_groupRow.fill(-1, m_groups.size());
  for (int r = 0; r < m_rows.size(); ++r)
    if (m_rows[r].kind == GridRowKind::Group) m_groupRow[m_rows[r].group] = r;
}

// Builds a separate list, so neither the shown rows nor the expanded paths change.
QVector<GroupingProxy::RowRef> GroupingProxy::RowsAllExpanded() const {
  QVector<RowRef> rows;
  if (GroupLevels() == 0) {
    rows.reserve(m_count);
    for (int p = 0; p < m_count; ++p) rows << RowRef{GridRowKind::Data, -1, p};
    return rows;
  }
  for (int top : m_topGroups) AppendGroup(top, true, rows);
  return rows;
}

// ---- expand state ------------------------------------------------------------

bool GroupingProxy::IsExpanded(const QModelIndex& groupRow) const {
  const RowRef it = Resolve(groupRow);
  return it.kind == GridRowKind::Group && GroupExpanded(it.group);
}

void GroupingProxy::SetExpanded(const QModelIndex& groupRow, bool expanded) {
  const RowRef it = Resolve(groupRow);
  if (it.kind != GridRowKind::Group || GroupExpanded(it.group) == expanded) return;
  const int row = m_groupRow[it.group];
  QVector<RowRef> under;
  if (expanded) m_expanded.insert(m_groups[it.group].path);
  // Inner groups keep their own state, so their open rows are part of the list. A group at row 4
  // with 3 data rows and a footer gives 4 entries, so rows 5 to 8 are inserted or removed.
  AppendChildren(it.group, false, under);
  if (!expanded) m_expanded.remove(m_groups[it.group].path);
  if (row < 0 || under.isEmpty()) return;
  if (expanded) {
    beginInsertRows({}, row + 1, row + under.size());
    m_rows.insert(row + 1, under.size(), RowRef{});
    std::copy(under.begin(), under.end(), m_rows.begin() + row + 1);
    // Reindexed before endInsertRows, because listeners to its signal may call IndexOfRecord,
    // which reads m_groupRow.
    IndexGroupRows();
    endInsertRows();
  } else {
    beginRemoveRows({}, row + 1, row + under.size());
    m_rows.remove(row + 1, under.size());
    IndexGroupRows();
    endRemoveRows();
  }
}

// Clearing the set also forgets remembered paths of groups that are not in the present data.
// Groups and their summaries are untouched, so listing the rows again is enough.
void GroupingProxy::SetAllExpanded(bool expanded) {
  beginResetModel();
  m_expanded.clear();
  if (expanded)
    for (const Group& g : m_groups) m_expanded.insert(g.path);
  BuildRows();
  endResetModel();
}

// ---- row facts -----------------------------------------------------------------

GroupingProxy::RowRef GroupingProxy::Row(int row) const {
  // Ungrouped, row and display position are the same number, so the RowRef is made on the spot.
  // The row must lie within rowCount.
  if (GroupLevels() == 0) return RowRef{GridRowKind::Data, -1, row};
  return m_rows[row];
}

// An invalid, foreign or out-of-range index gets the footer kind, since a default RowRef would
// pass as a data row. Callers that test for Data or Group then leave it alone.
GroupingProxy::RowRef GroupingProxy::Resolve(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || index.row() >= rowCount()) {
    RowRef none;
    none.kind = GridRowKind::GroupFooter;
    return none;
  }
  return Row(index.row());
}

GridRowKind GroupingProxy::Kind(const QModelIndex& index) const { return Resolve(index).kind; }

int GroupingProxy::RecordIndex(const QModelIndex& index) const {
  const RowRef it = Resolve(index);
  return it.kind == GridRowKind::Data ? RecordAt(it.position) : -1;
}

// Goes from source row to display position, then to its innermost group and that group's row. With
// the group at row 4, first 10 and position 12, the record is at row 4 + 1 + 12 - 10 = 7.
QModelIndex GroupingProxy::IndexOfRecord(int sourceRow, int column) const {
  if (sourceRow < 0 || sourceRow >= m_count) return {};
  const int pos = PositionOf(sourceRow);
  if (GroupLevels() == 0) return index(pos, column);
  const int leaf = m_leafOfPosition[pos];
  const int row = m_groupRow[leaf];
  // Both tests are needed: the row is -1 when an outer group is closed, while a visible innermost
  // group may itself be closed.
  if (row < 0 || !GroupExpanded(leaf)) return {};
  return index(row + 1 + pos - m_groups[leaf].first, column);
}

QString GroupingProxy::FooterText(int proxyColumn) const { return m_footerTexts.value(proxyColumn); }

int GroupingProxy::Level(const RowRef& row) const { return row.group < 0 ? 0 : m_groups[row.group].level; }

QString GroupingProxy::GroupTitle(const RowRef& row) const {
  return row.kind == GridRowKind::Group ? m_groups[row.group].title : QString();
}

QVariant GroupingProxy::CellValue(const RowRef& row, int column) const {
  if (row.kind != GridRowKind::Data || column < 1 || column > m_shown.size()) return {};
  return Value(RecordAt(row.position), m_shown[column - 1].source);
}

// Group and footer rows read the cached texts, so painting them computes no summaries. For those
// kinds row.group must be a valid id.
QString GroupingProxy::CellText(const RowRef& row, int column) const {
  if (row.kind == GridRowKind::Data) {
    if (column == 0) {
      // Numbering starts again at 1 in each innermost group: position 12 in a group with first 10
      // shows as 3.
      const int number = row.group < 0 ? row.position + 1 : row.position - m_groups[row.group].first + 1;
      return DataIndicatorText(number);
    }
    return ColumnDisplayText(m_shown[column - 1].def, CellValue(row, column));
  }
  const Group& g = m_groups[row.group];
  if (row.kind == GridRowKind::Group) {
    if (column == 0)
      return GroupIndicatorText(GroupLevels(), g.level, row.group, g.parent < 0 ? 0 : g.parent);
    return g.rowTexts.value(column);
  }
  return column == 0 ? QString() : g.footerTexts.value(column);
}

// ---- QAbstractItemModel ---------------------------------------------------------

int GroupingProxy::rowCount(const QModelIndex& parent) const {
  // The model is a table, so a valid parent has no rows; groups are expressed by row kind and
  // level.
  if (parent.isValid()) return 0;
  return GroupLevels() > 0 ? m_rows.size() : m_count;
}

int GroupingProxy::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_shown.size() + 1;
}

QVariant GroupingProxy::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const RowRef it = Resolve(index);
  const int col = index.column();
  switch (role) {
    case RowKindRole:
      return static_cast<int>(it.kind);
    case RecordIndexRole:
      return it.kind == GridRowKind::Data ? RecordAt(it.position) : -1;
    case LevelRole:
      return Level(it);
    case GroupTitleRole:
      return GroupTitle(it);
    case Qt::DisplayRole:
      return CellText(it, col);
    // EditRole gives the typed value rather than the display text, so editors start from what the
    // source holds.
    case Qt::EditRole:
    case ValueRole:
      return CellValue(it, col);
    default:
      return {};
  }
}

// Writes through to the source and emits nothing itself. The source's dataChanged comes back
// through OnSourceDataChanged, which may regroup or resort, so the index can be stale afterwards.
bool GroupingProxy::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || index.column() < 1 || !m_source) return false;
  const RowRef it = Resolve(index);
  if (it.kind != GridRowKind::Data) return false;
  const BoundColumn& bound = m_shown[index.column() - 1];
  if (bound.source < 0) return false;
  return m_source->setData(m_source->index(RecordAt(it.position), bound.source), value, Qt::EditRole);
}

QVariant GroupingProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole)
    return section == 0 ? QString::fromUtf16(kIndicatorCaption) : m_shown[section - 1].def.caption;
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags GroupingProxy::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const GridRowKind kind = Resolve(index).kind;
  // Group footers stay enabled but cannot be selected, so they do not join a selection of records.
  if (kind == GridRowKind::GroupFooter) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Column 0 is tested before m_shown is read, because the indicator has no column definition.
  if (kind == GridRowKind::Data && index.column() >= 1 && !m_shown[index.column() - 1].def.readOnly)
    f |= Qt::ItemIsEditable;
  return f;
}

}  // namespace plat::ui

#include "moc_GroupingProxy.cpp"
