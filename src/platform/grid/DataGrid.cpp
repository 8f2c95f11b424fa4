/*
 * Joins two views of one proxy model, a frozen one on the left and a scrolling one beside it, into
 * a single grid with shared selection, vertical position and sort mark. Columns, bands and summary
 * items are kept in lists here, and ApplyLayout() hands them to the proxy, or waits while an
 * update lock is held. SetDataSet() wraps a table in a model and puts it under the proxy, whose
 * reset signals save and restore the view state. Views, headers, footers and delegates hold a
 * pointer to the same m_look, which Restyle() changes in place before repainting them.
 */
#include "platform/grid/DataGrid.h"

#include <QGridLayout>
#include <QScrollBar>
#include <algorithm>

#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableModel.h"
#include "platform/grid/BandHeaderView.h"
#include "platform/grid/CellDelegate.h"
#include "platform/grid/CellHeights.h"
#include "platform/grid/FooterBar.h"
#include "platform/grid/GridPopupMenu.h"
#include "platform/grid/GridSnapshot.h"
#include "platform/grid/GridStyles.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/grid/IndicatorDelegate.h"

namespace plat::ui {

DataGrid::DataGrid(QWidget* parent)
    : QFrame(parent),
      m_proxy(new GroupingProxy(this)),
      m_controller(std::make_unique<DataControllerFacade>(this)) {
  setFrameShape(QFrame::StyledPanel);
  const StyleSlot slotList[] = {
      StyleSlot::Content,    StyleSlot::ContentEven,  StyleSlot::ContentOdd,
      StyleSlot::Header,     StyleSlot::Selection,    StyleSlot::Footer,
      StyleSlot::Group,      StyleSlot::GroupSummary, StyleSlot::GroupFooterSortedSummary,
      StyleSlot::Background, StyleSlot::Preview};
  const QString names[] = {styles::kContent,    styles::kContentEven,  styles::kContentOdd,
                           styles::kHeader,     styles::kSelection,    styles::kFooter,
                           styles::kGroup,      styles::kGroupSummary, styles::kGroupSummary,
                           styles::kBackground, styles::kBackground};
  // The two lists are paired by position, so a slot added to one needs its style name at the same
  // place in the other, and the count here must follow.
  for (int i = 0; i < 11; ++i) m_slots.insert(static_cast<int>(slotList[i]), names[i]);
  m_look.dataFont = GridStyles::Font(GridStyles::Instance().GridDataFontSize());
  m_look.titleFontSize = GridStyles::Instance().GridTitleFontSize();
  // The callback is looked up at each call, so CustomDrawCell may be set, replaced or cleared at
  // any time after construction.
  m_look.customDrawCell = [this](const CellContext& c, CellStyle& s) {
    if (CustomDrawCell) CustomDrawCell(c, s);
  };

  m_main = new GridView(m_proxy, &m_look, this);
  m_main->setObjectName(QStringLiteral("cxGDBTV_M"));
  m_frozen = new GridView(m_proxy, &m_look, this);
  m_frozen->setObjectName(QStringLiteral("cxGDBTV_M_Fixed"));
  m_mainHeader = new BandHeaderView(&m_look, m_main);
  m_frozenHeader = new BandHeaderView(&m_look, m_frozen);
  m_main->SetHeader(m_mainHeader);
  m_frozen->SetHeader(m_frozenHeader);
  auto* cells = new CellDelegate(m_proxy, &m_look, this);
  auto* indicator = new IndicatorDelegate(&m_look, this);
  for (GridView* view : {m_main, m_frozen}) {
    view->setItemDelegate(cells);
    // Column 0 holds the row indicator in both views, which is why data columns are counted from 1
    // in the proxy and the headers.
    view->setItemDelegateForColumn(0, indicator);
    view->setModel(m_proxy);
  }
  // setModel() gives a view a new selection model, so sharing has to come after it. Calling
  // setModel() again on either view would split the selection.
  m_frozen->setSelectionModel(m_main->selectionModel());
  // The frozen view shows no bars of its own: it follows the main view vertically and is made as
  // wide as its columns.
  m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The main view's own horizontal bar is hidden but still holds the position; m_hbar, which spans
  // both views, stands in for it.
  m_main->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_main->SetShowsNoDataText(true);
  for (GridView* view : {m_main, m_frozen}) {
    view->setSortingEnabled(true);
    // Section -1 means that no column is marked as sorted when the grid opens.
    view->header()->setSortIndicator(-1, Qt::AscendingOrder);
  }

  m_mainFooter = new FooterBar(m_proxy, m_mainHeader, &m_look, this);
  m_frozenFooter = new FooterBar(m_proxy, m_frozenHeader, &m_look, this);
  m_hbar = new QScrollBar(Qt::Horizontal, this);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_frozen, 0, 0);
  layout->addWidget(m_main, 0, 1);
  layout->addWidget(m_frozenFooter, 1, 0);
  layout->addWidget(m_mainFooter, 1, 1);
  layout->addWidget(m_hbar, 2, 0, 1, 2);
  layout->setColumnStretch(1, 1);

