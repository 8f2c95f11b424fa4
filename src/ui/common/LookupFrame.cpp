/*
 * Runs a drop-down list from which the operator searches, pages and picks one row for the box that
 * opened it. Open stores the host's table, key, fields and filter; the search and paging handlers
 * then change only the condition, page, mode and action and call StartLookupLoad. The queued
 * LookupLoadThread reads these members when it runs, fills FDM_Pop, updates the paging buttons and
 * fits the columns. A pick goes back through HostBox as text and id, and adding a row goes through
 * the editor registered for the table.
 */
#include "ui/common/LookupFrame.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Globals.h"
#include "core/PagedQuery.h"
#include "core/QueryToMemTable.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/grid/BandHeaderView.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"
#include "platform/grid/GridView.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "ui/common/DisplaySettings.h"

namespace ui {
namespace {

constexpr int kDesignWidth = 300;
constexpr int kDesignHeight = 260;
constexpr int kPanelHeight = 250;  // a host panel that was never sized

QToolButton* MakeLookupButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setAutoRaise(true);
  // A click must not take the keyboard away from the search text, where the arrow keys and Enter
  // work the list.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// The flat blue look of the paging buttons.
void MakeBlue(QToolButton* button) {
  QPalette palette = button->palette();
  // The disabled group is left alone, so a button that cannot be used still looks different from a
  // blue one.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::ButtonText, QColor(0x18, 0x90, 0xFF));
  button->setPalette(palette);
}

}  // namespace

LookupFrame::LookupFrame(QWidget* owner) : QFrame(owner) {
  // The widget is still hidden, so Qt holds the resize event back until it is shown; resizeEvent
  // uses the grid, which does not exist yet at this point.
  resize(kDesignWidth, kDesignHeight);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setPlaceholderText(QStringLiteral("请输入查询内容"));
  Edit1->setToolTip(QStringLiteral("按回车(Enter)选择数据......"));
  QFont searchFont = Edit1->font();
  searchFont.setPixelSize(15);
  Edit1->setFont(searchFont);
  SpBtSearch = MakeLookupButton(this, "SpBtSearch", QStringLiteral("查询"));
  // Kept hidden because each change of the text already starts a search.
  SpBtSearch->hide();
  SpBtClear = MakeLookupButton(this, "SpBtClear", QStringLiteral("清空数据"));
  SpBtClear->setToolTip(QStringLiteral("清空已选数据"));

  cxGrid1 = new plat::ui::DataGrid(this);
  cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
  cxGrid1->MainView()->setObjectName(QStringLiteral("cxGDBTV_Q"));
  cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));
  for (plat::ui::GridView* view : {cxGrid1->MainView(), cxGrid1->FrozenView()}) {
    // The filter turns Enter in either view into a pick; double clicks come through the signal
    // below. With the edit triggers off, neither opens a cell editor.
    view->installEventFilter(this);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { ApplyLookupSelection(); });
  }
  cxGrid1->SetColumnAutoWidth(true);
  // Attached once for the life of the frame; each load refills this same table.
  cxGrid1->SetDataSet(&FDM_Pop);
  plat::ui::ApplyGridStyles(*cxGrid1);
  cxGrid1->SetNoDataText(core::NoDataText);

  AID_PopData = new plat::ui::ActivityIndicator(this);
  AID_PopData->setObjectName(QStringLiteral("AID_PopData"));
  AID_PopData->SetColor(QColor(0x18, 0x90, 0xFF));
  AID_PopData->SetAnimate(false);
  AID_PopData->hide();

  GridPanel1 = new QWidget(this);
  GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
  LB_Total = new QLabel(QStringLiteral("第0/0[0]页"), GridPanel1);
  LB_Total->setObjectName(QStringLiteral("LB_Total"));
  QFont small = LB_Total->font();
  small.setPixelSize(10);
  LB_Total->setFont(small);
  SpBtFirst = MakeLookupButton(GridPanel1, "SpBtFirst", QStringLiteral("首页"));
  SpBtPrior = MakeLookupButton(GridPanel1, "SpBtPrior", QStringLiteral("上一页"));
  SpBtNext = MakeLookupButton(GridPanel1, "SpBtNext", QStringLiteral("下一页"));
  SpBtLast = MakeLookupButton(GridPanel1, "SpBtLast", QStringLiteral("尾页"));
  SpBtAll = MakeLookupButton(GridPanel1, "SpBtAll", QStringLiteral("全部"));
  auto* paging = new QHBoxLayout(GridPanel1);
  paging->setContentsMargins(0, 0, 0, 0);
  paging->setSpacing(0);
  paging->addWidget(LB_Total, 1);
  for (QToolButton* button : {SpBtFirst, SpBtPrior, SpBtNext, SpBtLast, SpBtAll}) {
    MakeBlue(button);
    paging->addWidget(button, 1);
  }

  SpBtAdd = MakeLookupButton(this, "SpBtAdd", QStringLiteral("新增"));
  SpBtClose = MakeLookupButton(this, "SpBtClose", QStringLiteral("退出"));

  auto* top = new QHBoxLayout;
  top->addWidget(Edit1, 1);
  top->addWidget(SpBtSearch);
  top->addWidget(SpBtClear);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(SpBtAdd);
  bottom->addStretch(1);
  bottom->addWidget(SpBtClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addLayout(top);
  layout->addWidget(cxGrid1, 1);
  layout->addWidget(GridPanel1);
  layout->addLayout(bottom);

  Edit1->installEventFilter(this);
  connect(Edit1, &QLineEdit::textChanged, this, &LookupFrame::SpBtSearchClick);
  connect(SpBtSearch, &QToolButton::clicked, this, &LookupFrame::SpBtSearchClick);
  connect(SpBtClear, &QToolButton::clicked, this, &LookupFrame::SpBtClearClick);
  connect(SpBtFirst, &QToolButton::clicked, this, &LookupFrame::SpBtFirstClick);
  connect(SpBtPrior, &QToolButton::clicked, this, &LookupFrame::SpBtPriorClick);
  connect(SpBtNext, &QToolButton::clicked, this, &LookupFrame::SpBtNextClick);
  connect(SpBtLast, &QToolButton::clicked, this, &LookupFrame::SpBtLastClick);
  connect(SpBtAll, &QToolButton::clicked, this, &LookupFrame::SpBtAllClick);
  connect(SpBtAdd, &QToolButton::clicked, this, &LookupFrame::SpBtAddClick);
  connect(SpBtClose, &QToolButton::clicked, this, &LookupFrame::SpBtCloseClick);
}

