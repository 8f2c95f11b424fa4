/*
 * Builds the window's controls once and then sends each load through StartLoad, which raises
 * m_generation and builds the statements on the GUI thread before a worker takes over. The worker
 * hands back columns, an optional first screen and the full rows as separate steps, and each step
 * that touches the grid's contents first compares its own generation with m_generation. A newer
 * load or a close raises that number, so the steps still to come from an older load only balance
 * the wait overlay and m_running. Conditions and SQL come from virtual methods of the derived
 * window, so the first load waits for showEvent instead of running in the constructor.
 */
#include "reports/ReportWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

#include "core/Globals.h"
#include "core/RightCatalogue.h"
#include "core/Rights.h"
#include "platform/base/Clock.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "reports/CompanyBox.h"
#include "reports/StatWindowParts.h"
#include "shell/FormRegistry.h"
#include "ui/common/GridLayouts.h"
#include "ui/common/OverlaySteps.h"

namespace reports {
namespace {

// The fields the columns of a layout show, each named once.
QStringList LayoutFields(const QVector<ui::LayoutRow>& rows) {
  // Names are compared without regard to case and the first spelling stays: rows naming "amt" and
  // then "Amt" give the single entry "amt". Empty names are skipped, so a layout without rows
  // gives an empty list, which StartLoad takes as "do not fit".
  QStringList fields;
  for (const ui::LayoutRow& row : rows) {
    for (const QString& field : {row.field, row.byField}) {
      if (!field.isEmpty() && !fields.contains(field, Qt::CaseInsensitive)) fields << field;
    }
  }
  return fields;
}

}  // namespace

// With empty `dateTypes` the check box, both date pickers and RadioGroup1 stay null. Code that
// runs for every window has to test for that, as PeriodOfControls, StartLoad and showEvent do.
ReportWindow::ReportWindow(QWidget* owner, const QString& caption, const QString& reportName,
                           const QStringList& dateTypes, const QString& dateButtonCaption, bool banded)
    : QWidget(owner, Qt::Window), ReportName(reportName), m_caption(caption), m_banded(banded) {
  PrepareStatWindow(this, caption);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);

  // Left: the filter tab.
  auto* Panel5 = new QWidget(this);
  m_filterPanel = Panel5;
  Panel5->setFixedWidth(240);
  auto* left = new QVBoxLayout(Panel5);
  left->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(Panel5);
  auto* TabSheet1 = new QWidget;
  PageControl1->addTab(TabSheet1, QStringLiteral("统计条件"));
  auto* tabLayout = new QVBoxLayout(TabSheet1);
  GridPanel1 = new QGridLayout;
  // Column 2 holds the editors and takes the spare width; check boxes and captions keep their
  // natural size.
  GridPanel1->setColumnStretch(2, 1);
  tabLayout->addLayout(GridPanel1);