  // Scrolling: one vertical position for both views; the outer bar drives the main view sideways.
  connect(m_main->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
          &QScrollBar::setValue);
  // The two-way link comes to rest by itself, because a scroll bar signals only when its value
  // really changes.
  connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_main->verticalScrollBar(),
          &QScrollBar::setValue);
  QScrollBar* inner = m_main->horizontalScrollBar();
  // Range and steps of the hidden bar are copied to the outer one, which disappears when all
  // columns fit.
  connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
    m_hbar->setRange(min, max);
    m_hbar->setPageStep(inner->pageStep());
    m_hbar->setSingleStep(inner->singleStep());
    m_hbar->setVisible(max > min);
  });
  connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
  connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
  // The main footer is a separate widget that does not scroll with the view, so it has to be
  // redrawn at each sideways move.
  connect(inner, &QScrollBar::valueChanged, m_mainFooter, qOverload<>(&QWidget::update));
  m_hbar->setVisible(false);

  // Opening or closing a group changes the shown rows.
  connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &DataGrid::OnRowsShownChanged);
  connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &DataGrid::OnRowsShownChanged);
  for (BandHeaderView* header : {m_mainHeader, m_frozenHeader}) {
    connect(header, &BandHeaderView::checkAllClicked, this, &DataGrid::OnCheckAllClicked);
    header->SetCheckAllSource([this] { return CheckAllState(); });
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this, header](int section, Qt::SortOrder order) {
              BandHeaderView* other = header == m_mainHeader ? m_frozenHeader : m_mainHeader;
              // Without the blocker the other header would signal back, and its view would be told
              // to sort a second time.
              const QSignalBlocker block(other);
              other->setSortIndicator(section, order);
              other->viewport()->update();
            });
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
      // Widths set by the grid itself while m_syncing is on are not user choices and are not
      // stored. Section 0 is the indicator and has no column behind it.
      if (m_syncing || logical < 1 || logical > m_proxy->ShownColumns().size()) return;
      // Sections follow the display order, so the width is stored under the column's index in
      // m_columns, not under the section number.
      m_columns[m_proxy->ShownColumn(logical).gridIndex].width = size;
      SyncFrozenWidth();
    });
  }
  // The state has to be read before the reset, because a reset makes the old model indexes
  // invalid.
  connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::SaveViewState);
  connect(m_proxy, &QAbstractItemModel::modelReset, this, &DataGrid::RestoreViewState);
  connect(m_proxy, &GroupingProxy::summariesChanged, this, [this] {
    m_main->viewport()->update();
    m_frozen->viewport()->update();
  });
  connect(m_main->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            // The facade cannot notice a selection change by itself, so its cached list of
            // selected rows is dropped here.
            m_controller->m_selectedValid = false;
            TrackSelectedKeys(selected, deselected);
            UpdateCheckAll();
          });
  connect(m_main->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { OnCurrentChanged(current); });
  connect(&GridStyles::Instance(), &GridStyles::changed, this, &DataGrid::Restyle);
  Restyle();
  ApplyLayout();
}

