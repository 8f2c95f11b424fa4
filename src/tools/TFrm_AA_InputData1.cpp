/*
 * Leads the operator through an Excel import in three pages: choose file and sheet, map the
 * columns, watch the results. Reading and importing each run on a worker thread, which touches
 * widgets only through steps synchronised to the GUI thread. `m_running` blocks page changes while
 * either is under way, and the atomic `m_stopImport` asks the worker to end. The open workbook is
 * shared between the dialog and the worker through `m_workbook`, `m_loading` and `m_runSheet`.
 */
#include "tools/TFrm_AA_InputData1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/fs/Files.h"
#include "platform/os/Shell.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "tools/ImportRepeats.h"
#include "tools/ImportRun.h"

namespace tools {
namespace {

const QString kFileMissing = QStringLiteral("您要导入的文件不存在，请重新选择！");
const QString kFileError = QStringLiteral("您要导入的文件错误，请重新选择！详细信息：");
const QString kChooseFile = QStringLiteral("请选择您要导入的文件！");
const QString kChooseSheet = QStringLiteral("请选择您要导入的工作表！");
const QString kTemplateMissing = QStringLiteral("导入模板不存在！");
const QString kNoDataRows = QStringLiteral("工作表中没有可导入的数据行，请先在表头下方填写数据！");
const QString kImportCancelled = QStringLiteral("导入已取消，未导入任何数据！");
// Stopped while the book was searched for the rows it may hold already.
const QString kImportStoppedBeforeRows = QStringLiteral("导入已停止，未导入任何数据！");
const QString kExcelFilter = QStringLiteral("Excel文件(*.xls,*.xlsx)|*.xls;*.xlsx");

// The values are tab indexes and must follow the order in which the constructor adds the pages.
enum Page { kFilePage = 0, kMappingPage = 1, kResultsPage = 2 };

}  // namespace

// The pages are built first because the tab widget and the connections below use the widgets they
// create. The texts that depend on the import kind wait for FormShow.
TFrm_AA_InputData1::TFrm_AA_InputData1(QWidget* owner)
    : GuardedDialog(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                               Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Frm_AA_InputData1"));
  setWindowTitle(QStringLiteral("导入数据"));
  setModal(true);
  resize(1084, 512);
  setMinimumSize(835, 500);

  Label1 = new QLabel(QStringLiteral("    说明：通过Excel文件数据快速导入到系统中！"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFixedHeight(70);
  Label1->setWordWrap(true);
  Label1->setAutoFillBackground(true);
  Label1->setStyleSheet(QStringLiteral("QLabel#Label1 { background: white; font-weight: bold; }"));

  BuildFilePage();
  BuildMappingPage();
  BuildResultsPage();
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  for (QWidget* page : {TabSheet1, TabSheet2, TabSheet3})
    PageControl1->addTab(page, QStringLiteral("请操作......"));
  // With the tab bar hidden the operator cannot click past a step; the page changes through
  // ShowPage, which also sets the Back and Next buttons.
  PageControl1->tabBar()->hide();
  QWidget* footer = BuildFooter();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Label1);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(footer);

  connect(Box_InputFlag, &QComboBox::currentIndexChanged, this,
          &TFrm_AA_InputData1::Box_InputFlagPropertiesChange);
  connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_AA_InputData1::SpeedButton1Click);
  connect(Label5, &QLabel::linkActivated, this, [this] { Label5Click(); });
  connect(LB_OfficialURL, &QLabel::linkActivated, this, [this] { LB_OfficialURLClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, &TFrm_AA_InputData1::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFrm_AA_InputData1::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TFrm_AA_InputData1::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TFrm_AA_InputData1::BitBtn4Click);
}

TFrm_AA_InputData1::~TFrm_AA_InputData1() = default;

void TFrm_AA_InputData1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show sets the dialog up. Showing it again after a hide would otherwise send the
  // operator back to the file page.
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

// Reads `ImportKind` for the title, the list headings and the single entry of the kind box, so the
// kind must be set before the dialog is first shown.
void TFrm_AA_InputData1::FormShow() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    resize(std::max(835, area.width() / 4 * 3), std::max(500, area.height() / 4 * 3));
  }
  // Refilling the box changes its current index, which would run the change handler and write
  // `ImportKind` while it is being read.
  const QSignalBlocker block(Box_InputFlag);
  Box_InputFlag->clear();
  Box_InputFlag->addItem(ImportKindEntry(ImportKind), ImportKind);
  Box_InputFlag->setCurrentIndex(0);
  setWindowTitle(ImportKindCaption(ImportKind));
  // The result lists say what a run of the kind lists.
  const QString records = ImportKind == kImportCompanies  ? QStringLiteral("往来单位")
                          : ImportKind == kImportProducts ? QStringLiteral("产品")
                                                          : QStringLiteral("单据");
  Label9->setText(QStringLiteral("以下成功导入的") + records + QStringLiteral("："));
  Label10->setText(QStringLiteral("以下未导入的") + records +
                   QStringLiteral("（导入失败或按您的选择未导入）："));
  ShowPage(kFilePage);
}

