#include "platform/grid/GroupingProxy.h"

#include <QCollatorSortKey>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <numeric>

#include "platform/grid/CellText.h"
#include "platform/grid/IndicatorText.h"

namespace plat::ui {

namespace {

constexpr QChar kPathSeparator(0x1F);

// A value as a number for ordering: numbers by value, dates and times by their time.
bool OrderNumber(const QVariant& v, double& out) {
  if (IsNumericValue(v)) {
    out = v.toDouble();
    return true;
  }
  switch (v.typeId()) {
    case QMetaType::QDate:
      out = static_cast<double>(v.toDate().toJulianDay());
      return true;
    case QMetaType::QDateTime:
      out = static_cast<double>(v.toDateTime().toMSecsSinceEpoch());
      return true;
    case QMetaType::Bool:
      out = v.toBool() ? 1 : 0;
      return true;
    default:
      return false;
  }
}

}  // namespace

GroupingProxy::GroupingProxy(QObject* parent)
    : QAbstractItemModel(parent), m_collator(QLocale(QLocale::Chinese, QLocale::China)) {}

GroupingProxy::~GroupingProxy() = default;

void GroupingProxy::SetSourceModel(QAbstractItemModel* source) {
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
  Rebuild();
}

void GroupingProxy::SetValueReader(ValueReader reader) { m_reader = std::move(reader); }

void GroupingProxy::SetLayout(QVector<BoundColumn> shown, QVector<BoundColumn> groups,
                              QVector<SummaryItem> footer, QVector<SummaryItem> groupSummaries) {
  m_shown = std::move(shown);
  m_groupCols = std::move(groups);
  m_footerItems = std::move(footer);
  m_groupItems = std::move(groupSummaries);
  if (m_sortColumn > m_shown.size()) m_sortColumn = -1;
  Rebuild();
}

QVariant GroupingProxy::Value(int sourceRow, int sourceColumn) const {
  if (sourceColumn < 0) return {};
  if (m_reader) return m_reader(sourceRow, sourceColumn);
  return m_source->data(m_source->index(sourceRow, sourceColumn), Qt::EditRole);
}

// Dense ranks of the column's values in ascending order (NULL first), equal
// values sharing a rank. Numbers and dates go by value, everything else by
// its text under the Chinese collation.
QVector<int> GroupingProxy::Ranks(const BoundColumn& column, QVector<QVariant>* representatives) const {
  const int n = m_source->rowCount();
  QVector<QVariant> values(n);
  bool numeric = true;
  for (int r = 0; r < n; ++r) {
    values[r] = Value(r, column.source);
    double d;
    if (numeric && values[r].isValid() && !values[r].isNull() && !OrderNumber(values[r], d)) numeric = false;
  }
  QVector<int> ranks(n, 0);
  QVector<QVariant> reps{QVariant()};
  if (numeric) {
    QHash<double, int> distinct;
    for (int r = 0; r < n; ++r) {
      double d;
      if (!values[r].isValid() || values[r].isNull() || !OrderNumber(values[r], d)) continue;
      auto it = distinct.find(d);
      if (it == distinct.end()) {
        distinct.insert(d, r);
      }
    }
    QVector<double> keys = distinct.keys();
    std::sort(keys.begin(), keys.end());
    QHash<double, int> rankOf;
    rankOf.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
      rankOf.insert(keys[i], i + 1);
      reps << values[distinct.value(keys[i])];
    }
    for (int r = 0; r < n; ++r) {
      double d;
      if (values[r].isValid() && !values[r].isNull() && OrderNumber(values[r], d)) ranks[r] = rankOf.value(d);
    }
  } else {
    QHash<QString, int> distinct;
    for (int r = 0; r < n; ++r) {
      if (!values[r].isValid() || values[r].isNull()) continue;
      const QString text = ValueText(values[r]);
      if (!distinct.contains(text)) distinct.insert(text, r);
    }
    const QStringList texts = distinct.keys();
    std::vector<std::pair<QCollatorSortKey, int>> keyed;
    keyed.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i) keyed.emplace_back(m_collator.sortKey(texts[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      const int c = a.first.compare(b.first);
      return c != 0 ? c < 0 : texts[a.second] < texts[b.second];
    });
    QHash<QString, int> rankOf;
    rankOf.reserve(texts.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
      const QString& text = texts[keyed[i].second];
      rankOf.insert(text, static_cast<int>(i) + 1);
      reps << values[distinct.value(text)];
    }
    for (int r = 0; r < n; ++r)
      if (values[r].isValid() && !values[r].isNull()) ranks[r] = rankOf.value(ValueText(values[r]));
  }
  if (representatives) *representatives = std::move(reps);
  return ranks;
}