LookupFrame::~LookupFrame() {
  // The grid goes before the table it shows.
  delete cxGrid1;
}

// ---- opening --------------------------------------------------------------------------

void LookupFrame::Open(QWidget* hostPanel, plat::ui::PopupEdit* hostBox, const QString& table,
                       const QString& keyField, const QString& fieldList, const QString& filter) {
  if (m_keepRowsOnNextOpen) {
    // The drop-down comes back after "新增": the rows, with the added one, stay.
    m_keepRowsOnNextOpen = false;
    return;
  }
  // Clearing the text emits textChanged, which calls SpBtSearchClick. While this flag is set that
  // handler returns at once, so no search runs with the previous host's settings.
  Opening = true;
  Edit1->clear();
  FDM_Pop.Close();
  HostPanel = hostPanel;
  HostBox = hostBox;
  TableName = table;
  KeyFieldName = keyField;
  FieldList = fieldList;
  HostFilter = filter;
  // The box's tag carries the id of its present choice, with 0 for none, as SpBtClearClick writes
  // it.
  SelectedId = hostBox != nullptr ? hostBox->Tag() : 0;
  // An always-true start lets LookupCondition append each further part with " and ".
  SearchCondition = QStringLiteral(" 1=1");
  cxGrid1->SetNoDataText(core::NoDataText);  // a host may say more after opening
  SpBtClear->show();
  SpBtAdd->setVisible(HostAllowsAdd() && LookupEditors::Find(TableName) != nullptr);
  // Runs after the host's values are stored and before the width is asked for. Page, mode and
  // action are set further down, so values given to them here would be overwritten.
  PrepareOpen();
  if (hostPanel != nullptr) {
    int width = PanelWidth();
    // The panel is never narrower than PanelWidth: if that is 300, a box 400 wide gives 400 and a
    // box 200 wide gives 300.
    if (hostBox != nullptr && hostBox->width() >= width) width = hostBox->width();
    // Qt sets WA_Resized once a widget has been given an explicit size. A panel without one gets
    // the default height, and the resize below sets the attribute, so later openings keep that
    // height.
    const int height = hostPanel->testAttribute(Qt::WA_Resized) ? hostPanel->height() : kPanelHeight;
    hostPanel->resize(width, height);
  }
  CurrentPage = 1;
  QueryMode = 1;
  PagingAction = kPagingFirst;
  StartLookupLoad();
  Opening = false;
  // Still in time for the load, which is only queued and starts after control has returned to the
  // event loop.
  cxGrid1->SetKeyFieldNames(KeyFieldName);
}

// ---- loading --------------------------------------------------------------------------