DataGrid::~DataGrid() {
  // Views go before the models they show; the grid no longer follows the proxy.
  m_proxy->disconnect(this);
  // Deleting the views can still change the selection or current row; by now no handler of this
  // half-destroyed grid may run.
  m_main->selectionModel()->disconnect(this);
  delete m_main;
  delete m_frozen;
  // The table model is a member and goes before the proxy, which is a child object deleted later
  // by the base class. The proxy must let go of it first.
  m_proxy->SetSourceModel(nullptr);
}

// ---- data ---------------------------------------------------------------------------

void DataGrid::SetDataSet(db::MemTable* table) {
  m_table = table;
  auto model = std::make_unique<db::MemTableModel>(table);
  connect(model.get(), &db::MemTableModel::CurrentRowChanged, this, &DataGrid::OnTableCursor);
  // Records that the next reset comes from the data and not from a new layout.
  connect(model.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_sourceReset = true; });
  connect(model.get(), &db::MemTableModel::EditFailed, this, &DataGrid::editFailed);
  model->SetEditable(m_editable);
  model->SetPostOnEdit(m_immediatePost);
  // The reader keeps the plain table pointer, so the table must stay alive until another data set
  // takes its place.
  m_proxy->SetValueReader([table](int row, int column) { return table->Value(row, column); });
  m_sourceReset = true;
  // Under an update lock the rows are built once, when it ends.
  m_proxy->SetSourceModel(model.get(), m_updateLock == 0);
  if (m_updateLock > 0) m_layoutDirty = true;
  // The previous model is destroyed by this assignment, so it comes last, when the proxy already
  // uses the new one.
  m_tableModel = std::move(model);
}

void DataGrid::SetKeyFieldNames(const QString& fields) { m_keyFields = fields; }

// ---- layout -----------------------------------------------------------------------------

void DataGrid::ClearBands() {
  m_bands.clear();
  // Columns refer to bands by index, and those indexes mean nothing once the list is empty.
  for (GridColumn& c : m_columns) c.band = -1;
  ApplyLayout();
}

int DataGrid::AddBand(const GridBand& band) {
  m_bands << band;
  // Each added band or column rebuilds the layout, so a larger setup belongs under an update lock.
  ApplyLayout();
  return m_bands.size() - 1;
}

void DataGrid::ClearColumns() {
  m_columns.clear();
  ApplyLayout();
}

int DataGrid::AddColumn(const GridColumn& column) {
  m_columns << column;
  ApplyLayout();
  return m_columns.size() - 1;
}

// The index is not checked. Changes made through the reference reach the views only with the next
// ApplyLayout(), and adding or clearing columns may leave the reference dangling.
GridColumn& DataGrid::Column(int index) { return m_columns[index]; }

void DataGrid::ClearSummaries() {
  m_footerItems.clear();
  m_groupItems.clear();
  ApplyLayout();
}

void DataGrid::AddFooterSummary(const SummaryItem& item) {
  m_footerItems << item;
  ApplyLayout();
}

void DataGrid::ReplaceFooterSummaries(const QVector<SummaryItem>& items) {
  m_footerItems = items;
  if (m_updateLock > 0) {
    m_layoutDirty = true;
    return;
  }
  // New footer items do not touch the columns, so the full layout is skipped here. Under an update
  // lock they wait for it instead.
  m_proxy->SetFooterItems(m_footerItems);
}

void DataGrid::AddGroupSummary(const SummaryItem& item) {
  m_groupItems << item;
  ApplyLayout();
}

void DataGrid::SetSummaryCondition(const QString& field, const QVariant& value, const QString& note) {
  m_proxy->SetSummaryCondition(field, value);
  // An empty field name switches the condition off, and the note shown as the footers' tooltip
  // goes with it.
  m_summaryNote = field.isEmpty() ? QString() : note;
  for (FooterBar* footer : {m_mainFooter, m_frozenFooter}) footer->setToolTip(m_summaryNote);
  ApplyLayout();
}