void GroupingProxy::BuildOrder() {
  const int n = m_source ? m_source->rowCount() : 0;
  m_order.resize(n);
  std::iota(m_order.begin(), m_order.end(), 0);
  m_groups.clear();
  m_topGroups.clear();
  m_leafOfPosition.clear();
  if (n == 0) {
    m_position.clear();
    return;
  }
  QVector<QVector<int>> groupRanks;
  QVector<QVector<QVariant>> reps;
  for (const BoundColumn& g : m_groupCols) {
    QVector<QVariant> r;
    groupRanks << Ranks(g, &r);
    reps << r;
  }
  QVector<int> sortRanks;
  if (m_sortColumn >= 1) sortRanks = Ranks(m_shown[m_sortColumn - 1], nullptr);
  if (!groupRanks.isEmpty() || !sortRanks.isEmpty()) {
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
      for (const QVector<int>& g : groupRanks)
        if (g[a] != g[b]) return g[a] < g[b];
      if (sortRanks.isEmpty()) return false;
      return descending ? sortRanks[a] > sortRanks[b] : sortRanks[a] < sortRanks[b];
    });
  }
  m_position.resize(n);
  for (int p = 0; p < n; ++p) m_position[m_order[p]] = p;
  if (!groupRanks.isEmpty()) {
    m_leafOfPosition.resize(n);
    BuildGroups(-1, 0, 0, n, groupRanks, reps);
  }
}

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
    const int id = m_groups.size();
    Group g;
    g.parent = parent;
    g.level = level;
    g.rowInParent = made++;
    g.first = p;
    g.count = q - p;
    const QString text = ColumnDisplayText(column.def, representatives[level][rank]);
    g.title = column.def.caption + QStringLiteral(" : ") + text;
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

int GroupingProxy::ProxyColumnOfField(const QString& field) const {
  for (int i = 0; i < m_shown.size(); ++i)
    if (m_shown[i].def.field.compare(field, Qt::CaseInsensitive) == 0) return i + 1;
  return -1;
}

QVector<QString> GroupingProxy::SummaryTexts(const QVector<SummaryItem>& items, int first, int count,
                                             bool groupRow, bool footerItems) const {
  QVector<QString> texts(columnCount());
  for (const SummaryItem& item : items) {
    if (!footerItems && item.inGroupRow != groupRow) continue;
    const int col = ProxyColumnOfField(item.field);
    if (col < 0) continue;
    const BoundColumn& bound = m_shown[col - 1];
    SummaryAccumulator acc;
    if (!IsLabelFormat(item.format) || item.format.isEmpty())
      for (int p = first; p < first + count; ++p) acc.Add(Value(m_order[p], bound.source));
    const QString text = SummaryText(item, bound.def, acc);
    texts[col] = texts[col].isEmpty() ? text : texts[col] + QLatin1Char(' ') + text;
  }
  return texts;
}

void GroupingProxy::ComputeSummaries() {
  m_footerTexts = SummaryTexts(m_footerItems, 0, m_order.size(), false, true);
  for (Group& g : m_groups) {
    g.rowTexts = SummaryTexts(m_groupItems, g.first, g.count, true, false);
    g.footerTexts = SummaryTexts(m_groupItems, g.first, g.count, false, false);
  }
}