void TFrm_AA_InputData1::Box_InputFlagPropertiesChange() {
  // An emptied box reports index -1, which must not overwrite the kind.
  if (Box_InputFlag->currentIndex() >= 0) ImportKind = Box_InputFlag->currentData().toInt();
}

void TFrm_AA_InputData1::ShowPage(int page) {
  PageControl1->setCurrentIndex(page);
  BitBtn1->setEnabled(page != kFilePage);
  BitBtn2->setEnabled(page != kResultsPage);
}

void TFrm_AA_InputData1::SpeedButton1Click() {
  const QStringList files = plat::ui::Prompt::OpenFiles(kExcelFilter, false);
  if (files.isEmpty()) return;
  OpenWorkbook(files.first());
}

// Drops the previous workbook and its sheet list before the new read starts. If that read fails or
// is stopped, no old data is left under the new file name, and MappingStep refuses to go on.
void TFrm_AA_InputData1::OpenWorkbook(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    plat::ui::Prompt::Info(kFileMissing);
    Edit1->setFocus();
    return;
  }
  Edit1->setText(path);
  m_workbook.reset();
  Box_Sheet->clear();
  m_loadPath = path;
  m_loading.reset();
  StartLoad(true);
}

// `open` tells LoadThread whether to open the file at `m_loadPath` or to switch to `m_loadSheet`;
// the caller sets that member first. Flags and error text are reset before the thread starts, so a
// stop left over from an earlier read cannot end this one.
void TFrm_AA_InputData1::StartLoad(bool open) {
  m_loadOpen = open;
  m_loadError.clear();
  m_loadStopped = false;
  m_stopImport = false;
  m_running = true;
  ShowReading(true);
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_InputData1::LoadThread).Start();
}

// A read shows no overlay: like a run, it can be stopped with 停止导入, Esc
// or the close box, while the file page's choices wait for it.
void TFrm_AA_InputData1::ShowReading(bool reading) {
  m_reading = reading;
  SpeedButton1->setEnabled(!reading);
  Box_Sheet->setEnabled(!reading);
  BitBtn2->setEnabled(!reading);
  BitBtn3->setEnabled(reading);
  BitBtn3->setVisible(reading);
  ProgressBar1->setRange(0, reading ? 0 : 100);  // no figure: the bar only moves
  ProgressBar1->setValue(0);
  ProgressBar1->setVisible(reading);
  LB_Reading->setText(!reading     ? QString()
                      : m_loadOpen ? QStringLiteral("正在读取工作簿，请稍候......")
                                   : QStringLiteral("正在读取工作表，请稍候......"));
  LB_Reading->setVisible(reading);
}

// Runs on the worker thread and leaves its outcome in `m_loading`, `m_loadError` and
// `m_loadStopped`; FinishLoad reads them on the GUI thread. No exception is let out of the read
// itself, so FinishLoad is reached whether it succeeds, stops or fails.
void TFrm_AA_InputData1::LoadThread() {
  const plat::sheet::StopCheck stop = [this] { return m_stopImport.load(); };
  // The order of the handlers matters: bad_alloc is itself a std::exception, so its handler must
  // come before the general one, or its plain message would be lost.
  try {
    if (m_loadOpen) {
      m_loading = plat::sheet::SheetSource::Open(m_loadPath, stop);
    } else {
      m_loading->SelectSheet(m_loadSheet, stop);
    }
  } catch (const plat::AbortMarker&) {
    // 停止导入 was pressed: no failure, nothing to log or show.
    m_loadStopped = true;
  } catch (const std::bad_alloc&) {
    // The cause is the whole of it: the workbook is too large for the memory.
    m_loadError = QStringLiteral("内存不足，无法读取该文件");
  } catch (const std::exception& e) {
    // The reader's own words go to the error log; the operator reads the program's.
    core::WriteErrorLog(kImportLogCode, core::ExceptionText(e), 0);
    m_loadError = core::ShownText(e);
  } catch (...) {
    // A workbook the operator chose that cannot be read: the reason is shown
    // to the operator (FinishLoad), and nothing of the program failed.
    m_loadError = QStringLiteral("无法读取该文件");
  }
  plat::ui::TMySyncProcedure(this, &TFrm_AA_InputData1::FinishLoad).Sync();
}

