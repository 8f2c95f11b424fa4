#pragma once
// The grid's own model over a flat table model: the rows the view shows, in
// order, as one flat list: group rows (one level per grouping column, outer
// first), the data rows of expanded groups and group-footer rows, sorted
// inside itself. Column 0 is the row indicator; columns 1..n are the shown
// grid columns. Group rows are collapsed until expanded; expanding or
// collapsing one inserts or removes the rows under it. The expanded state is
// kept by group path (the display texts of the group values, outer first), so
// it survives a re-sort and a reload. Summaries are computed when the rows
// are (re)built or the data changes, never while painting. Being flat, the
// model costs the views nothing per row until a row is painted.
#include <QAbstractTableModel>
#include <QCollator>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <functional>
#include <vector>

#include "platform/grid/GridTypes.h"
#include "platform/grid/SummaryAccumulator.h"
#include "platform/grid/ValueRanks.h"

namespace plat::ui {

class GroupingProxy : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Role {
    ValueRole = Qt::UserRole + 100,  // typed value of a data cell
    RowKindRole,                     // GridRowKind as int
    RecordIndexRole,                 // source row of a data row, -1 otherwise
    LevelRole,                       // group level of a group or footer row
    GroupTitleRole,                  // "caption : value" of a group row
  };

  // A grid column bound, at every rebuild, to the source column whose
  // horizontal header (the field name) matches its field without case.
  struct BoundColumn {
    GridColumn def;
    int gridIndex = -1;  // index in the grid's column list
    int source = -1;     // set by the rebuild; -1 when the source lacks the field
  };
  using ValueReader = std::function<QVariant(int sourceRow, int sourceColumn)>;
  // What one row stands for.
  struct RowRef {
    GridRowKind kind = GridRowKind::Data;
    int group = -1;     // a group row's own id, or the group of a data or footer row (-1 ungrouped)
    int position = -1;  // data rows: position in the display order
  };

  explicit GroupingProxy(QObject* parent = nullptr);
  ~GroupingProxy() override;

  // Without rebuildNow the model stays empty until the next rebuild (a grid
  // being set up rebuilds once, at the end).
  void SetSourceModel(QAbstractItemModel* source, bool rebuildNow = true);
  QAbstractItemModel* SourceModel() const { return m_source; }
  // Fast access to typed values; by default the source's EditRole.
  void SetValueReader(ValueReader reader);

  // Shown columns (proxy columns 1..n), grouping columns (outer first) and
  // summaries; takes effect with the rebuild it starts.
  void SetLayout(QVector<BoundColumn> shown, QVector<BoundColumn> groups, QVector<SummaryItem> footer,
                 QVector<SummaryItem> groupSummaries);
  // Rebuilds rows, groups and summaries from the source (one model reset).
  void Rebuild();

  // Proxy column 1..n; column -1 (or 0) clears the sorting.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int SortColumn() const { return m_sortColumn; }
  Qt::SortOrder SortOrder() const { return m_sortOrder; }

  // ---- expand state -------------------------------------------------------
  bool IsExpanded(const QModelIndex& groupRow) const;
  // Inserts or removes the rows under the group row.
  void SetExpanded(const QModelIndex& groupRow, bool expanded);
  void SetAllExpanded(bool expanded);  // one reset