bool GroupingProxy::HasGroupFooter() const {
  return std::any_of(m_groupItems.begin(), m_groupItems.end(),
                     [](const SummaryItem& i) { return !i.inGroupRow; });
}

void GroupingProxy::BindColumns() {
  QHash<QString, int> fields;
  const int n = m_source ? m_source->columnCount() : 0;
  for (int c = 0; c < n; ++c)
    fields.insert(m_source->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toLower(), c);
  for (BoundColumn& b : m_shown) b.source = fields.value(b.def.field.toLower(), -1);
  for (BoundColumn& b : m_groupCols) b.source = fields.value(b.def.field.toLower(), -1);
}

void GroupingProxy::Rebuild() {
  beginResetModel();
  BindColumns();
  BuildOrder();
  ComputeSummaries();
  endResetModel();
}

void GroupingProxy::sort(int column, Qt::SortOrder order) {
  const int c = column >= 1 && column <= m_shown.size() ? column : -1;
  if (c == m_sortColumn && (c < 0 || order == m_sortOrder)) return;
  m_sortColumn = c;
  m_sortOrder = order;
  Rebuild();
}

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
  for (int r = topLeft.row(); r <= bottomRight.row() && r < m_position.size(); ++r)
    emit dataChanged(IndexOfRecord(r, 0), IndexOfRecord(r, columnCount() - 1));
  emit summariesChanged();
}

// ---- expand state ------------------------------------------------------------

bool GroupingProxy::IsExpanded(const QModelIndex& groupRow) const {
  const Item it = Resolve(groupRow);
  return it.kind == GridRowKind::Group && m_expanded.contains(m_groups[it.group].path);
}

void GroupingProxy::SetExpanded(const QModelIndex& groupRow, bool expanded) {
  const Item it = Resolve(groupRow);
  if (it.kind != GridRowKind::Group) return;
  if (expanded)
    m_expanded.insert(m_groups[it.group].path);
  else
    m_expanded.remove(m_groups[it.group].path);
}

void GroupingProxy::SetAllExpanded(bool expanded) {
  if (!expanded) {
    m_expanded.clear();
    return;
  }
  for (const Group& g : m_groups) m_expanded.insert(g.path);
}

QModelIndexList GroupingProxy::ExpandedGroupRows() const {
  QModelIndexList rows;
  for (int id = 0; id < m_groups.size(); ++id)
    if (m_expanded.contains(m_groups[id].path))
      rows << createIndex(m_groups[id].rowInParent, 0, quintptr(m_groups[id].parent + 1));
  return rows;
}

// ---- row facts -----------------------------------------------------------------

GroupingProxy::Item GroupingProxy::Resolve(const QModelIndex& index) const {
  Item it;
  if (!index.isValid() || index.model() != this) {
    it.kind = GridRowKind::GroupFooter;
    return it;
  }
  const int pid = static_cast<int>(index.internalId()) - 1;
  const int row = index.row();
  if (pid < 0) {
    if (GroupLevels() > 0) {
      it.kind = GridRowKind::Group;
      it.group = m_topGroups[row];
    } else {
      it.position = row;
    }
    return it;
  }
  const Group& g = m_groups[pid];
  it.group = pid;
  if (g.level == GroupLevels() - 1) {
    if (row < g.count)
      it.position = g.first + row;
    else
      it.kind = GridRowKind::GroupFooter;
  } else if (row < g.children.size()) {
    it.kind = GridRowKind::Group;
    it.group = g.children[row];
  } else {
    it.kind = GridRowKind::GroupFooter;
  }
  return it;
}

GridRowKind GroupingProxy::Kind(const QModelIndex& index) const { return Resolve(index).kind; }

int GroupingProxy::RecordIndex(const QModelIndex& index) const {
  const Item it = Resolve(index);
  return it.kind == GridRowKind::Data ? m_order[it.position] : -1;
}