void LookupFrame::StartLookupLoad() {
  // Requests made before the queued call runs are merged into one load. It reads the members when
  // it starts, so the settings made last win.
  if (m_loadQueued) return;
  m_loadQueued = true;
  QMetaObject::invokeMethod(this, &LookupFrame::LookupLoadThread, Qt::QueuedConnection);
}

// The steps of one load, run on the GUI thread where the statements run.
void LookupFrame::LookupLoadThread() {
  // Reset before the work starts, so that a request made during the load queues another one
  // instead of being dropped.
  m_loadQueued = false;
  SetLookupBusy(true);
  try {
    // If the query throws, UpdateLookupPaging is skipped and the buttons and label keep their
    // former state.
    RunLookupQuery();
    UpdateLookupPaging();
  } catch (...) {
    // The busy state is cleared whatever happened.
  }
  SetLookupBusy(false);
  // Follows the end of the grid's update because the widths are judged from the rows just loaded.
  FitLookupColumns();
  // Emitted after a failed load as well, so a receiver must not take it as a sign of success.
  emit LookupLoaded();
}

void LookupFrame::FitLookupColumns() {
  plat::ui::GridView* view = cxGrid1->MainView();
  const QAbstractItemModel* model = view->model();
  QHeaderView* header = cxGrid1->MainHeader();
  const int room = view->viewport()->width();
  // Before the frame has been laid out there may be no width to share.
  if (model == nullptr || room <= 0) return;
  // What each shown column needs for its caption and the texts of the rows
  // loaded (the first rows of a long list are enough to judge).
  const int rows = std::min(model->rowCount(), 200);
  const QFontMetrics text(view->font());
  const QFontMetrics caption(header->font());
  QVector<int> sections;
  QVector<int> needs;
  int total = 0;
  // Section 0 is skipped: its width is neither measured nor changed.
  for (int section = 1; section < header->count(); ++section) {
    if (header->isSectionHidden(section)) continue;
    // The added pixels leave space around the text and keep every need above zero, so the division
    // by total further down cannot fail.
    int need = caption.horizontalAdvance(model->headerData(section, Qt::Horizontal).toString()) + 16;
    for (int row = 0; row < rows; ++row) {
      need = std::max(need, text.horizontalAdvance(model->index(row, section).data().toString()) + 12);
    }
    sections << section;
    needs << need;
    total += need;
  }
  if (sections.isEmpty()) return;
  // The drop-down's width is shared out in proportion to the needs: spare room
  // widens every column, too little narrows them alike.
  int given = 0;
  for (int i = 0; i < sections.size(); ++i) {
    // With needs of 60 and 140 and room for 300, the first column gets 60 * 300 / 200 = 90 and the
    // last one the remaining 210. Giving the last column the rest absorbs what integer division
    // cuts off: three equal needs in 200 become 66, 66 and 68.
    const int width = i + 1 < sections.size() ? needs[i] * room / total : room - given;
    header->resizeSection(sections[i], std::max(width, 24));
    given += width;
  }
}

// Calls must come in pairs, true and then false, because BeginUpdate and EndUpdate have to
// balance. LookupLoadThread ensures this by catching whatever the query throws.
void LookupFrame::SetLookupBusy(bool busy) {
  if (busy) {
    cxGrid1->BeginUpdate();
  } else {
    // The update ends first, so that the row count, focus and selection below refer to the new
    // rows.
    cxGrid1->EndUpdate();
    if (cxGrid1->DataController().GetRowCount() > 0) {
      // The first row is the current one, in the table and in the grid.
      FDM_Pop.First();
      plat::ui::DataControllerFacade& controller = cxGrid1->DataController();
      controller.SetFocusedRowIndex(0);
      controller.SelectRow(0, false);
      cxGrid1->MainView()->scrollToTop();
    }
  }
  AID_PopData->setVisible(busy);
  AID_PopData->SetAnimate(busy);
  // Lifted above the grid, which would otherwise be able to cover it.
  if (busy) AID_PopData->raise();
  // Read-only instead of disabled, since a disabled field would lose the keyboard focus between
  // two searches.
  Edit1->setReadOnly(busy);
}

QString LookupFrame::LookupCondition(const QString& searchCondition, bool addUseFlag,
                                     const QString& hostFilter) {
  // A search condition " 1=1", the use flag and a host filter "a.kind=2" give " 1=1 and
  // a.useflag=0 and a.kind=2". The filter is appended without brackets, so a host that uses "or"
  // in it must bring its own.
  QString condition = searchCondition;
  if (addUseFlag) condition += QStringLiteral(" and a.useflag=0");
  if (!hostFilter.isEmpty()) condition += QStringLiteral(" and ") + hostFilter;
  return condition;
}