  if (!dateTypes.isEmpty()) {
    CheckBox1 = new QCheckBox(TabSheet1);
    CheckBox1->setChecked(true);
    SpdSelDate = new QToolButton(TabSheet1);
    SpdSelDate->setText(dateButtonCaption);
    SpdSelDate->setToolTip(QStringLiteral("点击快捷选择日期范围"));
    SpdSelDate->setAutoRaise(true);
    SpdSelDate->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; text-decoration: underline;"));
    auto* PM_SelDate = new QMenu(SpdSelDate);
    for (const QString& range : QuickRangeCaptions()) {
      PM_SelDate->addAction(range, this, [this, range] { SetQuickDateRange(range); });
    }
    SpdSelDate->setMenu(PM_SelDate);
    SpdSelDate->setPopupMode(QToolButton::InstantPopup);
    DateTimePicker1 = new QDateEdit(TabSheet1);
    DateTimePicker2 = new QDateEdit(TabSheet1);
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
      picker->setCalendarPopup(true);
      picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    AddFilterRow(CheckBox1, SpdSelDate, DateTimePicker1);
    AddFilterRow(nullptr, nullptr, DateTimePicker2);
    RadioGroup1 = new QButtonGroup(this);
    QGroupBox* box = MakeDateTypeBox(TabSheet1, dateTypes, RadioGroup1);
    // idClicked comes only from a click by the user, so checking a button in code starts no load.
    connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { SpeedButton3Click(); });
    // Row 100 keeps the box below the rows AddFilterRow numbers from 0, and AddFilterBlock
    // continues at 101. A window may add its parts in any order as long as it has fewer than a
    // hundred filter rows.
    GridPanel1->addWidget(box, 100, 0, 1, 3);
  }
  tabLayout->addStretch(1);
  QPushButton* SpeedButton3 = MakeStatButton(TabSheet1);
  connect(SpeedButton3, &QPushButton::clicked, this, &ReportWindow::SpeedButton3Click);
  tabLayout->addWidget(SpeedButton3);
  Panel1 = new QVBoxLayout;
  tabLayout->addLayout(Panel1);
  left->addWidget(PageControl1);
  root->addWidget(Panel5);

  // Right: the bar and the grid.
  auto* Panel2 = new QWidget(this);
  auto* right = new QVBoxLayout(Panel2);
  right->setContentsMargins(0, 0, 0, 0);
  auto* Panel3 = new QWidget(Panel2);
  Panel3->setFixedHeight(60);
  m_bar = new QHBoxLayout(Panel3);
  m_bar->setContentsMargins(4, 0, 4, 0);
  GridPanel2 = new QVBoxLayout;
  m_bar->addLayout(GridPanel2);
  LB_Msg = new QLabel(Panel3);
  LB_Msg->setAlignment(Qt::AlignCenter);
  LB_Msg->setWordWrap(true);
  QFont msgFont = LB_Msg->font();
  msgFont.setBold(true);
  msgFont.setPixelSize(16);
  LB_Msg->setFont(msgFont);
  LB_Msg->setStyleSheet(QStringLiteral("color: rgb(24,144,255);"));
  m_bar->addWidget(LB_Msg, 1);
  auto* SpeedButton2 = new QPushButton(QStringLiteral("导出"), Panel3);
  m_exportButton = SpeedButton2;
  auto* SpBtClose = new QPushButton(QStringLiteral("退出"), Panel3);
  for (QPushButton* b : {SpeedButton2, SpBtClose}) {
    b->setFixedSize(90, 36);
    m_bar->addWidget(b);
  }
  connect(SpeedButton2, &QPushButton::clicked, this, &ReportWindow::SpeedButton2Click);
  connect(SpBtClose, &QPushButton::clicked, this, &QWidget::close);
  right->addWidget(Panel3);

  cxGrid1 = new plat::ui::DataGrid(Panel2);
  cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
  cxGrid1->SetDataSet(&FDM_Master1);
  cxGrid1->SetNoDataText(core::NoDataText);
  cxGrid1->SetStyleSlot(plat::ui::StyleSlot::Header,
                        banded ? QStringLiteral("Style_Header_Band") : plat::ui::styles::kHeader);
  cxGrid1->SetStyleSlot(plat::ui::StyleSlot::Footer,
                        banded ? QStringLiteral("Style_Footer_Band") : plat::ui::styles::kFooter);
  // Only data rows reach DrawCell, so an override need not tell them from group and footer rows.
  // The virtual call is made when a cell is painted, not here, where the derived part does not
  // exist yet.
  cxGrid1->CustomDrawCell = [this](const plat::ui::CellContext& cell, plat::ui::CellStyle& style) {
    if (cell.rowKind == plat::ui::GridRowKind::Data) DrawCell(cell, style);
  };
  right->addWidget(cxGrid1, 1);
  root->addWidget(Panel2, 1);

  AutoResfreshPop1 = new QMenu(this);
  QAction* Refresh1 =
      AutoResfreshPop1->addAction(QStringLiteral("刷新"), this, &ReportWindow::StartStatQuery);
  Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
  Refresh1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A shortcut works only through a widget that holds its action. The popup menu is hidden most of
  // the time, so the window takes the action too, and F5 then works from any child with the focus.
  addAction(Refresh1);
  AutoResfreshPop1->addSeparator();
  AutoResfreshPop1->addAction(QStringLiteral("收拢"), this, [this] { cxGrid1->FullCollapse(); });
  AutoResfreshPop1->addAction(QStringLiteral("展开"), this, [this] { cxGrid1->FullExpand(); });
  AutoResfreshPop1->addSeparator();
  QAction* N5 = AutoResfreshPop1->addAction(QStringLiteral("表格列配置"), this, &ReportWindow::N5Click);
  // Availability is looked up once, while the window is built; N5Click still copes with a missing
  // dialog.
  N5->setEnabled(shell::FormRegistry::Has(QStringLiteral("TFrm_Clt_GridCfg")));
  cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(cxGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { AutoResfreshPop1->popup(cxGrid1->mapToGlobal(at)); });
  // Rows can be double-clicked in the main view and in the frozen columns, which are a view of
  // their own and may be absent.
  for (QWidget* view :
       {static_cast<QWidget*>(cxGrid1->MainView()), static_cast<QWidget*>(cxGrid1->FrozenView())}) {
    if (view == nullptr) continue;
    connect(static_cast<QAbstractItemView*>(view), &QAbstractItemView::doubleClicked, this, [this] {
      // The record comes from the dataset's position, not from the index the signal carries. The
      // tests keep an empty or closed list from reaching OpenRow.
      const int record = CurrentRecord();
      if (FDM_Master1.Active() && FDM_Master1.RecordCount() > 0 && record >= 0) OpenRow(record);
    });
  }
}