QModelIndex GroupingProxy::IndexOfRecord(int sourceRow, int column) const {
  if (sourceRow < 0 || sourceRow >= m_position.size()) return {};
  const int pos = m_position[sourceRow];
  if (GroupLevels() == 0) return createIndex(pos, column, quintptr(0));
  const int leaf = m_leafOfPosition[pos];
  return createIndex(pos - m_groups[leaf].first, column, quintptr(leaf + 1));
}

QString GroupingProxy::FooterText(int proxyColumn) const { return m_footerTexts.value(proxyColumn); }

int GroupingProxy::ChildCount(int group) const {
  const Group& g = m_groups[group];
  const int rows = g.level == GroupLevels() - 1 ? g.count : g.children.size();
  return rows + (HasGroupFooter() ? 1 : 0);
}

// ---- QAbstractItemModel ---------------------------------------------------------

QModelIndex GroupingProxy::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent)) return {};
  if (!parent.isValid()) return createIndex(row, column, quintptr(0));
  const Item p = Resolve(parent);
  return createIndex(row, column, quintptr(p.group + 1));
}

QModelIndex GroupingProxy::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const int pid = static_cast<int>(child.internalId()) - 1;
  if (pid < 0) return {};
  const Group& g = m_groups[pid];
  return createIndex(g.rowInParent, 0, quintptr(g.parent + 1));
}

int GroupingProxy::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return GroupLevels() > 0 ? m_topGroups.size() : m_order.size();
  if (parent.column() != 0) return 0;
  const Item it = Resolve(parent);
  return it.kind == GridRowKind::Group ? ChildCount(it.group) : 0;
}

int GroupingProxy::columnCount(const QModelIndex&) const { return m_shown.size() + 1; }

bool GroupingProxy::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return rowCount() > 0;
  return parent.column() == 0 && Resolve(parent).kind == GridRowKind::Group;
}

QVariant GroupingProxy::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Item it = Resolve(index);
  const int col = index.column();
  switch (role) {
    case RowKindRole:
      return static_cast<int>(it.kind);
    case RecordIndexRole:
      return it.kind == GridRowKind::Data ? m_order[it.position] : -1;
    case LevelRole:
      return it.group < 0 ? 0 : m_groups[it.group].level;
    case GroupTitleRole:
      return it.kind == GridRowKind::Group ? m_groups[it.group].title : QString();
    default:
      break;
  }
  if (it.kind == GridRowKind::Data) {
    if (col == 0) {
      if (role != Qt::DisplayRole) return {};
      const int number = it.group < 0 ? it.position + 1 : it.position - m_groups[it.group].first + 1;
      return DataIndicatorText(number);
    }
    const BoundColumn& bound = m_shown[col - 1];
    if (role == Qt::DisplayRole)
      return ColumnDisplayText(bound.def, Value(m_order[it.position], bound.source));
    if (role == Qt::EditRole || role == ValueRole) return Value(m_order[it.position], bound.source);
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  const Group& g = m_groups[it.group];
  if (it.kind == GridRowKind::Group) {
    if (col == 0) return GroupIndicatorText(GroupLevels(), g.level, it.group, g.parent < 0 ? 0 : g.parent);
    return g.rowTexts.value(col);
  }
  return col == 0 ? QString() : g.footerTexts.value(col);
}

bool GroupingProxy::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || index.column() < 1 || !m_source) return false;
  const Item it = Resolve(index);
  if (it.kind != GridRowKind::Data) return false;
  const BoundColumn& bound = m_shown[index.column() - 1];
  if (bound.source < 0) return false;
  return m_source->setData(m_source->index(m_order[it.position], bound.source), value, Qt::EditRole);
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
  if (kind == GridRowKind::GroupFooter) return Qt::ItemIsEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (kind == GridRowKind::Data && index.column() >= 1 && !m_shown[index.column() - 1].def.readOnly)
    f |= Qt::ItemIsEditable;
  return f;
}

}  // namespace plat::ui