// Ends a read in one of four ways: stopped, failed, workbook opened, or sheet selected. The
// controls are released first, so the operator can try again after each of them.
void TFrm_AA_InputData1::FinishLoad() {
  ShowReading(false);
  m_running = false;
  if (m_loadStopped) {
    // Stopped by the operator: nothing was read, nothing to say.
    m_loading.reset();
    // A stopped open leaves no workbook, so the file name goes too. A stopped sheet change keeps
    // both, as `m_workbook` still holds the file.
    if (m_loadOpen) Edit1->clear();
    return;
  }
  if (!m_loadError.isEmpty()) {
    m_loading.reset();
    // Some error texts already end with "！"; the mark is added only where it is missing, so it is
    // not doubled.
    const bool ended = m_loadError.endsWith(QStringLiteral("！"));
    plat::ui::Prompt::Info(kFileError + m_loadError + (ended ? QString() : QStringLiteral("！")));
    return;
  }
  // After opening, the dialog stays on the file page for the choice of sheet, with the first one
  // preselected. The mapping follows only after the second read, which Next starts.
  if (m_loadOpen) {
    m_workbook = std::move(m_loading);
    Box_Sheet->addItems(m_workbook->SheetNames());
    if (Box_Sheet->count() > 0) Box_Sheet->setCurrentIndex(0);
    Box_Sheet->setFocus();
    return;
  }
  // Drops only the second reference taken in MappingStep; the workbook lives on in `m_workbook`
  // with the chosen sheet selected.
  m_loading.reset();
  const QStringList columns = m_workbook->ColumnNames();
  // The mapping is worked out anew after each sheet read, so changes made by hand are lost when
  // the operator goes back to the file page and forward again.
  FillMapping(BuildImportMap(ImportKind, columns), columns);
  ShowPage(kMappingPage);
}

void TFrm_AA_InputData1::Label5Click() {
  const QString path = core::AppBaseDir.Get() + ImportTemplateFile(ImportKind);
  if (!QFileInfo::exists(path)) {
    plat::ui::Prompt::Info(kTemplateMissing);
    return;
  }
  plat::os::Shell::Instance().ShellOpen(path);
}

void TFrm_AA_InputData1::LB_OfficialURLClick() { plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl); }

void TFrm_AA_InputData1::BitBtn1Click() {
  if (m_running) return;
  if (PageControl1->currentIndex() == kResultsPage) {
    ShowPage(kMappingPage);
  } else if (PageControl1->currentIndex() == kMappingPage) {
    ShowPage(kFilePage);
  }
}

// Next starts a worker from either page rather than turning the page itself: FinishLoad shows the
// mapping, and StartStep shows the results once its checks pass.
void TFrm_AA_InputData1::BitBtn2Click() {
  if (m_running) return;
  if (PageControl1->currentIndex() == kFilePage) {
    MappingStep();
  } else if (PageControl1->currentIndex() == kMappingPage) {
    StartStep();
  }
}

// Does nothing when no read or import is active, so the close and Esc paths can call it without
// asking. It only raises the flag; the worker ends by itself at its next check, and the button
// stays disabled until then to show that the request was taken.
void TFrm_AA_InputData1::BitBtn3Click() {
  if (!m_importing && !m_reading) return;
  m_stopImport = true;
  BitBtn3->setEnabled(false);
  if (m_importing) Label11->setText(QStringLiteral("正在停止导入，当前行完成后停止......"));
}

void TFrm_AA_InputData1::BitBtn4Click() { close(); }

// Esc asks the worker to stop first; whether the dialog may then close is left to GuardedDialog.
void TFrm_AA_InputData1::reject() {
  BitBtn3Click();
  GuardedDialog::reject();
}