ReportWindow::~ReportWindow() = default;

// A null part leaves its cell empty but the row number still rises. That is how the second date
// editor comes to stand right under the first.
void ReportWindow::AddFilterRow(QWidget* check, QWidget* label, QWidget* editor) {
  if (check) GridPanel1->addWidget(check, m_filterRow, 0);
  if (label) GridPanel1->addWidget(label, m_filterRow, 1);
  if (editor) GridPanel1->addWidget(editor, m_filterRow, 2);
  ++m_filterRow;
}

plat::ui::PopupEdit* ReportWindow::MakeCompanyBox() { return MakeCompanyLookupBox(this); }

// The first block goes to row 101, the second to 102, each across all three columns.
void ReportWindow::AddFilterBlock(QWidget* block) { GridPanel1->addWidget(block, 101 + m_blocks++, 0, 1, 3); }

QCheckBox* ReportWindow::AddSubtotalSwitch(const QString& caption, bool checked) {
  auto* box = new QCheckBox(caption, this);
  box->setChecked(checked);
  // Connected to clicked and not toggled, so a setChecked in code does not start a load.
  connect(box, &QCheckBox::clicked, this, &ReportWindow::StartStatLayout);
  GridPanel2->addWidget(box);
  return box;
}

// Index 0 is the column of subtotal switches, so the widget stands right after it. A widget added
// later pushes the earlier ones to the right.
void ReportWindow::AddBarWidget(QWidget* widget) { m_bar->insertWidget(1, widget); }

QCheckBox* ReportWindow::AddBottomCheck(const QString& caption, bool checked) {
  auto* box = new QCheckBox(caption, this);
  box->setChecked(checked);
  // Unlike a subtotal switch, this box only filters the rows already loaded and runs no statement.
  connect(box, &QCheckBox::clicked, this, &ReportWindow::ApplyZeroRowFilter);
  Panel1->addWidget(box);
  return box;
}

PeriodFilter ReportWindow::PeriodOfControls() const {
  PeriodFilter period;
  // A window without period controls gets the filter as it is default-constructed.
  if (CheckBox1 == nullptr) return period;
  period.on = CheckBox1->isChecked();
  period.dateType = RadioGroup1->checkedId();
  period.span = {DateTimePicker1->date(), DateTimePicker2->date()};
  return period;
}

void ReportWindow::SetQuickDateRange(const QString& caption) {
  // A caption that yields no range leaves both dates as they are; the load below starts all the
  // same.
  if (const auto span = QuickDateRange(caption, plat::Clock::Now().date())) {
    DateTimePicker1->setDate(span->from);
    DateTimePicker2->setDate(span->to);
  }
  SpeedButton3Click();
}

void ReportWindow::SpeedButton3Click() {
  // The conditions have to be read first because StartLoad builds its statement at once. F5 and
  // the subtotal switches start a load without this step.
  ReadConditions();
  StartStatLayout();
}