void DataGrid::SetCheckBoxSelection(bool dataRows, bool header) {
  m_look.dataRowCheckBoxes = dataRows;
  m_look.headerCheckBox = header;
  ApplyLayout();
}

void DataGrid::SetColumnAutoWidth(bool on) {
  m_autoWidth = on;
  m_mainHeader->setStretchLastSection(on);
}

int DataGrid::SectionWidth(int column) const {
  // A column is shown in one of the two views and hidden in the other, so a section hidden in the
  // main header has its real width in the frozen one.
  const BandHeaderView* header = m_mainHeader->isSectionHidden(column) ? m_frozenHeader : m_mainHeader;
  return header->sectionSize(column);
}

void DataGrid::SetCellAutoHeight(bool on) {
  if (on == m_look.cellAutoHeight) return;
  m_look.cellAutoHeight = on;
  // The measuring object is made on first use and kept when the option is switched off, so its
  // signals are connected only once.
  if (on && !m_heights) {
    m_heights = new CellHeights(
        m_proxy, &m_look, [this](int column) { return SectionWidth(column); }, this);
    // Wrapping depends on the column width, so a resize in either header drops the measured
    // heights.
    for (BandHeaderView* header : {m_mainHeader, m_frozenHeader})
      connect(header, &QHeaderView::sectionResized, m_heights, &CellHeights::Invalidate);
  }
  if (m_heights) m_heights->Invalidate();
  for (GridView* view : {m_main, m_frozen}) {
    if (on) {
      view->SetRowHeightFunction([this](int row) { return m_heights->Height(row); });
    } else {
      view->SetRowHeightFunction({});
    }
  }
}

// ---- editing ----------------------------------------------------------------------------

void DataGrid::SetEditable(bool on) {
  m_editable = on;
  ApplyEditing();
}

void DataGrid::SetImmediatePost(bool on) {
  m_immediatePost = on;
  ApplyEditing();
}

void DataGrid::ApplyEditing() {
  // Before SetDataSet() there is no model yet; it applies the stored flags itself when it makes
  // one.
  if (m_tableModel) {
    m_tableModel->SetEditable(m_editable);
    m_tableModel->SetPostOnEdit(m_immediatePost);
  }
  // The model decides whether a value may be written, the triggers whether an editor opens, so
  // both have to change together.
  const auto triggers = m_editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers;
  for (GridView* view : {m_main, m_frozen}) view->setEditTriggers(triggers);
}

void DataGrid::SetCellNavigation(bool on) {
  for (GridView* view : {m_main, m_frozen}) view->SetCellNavigation(on);
}

void DataGrid::PostEdit() {
  // Open editors are committed first, so that the value being typed is in the record when it is
  // posted.
  for (GridView* view : {m_main, m_frozen}) view->CommitEdit();
  if (!m_table || !m_table->Active()) return;
  // A failed post is reported through editFailed, the same signal the table model's failed edits
  // use, and does not reach the caller as an exception.
  try {
    m_table->Post();
  } catch (const std::exception& e) {
    emit editFailed(QString::fromUtf8(e.what()));
  }
}

// ---- popup menu and hint ------------------------------------------------------------------

GridPopupMenu* DataGrid::PopupMenu() {
  // The menu is made on the first call, and later calls return the same one without connecting the
  // views again.
  if (m_popup) return m_popup;
  m_popup = new GridPopupMenu(this);
  connect(m_popup, &GridPopupMenu::refreshRequested, this, &DataGrid::refreshRequested);
  for (GridView* view : {m_main, m_frozen}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Scroll areas report the position in viewport coordinates, so it is mapped from the viewport
    // and not from the view.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { m_popup->popup(view->viewport()->mapToGlobal(pos)); });
  }
  // A hint set earlier by the caller is kept.
  if (m_hint.isEmpty()) SetHint(QString::fromUtf16(kGridMoreActionsHint));
  return m_popup;
}