void TFrm_AA_InputData1::closeEvent(QCloseEvent* event) {
  BitBtn3Click();
  GuardedDialog::closeEvent(event);
}

void TFrm_AA_InputData1::MappingStep() {
  if (Edit1->text().isEmpty()) {
    plat::ui::Prompt::Info(kChooseFile);
    Edit1->setFocus();
    return;
  }
  // Checked again here because the file may have been moved or deleted since it was opened.
  if (!QFileInfo(Edit1->text()).isFile()) {
    plat::ui::Prompt::Info(kFileMissing);
    Edit1->setFocus();
    return;
  }
  // After a failed read the file name is still shown but there is no workbook, so both are tested.
  if (Box_Sheet->currentText().isEmpty() || m_workbook == nullptr) {
    plat::ui::Prompt::Info(kChooseSheet);
    Box_Sheet->setFocus();
    return;
  }
  m_loadSheet = Box_Sheet->currentText();
  // Shares the open workbook rather than reading the file again: the worker's SelectSheet acts on
  // the same object that FinishLoad then asks for its columns.
  m_loading = m_workbook;
  StartLoad(false);
}

// Each line holds the import field in column 0, with its internal column name stored under
// UserRole, and a box of sheet columns in column 1. CurrentMap reads the same places back, so the
// two must change together.
void TFrm_AA_InputData1::FillMapping(const ImportMap& map, const QStringList& columns) {
  ValueListEditor1->clearContents();
  ValueListEditor1->setRowCount(int(map.size()));
  // The empty entry at index 0 means "not mapped"; eventFilter relies on that position.
  QStringList choices{QString()};
  choices += columns;
  for (int r = 0; r < map.size(); ++r) {
    auto* key = new QTableWidgetItem(map[r].key);
    key->setData(Qt::UserRole, map[r].column);
    ValueListEditor1->setItem(r, 0, key);
    auto* box = new QComboBox;
    box->addItems(choices);
    box->setMaxVisibleItems(20);
    // With sheet columns A and B the choices are "", A, B, so a mapped B selects index 2. A value
    // not among them gives -1 and is raised to 0, leaving the line unmapped.
    box->setCurrentIndex(std::max(0, int(choices.indexOf(map[r].value))));
    box->installEventFilter(this);
    ValueListEditor1->setCellWidget(r, 1, box);
  }
}