void ReportWindow::StartStatLayout() { StartLoad(true); }
void ReportWindow::StartStatQuery() { StartLoad(false); }

void ReportWindow::ApplyZeroRowFilter() {
  const QString filter = ZeroFilter();
  // Filtering is off while the text changes and comes back only for a text that is not empty, so
  // an empty ZeroFilter shows every row.
  FDM_Master1.SetFiltered(false);
  FDM_Master1.SetFilterText(filter);
  FDM_Master1.SetFiltered(!filter.isEmpty());
}

void ReportWindow::StartLoad(bool withLayout) {
  // Taking a new number is what supersedes a running load: if load 4 is under way and this one
  // becomes 5, the current() of load 4 compares 5 with 4 and is false from then on.
  const int generation = ++m_generation;
  // A rows-only load reads the fields of the columns built last; a layout load
  // those of the layout it reads.
  const ReportStatement built = BuildStatQuery();
  // The unfitted statement is kept beside the fitted one, because a layout load fits it afresh to
  // the fields it is about to read.
  const ReportStatement statement = m_layoutFields.isEmpty() ? built : FitToLayout(built, m_layoutFields);
  const int firstRows = FirstScreenRows;
  const std::optional<ReportStatement> firstBuilt =
      firstRows > 0 ? BuildFirstRows(firstRows) : std::optional<ReportStatement>();
  std::optional<ReportStatement> firstFitted = firstBuilt;
  if (firstBuilt && !m_layoutFields.isEmpty()) firstFitted = FitToLayout(*firstBuilt, m_layoutFields);
  // Copied here so that the worker does not read the public member while the GUI thread may change
  // it.
  const QString layoutName = ReportName;
  if (RadioGroup1 && RadioGroup1->checkedButton()) {
    m_heading = CaptionPrefix() + QStringLiteral("按") + RadioGroup1->checkedButton()->text() +
                QStringLiteral("统计");
    LB_Msg->setText(m_heading);
  }
  // A plain int is enough: it is raised here and lowered in the last posted step, both on the GUI
  // thread. Each path through the worker must reach that step, or Loading() stays true.
  ++m_running;
  // The worker gets its inputs as copies. Controls, columns and rows may be touched only in the
  // steps handed to `back`.
  plat::ui::TMyAnonymousProcedure worker(this, [this, generation, built, statement, firstBuilt, firstFitted,
                                                firstRows, layoutName, withLayout](plat::ui::HandBack& back) {
    // Steps of a window that was closed are dropped; steps of a superseded load only balance the overlay.
    auto current = [this, generation] { return m_generation.load() == generation; };
    ReportStatement toRun = statement;
    std::optional<ReportStatement> first = firstFitted;
    // The layout is read on the worker but its columns are built on the GUI thread. The statement
    // is fitted again from `built`, and an empty layout runs it unfitted.
    if (withLayout) {
      back.Post([this] {
        ui::ShowWaitOverlayForGrid(this, cxGrid1, true, core::WaitTextGridConfig,
                                   plat::ui::GridAfterHide::SelectFirstRow);
      });
      plat::db::MemTable layout;
      ui::LoadGridLayout(layoutName, &layout);
      const QVector<ui::LayoutRow> rows = ui::ReadLayoutRows(layout);
      const QStringList fields = LayoutFields(rows);
      toRun = fields.isEmpty() ? built : FitToLayout(built, fields);
      if (firstBuilt) first = fields.isEmpty() ? *firstBuilt : FitToLayout(*firstBuilt, fields);
      // m_layoutFields changes together with the columns, so a later rows-only load is fitted to
      // the columns that really stand in the grid.
      back.Post([this, current, rows, fields] {
        if (!current()) return;
        BuildColumns(rows);
        m_layoutFields = fields;
      });
      // Posted without asking current(), since each overlay shown needs its own hide even when a
      // newer load has begun.
      back.Post([this] {
        ui::ShowWaitOverlayForGrid(this, cxGrid1, false, QString(), plat::ui::GridAfterHide::SelectFirstRow);
      });
    }
    back.Post([this] {
      ui::ShowWaitOverlayForGrid(this, cxGrid1, true, core::WaitTextLoading,
                                 plat::ui::GridAfterHide::SelectFirstRow);
    });
    plat::db::MemTable result;
    core::QueryCounts counts;
    bool complete = false;  // the first screen held every row
    bool overlayUp = true;
    // With firstRows 200, an answer of 199 rows is the whole list and the full statement is not
    // run. An answer of exactly 200 may have more behind it, so those rows are shown and the full
    // statement follows.
    if (first) {
      // The first screen of rows on show at once; the rest follows while the operator reads.
      plat::db::MemTable head;
      const core::QueryCounts headCounts = RunReportStatement(*first, &head);
      if (!headCounts.loaded) {
        // Failed and logged: the whole load failed, it is not run again.
        complete = true;
        counts = headCounts;
      } else if (headCounts.rowCount < firstRows) {
        complete = true;
        counts = headCounts;
        // InstallRows keeps the statement it is given as the last one, so it has to be the one
        // that produced these rows.
        toRun = *first;
        result = std::move(head);
      } else {
        // The delivered step takes the overlay down itself; the flag keeps the closing step from
        // hiding it a second time.
        overlayUp = false;
        back.Deliver(std::move(head), [this, current, shown = *first, headCounts](plat::db::MemTable rows) {
          if (current()) InstallRows(std::move(rows), headCounts, shown, true);
          ui::ShowWaitOverlayForGrid(this, cxGrid1, false, QString(),
                                     plat::ui::GridAfterHide::SelectFirstRow);
          if (current()) emit FirstRowsShown();
        });
      }
    }
    if (!complete) counts = RunReportStatement(toRun, &result);
    // The rows go to the list; the answer is whether the load failed.
    const bool failed = back.Ask(
        [this, current, toRun, counts, overlayUp, loaded = std::move(result)]() mutable {
          // A superseded load answers false even when its statement failed, so no message appears
          // for rows nobody waits for.
          if (!current()) return false;
          // With a first screen on show, the change to all rows is drawn in one go. The scroll
          // position is read before InstallRows replaces the data and set again after EndUpdate,
          // when the grid has its new rows.
          if (!overlayUp) cxGrid1->BeginUpdate();
          const int scrolled = cxGrid1->MainView()->verticalScrollBar()->value();
          const bool loadFailed = !InstallRows(std::move(loaded), counts, toRun, false);
          if (!overlayUp) {
            cxGrid1->EndUpdate();
            cxGrid1->MainView()->verticalScrollBar()->setValue(scrolled);  // the operator reads on
          }
          return loadFailed;
        },
        false);
    back.Post([this, current, failed, overlayUp, error = counts.error] {
      if (overlayUp) {
        ui::ShowWaitOverlayForGrid(this, cxGrid1, false, QString(), plat::ui::GridAfterHide::SelectFirstRow);
      }
      // Lowered before the message and the signal, so a receiver of LoadFinished finds Loading()
      // false unless another load is running.
      --m_running;
      if (failed) plat::ui::Prompt::Info(QStringLiteral("操作失败：") + error + QStringLiteral("！"));
      if (current()) emit LoadFinished();
    });
  });
  worker.Start();
}