void DataGrid::SetHint(const QString& text) {
  m_hint = text;
  for (GridView* view : {m_main, m_frozen}) view->viewport()->setToolTip(text);
}

// Climbs the parent links to the outermost band. If band 3 has parent 1 and band 1 has none, 3
// gives 1; an index out of range gives -1. The links must not form a loop.
int DataGrid::TopBandOf(int band) const {
  while (band >= 0 && band < m_bands.size() && m_bands[band].parent >= 0) band = m_bands[band].parent;
  return band >= 0 && band < m_bands.size() ? band : -1;
}

bool DataGrid::IsFixedColumn(int column) const {
  const int top = TopBandOf(m_columns[column].band);
  return top >= 0 && m_bands[top].fixedLeft;
}

// Sorts the shown columns by four keys: frozen bands first, then the top band, then the child
// band, then the order in which columns were added.
QVector<int> DataGrid::DisplayOrder() const {
  struct Key {
    int fixed, top, child, column;
  };
  QVector<Key> keys;
  for (int c = 0; c < m_columns.size(); ++c) {
    const GridColumn& col = m_columns[c];
    if (!col.visible || col.groupIndex >= 0) continue;
    const int top = TopBandOf(col.band);
    if (top < 0) {
      // Columns without a band come after all banded ones; when there are no bands at all they
      // share rank 1 and keep their order.
      keys << Key{m_bands.isEmpty() ? 1 : 2, 0, 0, c};
      continue;
    }
    // The -1 puts columns that sit directly in the top band before those of its child bands.
    keys << Key{m_bands[top].fixedLeft ? 0 : 1, top, col.band == top ? -1 : col.band, c};
  }
  // Take band 0, frozen band 1 and band 2 inside band 0, with columns 0 to 3 in band 2, band 0,
  // band 1 and no band. The keys order them as 2, 1, 0, 3.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return std::tie(a.fixed, a.top, a.child, a.column) < std::tie(b.fixed, b.top, b.child, b.column);
  });
  QVector<int> order;
  for (const Key& k : keys) order << k.column;
  return order;
}

void DataGrid::ApplyLayout() {
  // Under the lock the request is only noted, so many changes cost one rebuild.
  if (m_updateLock > 0) {
    m_layoutDirty = true;
    return;
  }
  m_layoutDirty = false;
  QVector<GroupingProxy::BoundColumn> shown;
  // The column's own index goes along, which lets a header section be traced back to m_columns.
  for (int c : DisplayOrder()) shown << GroupingProxy::BoundColumn{m_columns[c], c};
  QVector<int> grouped;
  for (int c = 0; c < m_columns.size(); ++c)
    if (m_columns[c].groupIndex >= 0) grouped << c;
  // Group levels follow groupIndex; columns with the same groupIndex keep the order in which they
  // were added.
  std::stable_sort(grouped.begin(), grouped.end(),
                   [this](int a, int b) { return m_columns[a].groupIndex < m_columns[b].groupIndex; });
  QVector<GroupingProxy::BoundColumn> groups;
  for (int c : grouped) groups << GroupingProxy::BoundColumn{m_columns[c], c};
  m_proxy->SetLayout(shown, groups, m_footerItems, m_groupItems);
}