  // ---- row facts ----------------------------------------------------------
  GridRowKind Kind(const QModelIndex& index) const;
  int RecordIndex(const QModelIndex& index) const;  // source row, -1 for group and footer rows
  // The row showing a record; invalid while a group around it is collapsed.
  QModelIndex IndexOfRecord(int sourceRow, int column = 0) const;
  RowRef Row(int row) const;
  // Every row as shown with all groups expanded (for exports).
  QVector<RowRef> RowsAllExpanded() const;
  QString CellText(const RowRef& row, int column) const;
  QVariant CellValue(const RowRef& row, int column) const;  // data rows: the typed value
  int Level(const RowRef& row) const;
  QString GroupTitle(const RowRef& row) const;
  bool HasGroupFooter() const;
  int GroupLevels() const { return m_groupCols.size(); }
  int GroupCount() const { return m_groups.size(); }
  const QVector<BoundColumn>& ShownColumns() const { return m_shown; }
  const BoundColumn& ShownColumn(int proxyColumn) const { return m_shown[proxyColumn - 1]; }
  int ProxyColumnOfField(const QString& field) const;  // -1 when not shown
  QString FooterText(int proxyColumn) const;
  bool HasFooter() const { return !m_footerItems.isEmpty(); }
  // While `text` is not empty every figure of the footers and groups reads
  // `text` (the rows are still loading); empty: the figures again.
  void SetSummariesHeld(const QString& text);
  // Other footer summaries over the same rows: recomputed without a reset.
  void SetFooterItems(QVector<SummaryItem> footer);
  QString SummariesHeld() const { return m_heldText; }
  // One footer cell: its text and, for a figure (a sum, a count, an average, a
  // numeric extreme), the number behind it; invalid for a label or a text.
  struct SummaryCell {
    QString text;
    QVariant value;
  };
  // The footer over the data rows at the given display positions (the rows an
  // export writes), one cell per proxy column (index 0 empty).
  QVector<SummaryCell> FooterCells(const QVector<int>& positions) const;
  // The summaries of a group row or a group footer row, with their numbers.
  QVector<SummaryCell> GroupCells(const RowRef& row) const;
  // Whether a summary leaves out one of the data rows at these positions.
  bool LeavesOut(const QVector<int>& positions) const;
  // Summaries take only the rows whose `field` holds `value` (a list's valid
  // bills, as the statistics take them); an empty field takes every row.
  // Takes effect with the next rebuild.
  void SetSummaryCondition(const QString& field, const QVariant& value);

  // ---- QAbstractItemModel ---------------------------------------------------
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // Summaries were recomputed without a reset (a value changed).
  void summariesChanged();

 private:
  struct Group {
    int parent = -1;  // group id, -1 top level
    int level = 0;
    int rowInParent = 0;
    int first = 0;  // range in m_order
    int count = 0;
    QString path;  // group texts joined, outer first
    QString title;
    QVector<int> children;         // child group ids (outer levels only)
    QVector<QString> rowTexts;     // per proxy column, summaries shown in the group row
    QVector<QString> footerTexts;  // per proxy column, summaries of the group footer
  };
  RowRef Resolve(const QModelIndex& index) const;
  bool GroupExpanded(int group) const { return m_expanded.contains(m_groups[group].path); }
  void AppendGroup(int group, bool all, QVector<RowRef>& out) const;
  void AppendChildren(int group, bool all, QVector<RowRef>& out) const;
  void ClearRows();
  void BuildRows();
  void IndexGroupRows();
  QVariant Value(int sourceRow, int sourceColumn) const;
  ValueRanks Ranks(const BoundColumn& column) const;
  void BuildOrder();
  int BuildGroups(int parent, int level, int first, int count, const QVector<QVector<int>>& groupRanks,
                  const QVector<QVector<QVariant>>& representatives);
  void ComputeSummaries();
  // `closes`: the group whose footer the summaries fill (its label names it
  // when groups lie inside groups).
  QVector<QString> SummaryTexts(const QVector<SummaryItem>& items, int first, int count, bool groupRow,
                                bool footerItems, const Group* closes = nullptr) const;
  QVector<SummaryCell> SummaryCells(const QVector<SummaryItem>& items, const QVector<int>& positions,
                                    bool groupRow, bool footerItems, const Group* closes = nullptr) const;
  bool Summed(int position) const;
  void OnSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
  void BindColumns();

  QPointer<QAbstractItemModel> m_source;
  QVector<QMetaObject::Connection> m_sourceConnections;
  ValueReader m_reader;
  QVector<BoundColumn> m_shown;
  QVector<BoundColumn> m_groupCols;
  QVector<SummaryItem> m_footerItems;
  QVector<SummaryItem> m_groupItems;
  int m_sortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
  QCollator m_collator;

  int RecordAt(int position) const { return m_order.empty() ? position : m_order[position]; }
  int PositionOf(int record) const { return m_position.empty() ? record : m_position[record]; }

  int m_count = 0;              // records
  std::vector<int> m_order;     // source rows in display order; empty: their own order
  std::vector<int> m_position;  // source row -> position in the display order
  QVector<Group> m_groups;      // in display order (pre-order), id = index
  QVector<int> m_topGroups;
  std::vector<int> m_leafOfPosition;  // position -> leaf group id (grouped only)
  QVector<RowRef> m_rows;             // grouped: the shown rows
  QVector<int> m_groupRow;            // grouped: group id -> its row, -1 while hidden
  QVector<QString> m_footerTexts;
  QString m_heldText;
  QSet<QString> m_expanded;  // group paths
  QString m_summaryField;
  QVariant m_summaryValue;
  int m_summarySource = -1;  // source column of m_summaryField, -1: every row is summed
};

}  // namespace plat::ui