void LookupFrame::RunLookupQuery() {
  // Zeroed first, so a query that throws does not leave the counts of an earlier search behind.
  TotalRows = 0;
  PageCount = 0;
  const QString condition = LookupCondition(SearchCondition, !OffersInactiveRows(), HostFilter);
  // Mode 1 loads the single page CurrentPage, mode 0 every matching row. The alias a added to the
  // table name is the one that the a.useflag condition refers to.
  const core::QueryCounts counts =
      core::OpenPagedQuery(&FDM_Pop, QueryMode == 1 ? 1 : 0, TableName + QStringLiteral(" a"), FieldList,
                           KeyFieldName + QStringLiteral(" asc"), KeyFieldName, CurrentPage, condition);
  TotalRows = counts.rowCount;
  PageCount = counts.pageCount;
}

void LookupFrame::UpdateLookupPaging() {
  cxGrid1->ClearSorting();
  // m_paging lives on between loads, so NextLookupPaging starts from the previous button state.
  // The page is read back afterwards because that function may change it.
  m_paging.currentPage = CurrentPage;
  m_paging = NextLookupPaging(m_paging, PageCount, TotalRows, PagingAction);
  CurrentPage = m_paging.currentPage;
  SpBtFirst->setEnabled(m_paging.first);
  SpBtPrior->setEnabled(m_paging.prior);
  SpBtNext->setEnabled(m_paging.next);
  SpBtLast->setEnabled(m_paging.last);
  SpBtAll->setEnabled(m_paging.all);
  LB_Total->setEnabled(m_paging.labelEnabled);
  LB_Total->setText(m_paging.label);
}

// ---- search and paging ------------------------------------------------------------------

void LookupFrame::SpBtSearchClick() {
  if (Opening) return;
  const QString t = core::QuoteSqlText(Edit1->text());
  // SearchConditionFor receives the text as QuoteSqlText returned it and is not asked about an
  // empty one, which means all rows.
  SearchCondition = t.isEmpty() ? QStringLiteral(" 1=1") : SearchConditionFor(t);
  // A new condition makes the old page number meaningless, so each search starts at page 1.
  CurrentPage = 1;
  QueryMode = 1;
  PagingAction = kPagingFirst;
  StartLookupLoad();
}

void LookupFrame::SpBtFirstClick() {
  CurrentPage = 1;
  QueryMode = 1;
  PagingAction = kPagingFirst;
  StartLookupLoad();
}

void LookupFrame::SpBtPriorClick() {
  QueryMode = 1;
  // No lower limit is checked here; the step relies on UpdateLookupPaging having disabled the
  // button where no page comes before.
  CurrentPage -= 1;
  PagingAction = kPagingPrior;
  StartLookupLoad();
}

void LookupFrame::SpBtNextClick() {
  QueryMode = 1;
  CurrentPage += 1;
  PagingAction = kPagingNext;
  StartLookupLoad();
}

void LookupFrame::SpBtLastClick() {
  QueryMode = 1;
  // Uses the page count of the last query, so the condition must not have changed since then.
  CurrentPage = PageCount;
  PagingAction = kPagingLast;
  StartLookupLoad();
}

void LookupFrame::SpBtAllClick() {
  CurrentPage = 1;
  // Mode 0 drops the paging, and the page is set to 1 because all rows then form a single page.
  QueryMode = 0;
  PagingAction = kPagingAll;
  StartLookupLoad();
}

// ---- picking, clearing, closing ------------------------------------------------------------

void LookupFrame::ApplyLookupSelection() {
  // Enter on an empty result still reaches the host: it gets id 0 and either no text or, when both
  // the frame and the display setting allow it, the text as typed.
  if (!FDM_Pop.Active() || FDM_Pop.IsEmpty()) {
    SelectedText.clear();
    SelectedId = 0;
    if (KeepsTypedText() && CurrentDisplaySettings().autoSaveBillBoxData) SelectedText = Edit1->text();
  } else {
    // Rows of ss_invoicebill are shown in the box by their bill code, those of every other table
    // by name.
    const QString textField =
        TableName == QStringLiteral("ss_invoicebill") ? QStringLiteral("billcode") : QStringLiteral("name");
    // A field list without the text or key column yields an empty text or id 0 instead of an
    // error.
    const plat::db::Field* text = FDM_Pop.FindField(textField);
    const plat::db::Field* key = FDM_Pop.FindField(KeyFieldName);
    SelectedText = text != nullptr ? text->AsString() : QString();
    SelectedId = key != nullptr ? key->AsInteger() : 0;
  }
  if (HostBox != nullptr) HostBox->Pick(SelectedText, SelectedId);
}