bool ReportWindow::InstallRows(plat::db::MemTable loaded, const core::QueryCounts& counts,
                               const ReportStatement& statement, bool firstScreen) {
  // Kept for a failed statement too, so LastStatement() and LastError() belong to the same load.
  m_lastStatement = statement;
  // The totals of the first screen would read as the totals of all rows.
  cxGrid1->Proxy()->SetSummariesHeld(firstScreen ? QStringLiteral("加载中......") : QString());
  m_exportButton->setEnabled(!firstScreen);
  LB_Msg->setText(firstScreen ? m_heading + QStringLiteral("（正在加载其余数据......）") : m_heading);
  m_firstScreen = firstScreen;
  bool good = true;
  if (counts.loaded) {
    FDM_Master1.TakeData(std::move(loaded));
    const QString order = RowOrder();
    // A fitted statement may not deliver the order field; the rows then stay in the order they
    // were loaded.
    FDM_Master1.SetIndexFieldNames(FDM_Master1.FindField(order) ? order : QString());
    m_lastError.clear();
  } else {
    FDM_Master1.Close();  // never the figures of an earlier load
    m_lastError = counts.error;
    good = false;
  }
  // Runs after a failure as well, so the filter text follows the present state of the check boxes.
  ApplyZeroRowFilter();
  // Drops a sort chosen in the grid, including one chosen while only the first screen was showing,
  // so the new rows appear in their own order.
  cxGrid1->ClearSorting();
  cxGrid1->FullExpand();
  return good;
}