void DataGrid::ApplyBands() {
  int levels = 0;
  // No bands give 0 header rows, top bands alone 1, and one child band is enough for 2.
  for (const GridBand& b : m_bands) levels = qMax(levels, b.parent >= 0 ? 2 : 1);
  QVector<BandHeaderView::BandCell> cells;
  const auto& shown = m_proxy->ShownColumns();
  for (int b = 0; b < m_bands.size(); ++b) {
    const bool top = m_bands[b].parent < 0;
    bool hasChildren = false;
    for (const GridBand& other : m_bands) hasChildren = hasChildren || other.parent == b;
    int first = -1, last = -1;
    for (int i = 0; i < shown.size(); ++i) {
      const int band = shown[i].def.band;
      // A top band also covers the columns of its child bands, while a child band covers only its
      // own.
      if (band == b || (top && TopBandOf(band) == b)) {
        // Positions are section numbers, one above the place in the shown list because of the
        // indicator. With shown columns in bands 1, 0, 2, where 2 lies inside 0, band 0 runs from
        // 2 to 3.
        if (first < 0) first = i + 1;
        last = i + 1;
      }
    }
    // A band with no shown column gets no header cell.
    if (first < 0) continue;
    // The flag is set only for a top band without child bands in a two-row header, where nothing
    // would stand below it.
    cells << BandHeaderView::BandCell{
        m_bands[b].caption, m_bands[b].style, top ? 0 : 1, top && levels == 2 && !hasChildren, first, last};
  }
  m_mainHeader->SetBands(levels, cells);
  m_frozenHeader->SetBands(levels, cells);
}

// Gives the frozen view and its footer exactly the width of the visible sections, so the main view
// starts right beside them and the footer stays aligned.
void DataGrid::SyncFrozenWidth() {
  int width = 0;
  for (int s = 0; s < m_frozenHeader->count(); ++s)
    if (!m_frozenHeader->isSectionHidden(s)) width += m_frozenHeader->sectionSize(s);
  m_frozen->setFixedWidth(width);
  m_frozenFooter->setFixedWidth(width);
  m_mainFooter->update();
}

// ---- look ---------------------------------------------------------------------------------------

void DataGrid::SetNoDataText(const QString& text) {
  m_look.noDataText = text;
  m_main->viewport()->update();
}

void DataGrid::SetFontSize(int points) {
  // This size holds only while the content style names none; otherwise Restyle() replaces it at
  // once.
  m_look.dataFont = GridStyles::Font(points);
  Restyle();
}

void DataGrid::SetStyleSlot(StyleSlot slot, const QString& styleName) {
  m_slots.insert(static_cast<int>(slot), styleName);
  Restyle();
}

// Reads the style slots into m_look before any widget is touched, since painting and measuring
// both take their values from there.
void DataGrid::Restyle() {
  const GridStyles& s = GridStyles::Instance();
  auto style = [&](StyleSlot slot) { return s.Style(m_slots.value(static_cast<int>(slot))); };
  m_look.content = style(StyleSlot::Content);
  m_look.contentEven = style(StyleSlot::ContentEven);
  m_look.contentOdd = style(StyleSlot::ContentOdd);
  m_look.header = style(StyleSlot::Header);
  m_look.selection = style(StyleSlot::Selection);
  m_look.footer = style(StyleSlot::Footer);
  m_look.group = style(StyleSlot::Group);
  m_look.groupSummary = style(StyleSlot::GroupSummary);
  m_look.background = style(StyleSlot::Background);
  m_look.titleFontSize = s.GridTitleFontSize();
  // A positive size in the content style wins; otherwise the font keeps the size it has.
  m_look.dataFont.setPointSize(m_look.content.fontSize > 0 ? m_look.content.fontSize
                                                           : m_look.dataFont.pointSize());
  // The 8 pixels are space around one line of text: a font 15 pixels high gives rows of 23.
  const int rowHeight = QFontMetrics(m_look.dataFont).height() + 8;
  m_look.rowHeight = rowHeight;
  // Cached heights were measured with the old font and row height.
  if (m_heights) m_heights->Invalidate();
  for (GridView* view : {m_main, m_frozen}) {
    QPalette p = view->palette();
    p.setColor(QPalette::Base, m_look.background.color);
    view->setPalette(p);
    view->setFont(m_look.dataFont);
    view->SetRowHeight(rowHeight);
    view->header()->updateGeometry();
    view->viewport()->update();
  }
  for (QWidget* w : {static_cast<QWidget*>(m_mainFooter), static_cast<QWidget*>(m_frozenFooter)}) {
    // The footers' preferred size may depend on the look, so the layout is told to ask for it
    // again before they are redrawn.
    w->updateGeometry();
    w->update();
  }
}

}  // namespace plat::ui

#include "moc_DataGrid.cpp"
