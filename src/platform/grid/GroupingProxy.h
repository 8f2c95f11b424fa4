#pragma once
// The grid's own model over a flat table model: group rows (one level per
// grouping column, outer first), data rows and group-footer rows, sorted
// inside itself. Column 0 is the row indicator; columns 1..n are the shown
// grid columns. Group rows are collapsed until expanded; the expanded state is
// kept by group path (the display texts of the group values, outer first), so
// it survives a re-sort and a reload. Summaries are computed when the rows
// are (re)built or the data changes, never while painting.
#include <QAbstractItemModel>
#include <QCollator>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <functional>

#include "platform/grid/GridTypes.h"
#include "platform/grid/SummaryAccumulator.h"

namespace plat::ui {

class GroupingProxy : public QAbstractItemModel {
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

  explicit GroupingProxy(QObject* parent = nullptr);
  ~GroupingProxy() override;

  void SetSourceModel(QAbstractItemModel* source);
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
  void SetExpanded(const QModelIndex& groupRow, bool expanded);
  void SetAllExpanded(bool expanded);
  QModelIndexList ExpandedGroupRows() const;  // column 0, outer before inner

  // ---- row facts ----------------------------------------------------------
  GridRowKind Kind(const QModelIndex& index) const;
  int RecordIndex(const QModelIndex& index) const;  // source row, -1 for group and footer rows
  QModelIndex IndexOfRecord(int sourceRow, int column = 0) const;
  int GroupLevels() const { return m_groupCols.size(); }
  int GroupCount() const { return m_groups.size(); }
  const QVector<BoundColumn>& ShownColumns() const { return m_shown; }
  const BoundColumn& ShownColumn(int proxyColumn) const { return m_shown[proxyColumn - 1]; }
  int ProxyColumnOfField(const QString& field) const;  // -1 when not shown
  QString FooterText(int proxyColumn) const;
  bool HasFooter() const { return !m_footerItems.isEmpty(); }
  // Every data row in display order (groups expanded), as source rows.
  const QVector<int>& OrderedRecords() const { return m_order; }

  // ---- QAbstractItemModel ---------------------------------------------------
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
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
  // What an index stands for.
  struct Item {
    GridRowKind kind = GridRowKind::Data;
    int group = -1;     // the group row's own id, or the parent group of a data or footer row
    int position = -1;  // data rows: position in m_order
  };

  Item Resolve(const QModelIndex& index) const;
  int ChildCount(int group) const;
  QVariant Value(int sourceRow, int sourceColumn) const;
  QVector<int> Ranks(const BoundColumn& column, QVector<QVariant>* representatives) const;
  void BuildOrder();
  int BuildGroups(int parent, int level, int first, int count, const QVector<QVector<int>>& groupRanks,
                  const QVector<QVector<QVariant>>& representatives);
  void ComputeSummaries();
  QVector<QString> SummaryTexts(const QVector<SummaryItem>& items, int first, int count, bool groupRow,
                                bool footerItems) const;
  bool HasGroupFooter() const;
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

  QVector<int> m_order;     // source rows in display order
  QVector<int> m_position;  // source row -> position in m_order
  QVector<Group> m_groups;  // in display order (pre-order), id = index
  QVector<int> m_topGroups;
  QVector<int> m_leafOfPosition;  // position in m_order -> leaf group id (grouped only)
  QVector<QString> m_footerTexts;
  QSet<QString> m_expanded;  // group paths
};

}  // namespace plat::ui