void LookupFrame::SpBtClearClick() {
  if (HostBox != nullptr) {
    // Text and tag are reset together, since a tag left behind would be read as the selected id at
    // the next Open.
    HostBox->SetText(QString());
    HostBox->SetTag(0);
  }
  SpBtCloseClick();
}

void LookupFrame::SpBtCloseClick() {
  if (HostBox == nullptr) return;
  HostBox->ClosePopup();
  // Focus returns to the box only after the popup is closed, with the cursor behind the text so
  // that typing continues there.
  HostBox->setFocus();
  HostBox->Edit()->setCursorPosition(static_cast<int>(HostBox->Text().size()));
}

// ---- adding ------------------------------------------------------------------------------

LookupAddRequest LookupFrame::AddRequest() const {
  LookupAddRequest request;
  // The method is const but the request needs a non-const owner. The name field, caption and kind
  // stay empty in this base request.
  request.owner = const_cast<LookupFrame*>(this);
  request.listView = cxGrid1;
  request.presetName = Edit1->text();
  request.tableName = TableName;
  request.keyFieldName = KeyFieldName;
  return request;
}

void LookupFrame::SpBtAddClick() {
  // The local shared pointer keeps the factory alive while its modal editor is open, even if the
  // registration changes meanwhile.
  const std::shared_ptr<LookupEditorFactory> editor = LookupEditors::Find(TableName);
  if (!editor || !HostAllowsAdd()) return;
  const AddRight right = RightToAdd();
  // The right is checked at each click, before the drop-down is closed, so a refusal leaves the
  // list open.
  if (!core::HasRight(right.code)) {
    plat::ui::Prompt::Info(core::RightRefusalText(right.code, right.menuPath));
    return;
  }
  const LookupAddRequest request = AddRequest();
  // A drop-down holds the keyboard and would sit above the editor window.
  const bool reopen = HostBox != nullptr && HostBox->DroppedDown();
  if (reopen) HostBox->ClosePopup();
  // Returns only when the editor is closed, so the saved rows are already in the list when it
  // drops down again.
  editor->OpenForAdd(request);
  if (reopen && HostBox != nullptr) {
    // Back to the list, where the saved rows were appended and can be picked.
    m_keepRowsOnNextOpen = true;
    HostBox->DropDown();
    // Open clears the flag itself; this covers a DropDown that did not reach Open, after which a
    // later opening would wrongly keep the old rows.
    m_keepRowsOnNextOpen = false;
  }
}

// ---- keys and mouse ------------------------------------------------------------------------

void LookupFrame::MoveCurrentRow(int delta) {
  if (!FDM_Pop.Active() || FDM_Pop.IsEmpty()) return;
  // Only the sign of delta counts: one call moves one row, and a value of 0 would move up.
  if (delta > 0) {
    FDM_Pop.Next();
  } else {
    FDM_Pop.Prior();
  }
  SelectCurrentGridRow();
}

void LookupFrame::SelectCurrentGridRow() {
  plat::ui::DataControllerFacade& controller = cxGrid1->DataController();
  const int row = controller.FocusedRowIndex();
  // Makes the highlighted row follow the table's current one, falling back to the first row when
  // none has the focus.
  controller.SelectRow(row >= 0 ? row : 0, false);
}

// Returning true consumes the event. Up and Down in the search text move the list's current row
// while the focus stays in the text; the same keys inside the grid pass through to the grid. Enter
// picks from either place.
bool LookupFrame::eventFilter(QObject* watched, QEvent* event) {
  const bool inGrid = watched == cxGrid1->MainView() || watched == cxGrid1->FrozenView();
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == Edit1 && (key == Qt::Key_Down || key == Qt::Key_Up)) {
      MoveCurrentRow(key == Qt::Key_Down ? 1 : -1);
      return true;
    }
    if ((watched == Edit1 || inGrid) && enter) {
      ApplyLookupSelection();
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonDblClick && watched == Edit1) {
    // Clearing emits textChanged, so this also starts a search for all rows.
    Edit1->clear();
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void LookupFrame::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // With a load queued the fitting is left to LookupLoadThread, which does it once the new rows
  // are in.
  if (!m_loadQueued) FitLookupColumns();
  const QRect grid = cxGrid1->geometry();
  const QSize size = AID_PopData->sizeHint();
  // Centres the indicator over the grid: a centre of (150, 130) and a size of 40 by 40 put its top
  // left corner at (130, 110).
  AID_PopData->setGeometry(QRect(grid.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

}  // namespace ui

#include "moc_LookupFrame.cpp"