// Delete or Backspace on a value cell un-maps its line.
bool TFrm_AA_InputData1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (auto* box = qobject_cast<QComboBox*>(watched);
        box != nullptr && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
      box->setCurrentIndex(0);
      // Consumes the key, so the box does not act on it as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Rebuilds the map from the table, with the operator's changes. The result is a copy, so later
// edits in the table do not reach a run that has started.
ImportMap TFrm_AA_InputData1::CurrentMap() const {
  ImportMap map;
  for (int r = 0; r < ValueListEditor1->rowCount(); ++r) {
    const QTableWidgetItem* key = ValueListEditor1->item(r, 0);
    const auto* box = qobject_cast<const QComboBox*>(ValueListEditor1->cellWidget(r, 1));
    map.append({key != nullptr ? key->text() : QString(), box != nullptr ? box->currentText() : QString(),
                key != nullptr ? key->data(Qt::UserRole).toString() : QString()});
  }
  return map;
}

// Checks the required fields and the row count before anything changes, so a refused start leaves
// the mapping page and the results of the last run as they were.
void TFrm_AA_InputData1::StartStep() {
  const ImportMap map = CurrentMap();
  if (FirstUnmappedRequired(map) >= 0) {
    plat::ui::Prompt::Info(
        RequiredFieldsText(ImportKind, m_workbook != nullptr ? m_workbook->ColumnNames() : QStringList()));
    return;
  }
  // A template as it ships holds its header row only.
  if (m_workbook == nullptr || m_workbook->RecordCount() == 0) {
    plat::ui::Prompt::Info(kNoDataRows);
    return;
  }
  ShowPage(kResultsPage);
  for (QTreeWidget* list : {ListView3, ListView2}) list->clear();
  // The context is prepared on the GUI thread, before the worker starts. It and the sheet are
  // members because the worker still uses them after this method has returned.
  m_runContext = std::make_unique<ImportContext>();
  PrepareImportContext(*m_runContext, ImportKind, map);
  m_runSheet = m_workbook;
  StartImportThread();
}

void TFrm_AA_InputData1::StartImportThread() {
  m_running = true;
  m_importing = true;
  // Cleared before the thread starts; a stop from an earlier read or run would otherwise end this
  // one at its first check.
  m_stopImport = false;
  BitBtn1->setEnabled(false);
  BitBtn3->setEnabled(true);
  BitBtn3->setVisible(true);
  Label11->setText(core::WaitTextSaving);
  plat::ui::TMyAnonymousProcedure(this, &TFrm_AA_InputData1::ImportThread).Start();
}

// Runs on the worker thread. It reports the start, asks about repeated rows, imports, and reports
// the outcome; the hooks carry progress and result lines to the GUI thread. The opening and
// closing calls of ShowImportRunning belong together, as the closing one gives the buttons back.
void TFrm_AA_InputData1::ImportThread() {
  using Running = plat::ui::TMySyncProcedure2<bool, QString>;
  using Progress = plat::ui::TMySyncProcedure2<int, int>;
  Running(this, &TFrm_AA_InputData1::ShowImportRunning, true, core::WaitTextSaving).Sync();
  ImportRunHooks hooks;
  // The bar moves at most ten times a second: a step per row would keep the
  // window busy with its own repaints on a long sheet.
  QElapsedTimer shown;
  shown.start();
  int done = 0;
  // `done` counts each step, also those not shown, so the next figure displayed is right. A run of
  // 5000 rows in ten seconds repaints about 100 times instead of 5000. Start and end messages are
  // not held back.
  hooks.progress = [this, &shown, &done](int mode, int count) {
    if (mode == kProgressStep) {
      ++done;
      if (shown.elapsed() < 100) return;
      shown.restart();
      Progress(this, &TFrm_AA_InputData1::UpdateImportProgress, mode, done).Sync();
      return;
    }
    Progress(this, &TFrm_AA_InputData1::UpdateImportProgress, mode, count).Sync();
  };
  hooks.result = [this](bool failed, int n, const QString& reason) {
    plat::ui::TMySyncProcedure3<int, int, QString>(this, &TFrm_AA_InputData1::AddImportResultItem,
                                                   failed ? kResultFailed : kResultImported, n, reason)
        .Sync();
  };
  hooks.leftOut = [this](int n, const QString& reason) {
    plat::ui::TMySyncProcedure3<int, int, QString>(this, &TFrm_AA_InputData1::AddImportResultItem,
                                                   kResultLeftOut, n, reason)
        .Sync();
  };
  hooks.stopRequested = [this] { return m_stopImport.load(); };
  QString outcome;
  try {
    // The question about repeated rows comes before ImportSheetRows, so cancelling or stopping at
    // this point leaves without importing a row.
    switch (ChooseForRepeatedRows(*m_runContext, *m_runSheet, hooks.stopRequested)) {
      case RepeatedRowsChoice::Run:
        outcome = ImportSummaryText(m_runContext->kind, ImportSheetRows(*m_runContext, *m_runSheet, hooks));
        break;
      case RepeatedRowsChoice::Cancelled:
        outcome = kImportCancelled;
        break;
      case RepeatedRowsChoice::Stopped:
        outcome = kImportStoppedBeforeRows;
        break;
    }
  } catch (const plat::ui::StepDropped&) {
    // Must stand before the catch-all: this exception passes on without a log entry and skips the
    // closing step below.
    throw;
  } catch (...) {
    // The rows are reported one by one; what ends the run early leaves the
    // lines so far, and its cause goes to the error log.
    core::WriteCaughtErrorLog(kImportLogCode);
    outcome = QStringLiteral("导入中断，已导入的数据保留在系统中！");
  }
  // Also reached after a logged failure, so the dialog becomes usable again however the import
  // itself ended.
  Running(this, &TFrm_AA_InputData1::ShowImportRunning, false, outcome).Sync();
}

// `text` is the waiting message at the start and the outcome at the end. Holding is switched on
// with the run and off before the held lines are shown.
void TFrm_AA_InputData1::ShowImportRunning(bool running, QString text) {
  // The lines of a run appear together when it ends.
  m_holdLines = running;
  if (!running) ShowHeldLines();
  ListView3->setUpdatesEnabled(!running);
  ListView2->setUpdatesEnabled(!running);
  Label11->setText(text);
  if (running) return;
  BitBtn3->setVisible(false);
  BitBtn1->setEnabled(true);
  // Both flags are cleared before the signal goes out, so whoever receives it finds the dialog
  // idle.
  m_importing = false;
  m_running = false;
  emit ImportRunEnded();
}

// `value` depends on the mode: the total number of rows at the start, the rows handled so far at a
// step. It is not used at the end.
void TFrm_AA_InputData1::UpdateImportProgress(int mode, int value) {
  switch (mode) {
    case kProgressStart:
      ProgressBar1->setMinimum(0);
      ProgressBar1->setMaximum(value);
      ProgressBar1->setValue(0);
      ProgressBar1->setVisible(true);
      break;
    case kProgressStep:
      ProgressBar1->setValue(value);
      // After a stop request the bar still moves, but the text announcing the stop must not be
      // overwritten by the next step.
      if (!m_stopImport) {
        Label11->setText(
            QStringLiteral("正在导入：已处理%1行，共%2行......").arg(value).arg(ProgressBar1->maximum()));
      }
      break;
    case kProgressEnd:
      ProgressBar1->setValue(0);
      ProgressBar1->setVisible(false);
      break;
    default:
      break;
  }
}

// Only imported rows go to ListView3; failed rows and those left out by choice share ListView2 and
// differ in their wording.
void TFrm_AA_InputData1::AddImportResultItem(int outcome, int n, QString reason) {
  auto item = std::make_unique<QTreeWidgetItem>();
  const QString line = outcome == kResultLeftOut
                           ? ImportLeftOutLine(ImportKind, n, reason)
                           : ImportResultLine(ImportKind, outcome != kResultImported, n, reason);
  item->setText(0, line);
  item->setToolTip(0, line);
  // While a run is active the lines wait in two vectors that own them. Outside a run they go
  // straight to the list, which takes ownership.
  if (m_holdLines) {
    (outcome != kResultImported ? m_heldNotImported : m_heldImported).push_back(std::move(item));
    return;
  }
  (outcome != kResultImported ? ListView2 : ListView3)->addTopLevelItem(item.release());
}

void TFrm_AA_InputData1::ShowHeldLines() {
  // One insertion per list: one layout of its rows.
  const std::pair<QTreeWidget*, std::vector<std::unique_ptr<QTreeWidgetItem>>*> held[] = {
      {ListView3, &m_heldImported}, {ListView2, &m_heldNotImported}};
  for (const auto& [list, items] : held) {
    QList<QTreeWidgetItem*> lines;
    lines.reserve(qsizetype(items->size()));
    // Ownership passes from the vector to the tree widget. The vector is left with empty pointers
    // and is cleared for the next run.
    for (std::unique_ptr<QTreeWidgetItem>& item : *items) lines << item.release();
    items->clear();
    if (!lines.isEmpty()) list->addTopLevelItems(lines);
  }
}

void TFrm_AA_InputData1::N1Click() { ExportList(ListView3, QStringLiteral("InSuccessInfo.txt")); }

void TFrm_AA_InputData1::N2Click() { ExportList(ListView2, QStringLiteral("InErrorInfo.txt")); }

// Writes the lines in list order as UTF-8, with a Windows line end after each, and opens the file.
// An empty list writes nothing. The file name is fixed for each list, so a new export replaces the
// one before.
void TFrm_AA_InputData1::ExportList(QTreeWidget* list, const QString& fileName) {
  if (list->topLevelItemCount() == 0) return;
  QString text;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    text += list->topLevelItem(i)->text(0) + QStringLiteral("\r\n");
  const QString path = core::AppBaseDir.Get() + QLatin1Char('/') + fileName;
  try {
    // Whole or not at all: a short write (a full disk) is a failure too.
    plat::fs::WriteWholeFile(path, text.toUtf8());
  } catch (const std::exception& e) {
    core::WriteErrorLog(kImportLogCode, core::ExceptionText(e), 0);
    plat::ui::Prompt::Info(QStringLiteral("导出失败！详细信息：") + core::ShownText(e));
    return;
  }
  plat::os::Shell::Instance().ShellOpen(path);
}

}  // namespace tools

#include "moc_TFrm_AA_InputData1.cpp"