void ReportWindow::BuildColumns(const QVector<ui::LayoutRow>& rows) {
  cxGrid1->BeginUpdate();
  // The rows are closed before their columns go, so the grid stays empty from here until
  // InstallRows brings new data. ArrangeColumns runs last because it works on the columns just
  // made.
  FDM_Master1.Close();
  cxGrid1->ClearBands();
  ui::LayoutBuild build;
  build.report = true;
  build.groupsRows = GroupsRows();
  ui::BuildGridColumns(*cxGrid1, rows, build);
  ArrangeColumns(rows);
  cxGrid1->EndUpdate();
}

void ReportWindow::SpeedButton2Click() {
  // Tested although the button is disabled at this time, because the method is public and can be
  // called directly.
  if (m_firstScreen) {
    // An export writes every row: it waits for the rest of them.
    plat::ui::Prompt::Info(QStringLiteral("数据正在加载，加载完成后才能导出！"));
    return;
  }
  ui::ExportGridToFile(this, cxGrid1, ExportRightOf(),
                       m_banded ? ui::kExportErrorCodeBanded : ui::kExportErrorCode);
}

void ReportWindow::N5Click() {
  if (!core::HasRight(core::RightCode(25, core::kRightAdd))) {
    plat::ui::Prompt::Info(
        core::RightRefusalText(core::RightCode(25, core::kRightAdd), core::kRightAdvicePathStaff));
    return;
  }
  const shell::ModalDialogRunner runner =
      shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_Clt_GridCfg"));
  if (!runner) return;
  // Only the result 1 reloads layout and rows; any other result leaves the grid as it is.
  if (runner(this, {{QStringLiteral("GridName"), ReportName}}) == 1) StartStatLayout();
}

QVariant ReportWindow::RowValue(int record, const QString& field) {
  // Records count from 0 and RecNo from 1, so record 0 is RecNo 1. Reading another record moves
  // the dataset to it and leaves it there, and a field the rows lack gives an invalid QVariant.
  if (record != CurrentRecord()) FDM_Master1.SetRecNo(record + 1);
  plat::db::Field* f = FDM_Master1.FindField(field);
  return f ? f->Value() : QVariant();
}

// Gives -1 while the dataset is closed, so callers test for a negative record.
int ReportWindow::CurrentRecord() const { return FDM_Master1.Active() ? FDM_Master1.RecNo() - 1 : -1; }

void ReportWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can be shown more than once; the default dates and the automatic load belong to the
  // first time only.
  if (m_shown) return;
  m_shown = true;
  // A list without filters (the bill list behind a statistics row) loads by
  // itself: no empty filter tab with only a 统计 button.
  if (GridPanel1->count() == 0 && Panel1->count() == 0) m_filterPanel->hide();
  if (DateTimePicker1) {
    const QDate today = plat::Clock::Now().date();
    // On the 17th the period runs from the 1st to the 17th of the month.
    DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    DateTimePicker2->setDate(today);
  }
  // The window's conditions must be settled before the load builds its statement; ReadConditions
  // is not called on this path.
  ShowConditions();
  StartStatLayout();
}

void ReportWindow::closeEvent(QCloseEvent* event) {
  // Raised before the rows are closed, so a step still waiting cannot fill the dataset again.
  ++m_generation;  // a running load takes no results any more
  FDM_Master1.Close();
  QWidget::closeEvent(event);
  emit Closed();
}

void ReportWindow::keyPressEvent(QKeyEvent* event) {
  if (!CloseOnEscape(this, event)) QWidget::keyPressEvent(event);
}

}  // namespace reports

#include "moc_ReportWindow.cpp"
