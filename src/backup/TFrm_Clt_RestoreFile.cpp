/*
 * Lets the operator pick a backup, has a worker check it, lists the entries found, and has a
 * second worker restore the ticked rows. Data runs from the chosen path through the check result
 * into BackupEntries and on into the rows; the restore then reads the rows alone. The workers
 * change this window only through steps handed to HandBack::Post. A ticket for the book's step
 * gate is taken before the restore warning and travels with the restore worker to its end. Leaving
 * through reject() empties the staging folder, while a restart closes the window by done() and
 * skips that.
 */
#include "backup/TFrm_Clt_RestoreFile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "backup/BackupArchive.h"
#include "backup/RestoreArchiveCheck.h"
#include "backup/RestoreFiles.h"
#include "backup/RestoreRestart.h"
#include "book/BookStepGate.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/fs/Files.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace backup {
namespace {

using plat::ui::Prompt;

const QString kCheckingText = QStringLiteral("正在验证备份文件，请稍候......");
const QString kWarning = QStringLiteral(
    "只能用于同一个版本的数据恢复，不同版本的数据不能恢复\n\n★★特别提醒：该功能不可用于数据升级★★\n\n"
    "数据更新将会覆盖现有所有数据，确定继续吗？");

enum Column { kColName = 0, kColKind = 1 };
// Item data on the name column, enough to turn a row back into a RestoreEntry. Row numbers cannot
// serve as indexes into BackupEntries, because deleting rows leaves that vector unchanged.
enum Role { kRoleDataFile = Qt::UserRole + 1, kRoleStaged, kRoleName };

// `parent` must not be null: its style supplies the icon.
QPushButton* Button(const QString& text, QStyle::StandardPixmap icon, QWidget* parent, int w) {
  auto* b = new QPushButton(parent->style()->standardIcon(icon), text, parent);
  b->setFixedSize(w, 36);
  return b;
}

}  // namespace

TFrm_Clt_RestoreFile::TFrm_Clt_RestoreFile(QWidget* owner) : QDialog(owner) {
  // reject() and closeEvent() ask CloseAllowed() first; the worker steps capture `this`, so the
  // window has to outlast them.
  RefuseCloseWhileBusy = true;
  setObjectName(QStringLiteral("Frm_Clt_RestoreFile"));
  setWindowTitle(QStringLiteral("数据恢复"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setFixedSize(494, 641);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* top = new QWidget(this);
  top->setFixedHeight(80);
  top->setAutoFillBackground(true);
  top->setStyleSheet(QStringLiteral("background:white"));
  auto* topLayout = new QHBoxLayout(top);
  auto* smallImage = new QLabel(top);
  smallImage->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
  smallImage->setFixedWidth(36);
  LB_Msg = new QLabel(QStringLiteral("  1、选择备份文件；\n  2、勾选需要恢复的数据文件和打印样式。"), top);
  QFont bold = LB_Msg->font();
  bold.setBold(true);
  LB_Msg->setFont(bold);
  LB_Msg->setWordWrap(true);
  auto* largeImage = new QLabel(top);
  largeImage->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(64, 64));
  topLayout->addWidget(smallImage);
  topLayout->addWidget(LB_Msg, 1);
  topLayout->addWidget(largeImage);
  root->addWidget(top);

  auto* tools = new QWidget(this);
  tools->setFixedHeight(60);
  SpBtAdd = Button(QStringLiteral("选择备份文件"), QStyle::SP_DialogOpenButton, tools, 125);
  SpeedButton2 = Button(QStringLiteral("删除"), QStyle::SP_TrashIcon, tools, 80);
  // This strip has no layout, so the buttons are placed by hand: the first covers 4 to 129 (4 +
  // 125), and the second starts at 141, leaving a gap of 12.
  SpBtAdd->move(4, 12);
  SpeedButton2->move(141, 12);
  root->addWidget(tools);

  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  root->addWidget(bevel);

  ListView1 = new QTreeWidget(this);
  ListView1->setRootIsDecorated(false);
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({QStringLiteral("备份文件"), QStringLiteral("说明")});
  ListView1->setColumnWidth(kColName, 380);
  ListView1->setColumnWidth(kColKind, 80);
  ListView1->setFrameShape(QFrame::NoFrame);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setToolTip(QStringLiteral("请勾选您要恢复的文件"));
  ListView1->setIconSize(QSize(24, 24));
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  root->addWidget(ListView1, 1);

  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(60);
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->addStretch(1);
  BitBtn4 = Button(QStringLiteral("恢复(&O)"), QStyle::SP_DialogApplyButton, bottom, 90);
  BitBtn1 = Button(QStringLiteral("退出(&C)"), QStyle::SP_DialogCloseButton, bottom, 90);
  bottomLayout->addWidget(BitBtn4);
  bottomLayout->addWidget(BitBtn1);
  root->addWidget(bottom);

  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("全选"), this, &TFrm_Clt_RestoreFile::N16Click);
  menu->addAction(QStringLiteral("全清"), this, &TFrm_Clt_RestoreFile::N18Click);
  menu->addAction(QStringLiteral("反选"), this, &TFrm_Clt_RestoreFile::N4Click);
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& pos) { menu->popup(ListView1->viewport()->mapToGlobal(pos)); });
  // Ticking by mouse, by menu or from code all arrives here, so the code that changes ticks need
  // not recolour by itself unless it blocks the list's signals.
  connect(ListView1, &QTreeWidget::itemChanged, this, [this] { RecolorRows(); });
  connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { RecolorRows(); });
  connect(SpBtAdd, &QPushButton::clicked, this, &TFrm_Clt_RestoreFile::SpBtAddClick);
  connect(SpeedButton2, &QPushButton::clicked, this, &TFrm_Clt_RestoreFile::SpeedButton2Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_RestoreFile::BitBtn4Click);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  BitBtn4->setFocus();
}

TFrm_Clt_RestoreFile::~TFrm_Clt_RestoreFile() = default;

// A tick or selection wins over the striping. Counting from 0, row 1 gets the tooltip colour when
// plain and aqua when ticked; a plain row 2 gets an invalid QColor, meaning no colour of its own.
QColor TFrm_Clt_RestoreFile::RowColor(int row, bool ticked, bool selected) {
  if (ticked || selected) return QColor(0, 255, 255);
  if (row % 2 == 1) return QColor(0xFF, 0xFF, 0xE1);
  return QColor();
}

void TFrm_Clt_RestoreFile::RecolorRows() {
  // setBackground() makes the list emit itemChanged, which is connected to this very method;
  // without the blocker, colouring a row would re-enter it.
  const QSignalBlocker block(ListView1);
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    const QColor c = RowColor(i, item->checkState(kColName) == Qt::Checked, item->isSelected());
    // The empty brush has to be written too: a row that was aqua would otherwise stay so after
    // losing its tick.
    for (int col = 0; col < 2; ++col) item->setBackground(col, c.isValid() ? QBrush(c) : QBrush());
  }
}

// The old list is dropped before the file dialog opens, so cancelling leaves an empty list, while
// ArchivePath keeps its earlier value.
void TFrm_Clt_RestoreFile::SpBtAddClick() {
  BackupEntries.clear();
  ListView1->clear();
  // The automatic backups' folder when there is one, else the configured
  // backup folder, else the data folder: never the process's working folder.
  const QString autoFolder = core::AppBaseDir.Get() + QStringLiteral("/自动备份数据/");
  // Without a data module the configured folder counts as empty, and the choice falls through to
  // the data folder.
  const QString configured = data::Clt_DM1 != nullptr ? data::Clt_DM1->Backup().BakFolder : QString();
  QString start = core::AppBaseDir.Get();
  if (plat::fs::DirectoryExists(autoFolder)) {
    start = autoFolder;
  } else if (!configured.isEmpty() && plat::fs::DirectoryExists(configured)) {
    start = configured;
  }
  const QStringList chosen =
      Prompt::OpenFiles(QStringLiteral("备份文件|*.zip;*.ZIP;*.bak;*.BAK"), false, start);
  if (chosen.isEmpty()) return;
  ArchivePath = chosen.first();
  StartArchiveCheck(ArchivePath);
}

void TFrm_Clt_RestoreFile::SpeedButton2Click() {
  if (Prompt::Question(QStringLiteral("是否确定删除？")) != plat::ui::Answer::Yes) return;
  // Runs from the last row up because removing a row shifts the later ones. With rows 1 and 2
  // ticked, an upward count would remove 1, find old row 2 at index 1 and step past it.
  // takeTopLevelItem() hands the item to the caller, hence the delete. Only the rows go; the
  // backup and its staged files are not touched.
  for (int i = ListView1->topLevelItemCount() - 1; i >= 0; --i) {
    if (ListView1->topLevelItem(i)->checkState(kColName) == Qt::Checked)
      delete ListView1->takeTopLevelItem(i);
  }
  // Removal changes which rows are odd, so the stripes are worked out again.
  RecolorRows();
}

void TFrm_Clt_RestoreFile::BitBtn4Click() {
  if (ListView1->topLevelItemCount() == 0) {
    Prompt::Info(QStringLiteral("请先选择备份文件！"));
    return;
  }
  // Plain copies are collected here on the GUI thread, so the worker never has to read list items.
  QVector<RestoreEntry> ticked;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (item->checkState(kColName) != Qt::Checked) continue;
    RestoreEntry e;
    e.name = item->data(kColName, kRoleName).toString();
    e.kindText = item->text(kColKind);
    e.dataFile = item->data(kColName, kRoleDataFile).toBool();
    e.stagedPath = item->data(kColName, kRoleStaged).toString();
    ticked << e;
  }
  if (ticked.isEmpty()) {
    Prompt::Info(QStringLiteral("请勾选您需要恢复的备份文件！"));
    return;
  }
  // Not beside another step on the book (a repair, a backup): it is named.
  const data::BookStepGate::Ticket turn = data::BookStepGate::TryTake(data::BookStep::Restore);
  if (!turn) {
    Prompt::Info(turn.Refusal());
    return;
  }
  // Asked with the ticket already in hand, so that no other step on the book can slip in between
  // the operator's OK and the start of the restore.
  if (Prompt::OkCancel(kWarning, QStringLiteral("提示")) != plat::ui::Answer::Ok) return;
  StartRestore(ticked, turn);
}

void TFrm_Clt_RestoreFile::SetAllChecks(int mode) {
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    // Mode 2 looks at the present state, so a ticked and a clear row swap; any mode other than 1
    // or 2 clears. The recolouring follows from itemChanged.
    const bool on = mode == 1 || (mode == 2 && item->checkState(kColName) != Qt::Checked);
    item->setCheckState(kColName, on ? Qt::Checked : Qt::Unchecked);
  }
}

void TFrm_Clt_RestoreFile::N16Click() { SetAllChecks(1); }
void TFrm_Clt_RestoreFile::N18Click() { SetAllChecks(0); }
void TFrm_Clt_RestoreFile::N4Click() { SetAllChecks(2); }

// Touches widgets, so the workers post it rather than call it.
void TFrm_Clt_RestoreFile::ShowWaitOverlayForList(bool show, const QString& text, bool closable) {
  try {
    if (closable) {
      plat::ui::ShowWaitOverlay(this, show, text);
    } else {
      plat::ui::ShowStepOverlay(this, show, text);
    }
  } catch (...) {
    // The overlay is a courtesy; the check or restore goes on without it.
  }
  // Stands outside the try block so that painting is switched back on even when taking the overlay
  // down throws.
  ListView1->setUpdatesEnabled(!show);
}

// The lambda holds its own copy of the path, although the argument refers to ArchivePath, which a
// later choice overwrites.
void TFrm_Clt_RestoreFile::StartArchiveCheck(const QString& path) {
  plat::ui::TMyAnonymousProcedure(this, [this, path](plat::ui::HandBack& back) {
    ArchiveCheckThread(back, path);
  }).Start();
}

// Runs on the worker: overlay up, check, then one step that stores the entries, fills the list and
// takes the overlay down. If the check throws, `result` is still empty and the same step leaves an
// empty list.
void TFrm_Clt_RestoreFile::ArchiveCheckThread(plat::ui::HandBack& back, const QString& path) {
  back.Post([this] { ShowWaitOverlayForList(true, kCheckingText); });
  ArchiveCheckResult result;
  try {
    result = CheckBackupFile(path);
  } catch (...) {
    // The archive counts as unreadable: nothing is offered for restore.
    core::WriteCaughtErrorLog(kRestoreErrorCode, -1, -1);
  }
  // The entries are copied into the step, which therefore does not depend on this function's local
  // `result`.
  back.Post([this, entries = result.entries] {
    BackupEntries = entries;
    FillArchiveList();
    ShowWaitOverlayForList(false, QString());
  });
  if (!result.message.isEmpty()) Prompt::Info(result.message);
}

void TFrm_Clt_RestoreFile::FillArchiveList() {
  // Setting ticks, icons and data would emit itemChanged and recolour the whole list for each
  // call; with signals blocked, the single RecolorRows() at the end does it.
  const QSignalBlocker block(ListView1);
  ListView1->clear();
  const QIcon dataIcon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  const QIcon printIcon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const RestoreEntry& e : BackupEntries) {
    // Constructing the item with the list as parent appends it and gives the list ownership.
    auto* item = new QTreeWidgetItem(ListView1, {e.name, e.kindText});
    item->setCheckState(kColName, Qt::Checked);
    item->setIcon(kColName, e.dataFile ? dataIcon : printIcon);
    item->setData(kColName, kRoleDataFile, e.dataFile);
    item->setData(kColName, kRoleStaged, e.stagedPath);
    item->setData(kColName, kRoleName, e.name);
  }
  // Long names (a print style in a folder of its own) read whole.
  for (int column : {kColName, kColKind}) {
    // Columns only grow. With a width of 380, contents needing 300 give 308 and 380 stays;
    // contents needing 450 give 458.
    const int before = ListView1->columnWidth(column);
    ListView1->resizeColumnToContents(column);
    ListView1->setColumnWidth(column, std::max(before, ListView1->columnWidth(column) + 8));
  }
  RecolorRows();
}

void TFrm_Clt_RestoreFile::StartRestore(const QVector<RestoreEntry>& ticked,
                                        const data::BookStepGate::Ticket& turn) {
  // Rows and ticket are captured by value, so the worker has its own and does not lean on the
  // click handler's locals.
  plat::ui::TMyAnonymousProcedure(this, [this, ticked, turn](plat::ui::HandBack& back) {
    RestoreThread(back, ticked, turn);
  }).Start();
}

// Runs on the worker, and the order matters: restore, overlay down, restart pass, result text,
// restart, and the ticket last. `turn` is taken by value because it is released here.
void TFrm_Clt_RestoreFile::RestoreThread(plat::ui::HandBack& back, const QVector<RestoreEntry>& ticked,
                                         data::BookStepGate::Ticket turn) {
  back.Post([this] { ShowWaitOverlayForList(true, kRestoringText, false); });
  RestoreOutcome outcome;
  try {
    outcome = RestoreEntries(ticked);
  } catch (const std::exception& e) {
    core::WriteErrorLog(kRestoreErrorCode, core::ExceptionText(e), -1, -1);
    outcome.failure = kRestoreFailedPrefix + core::ShownText(e);
  }
  // `cleared` is computed before posting, since `outcome` belongs to this function. When a restart
  // is due the rows are left alone, as the window is about to close.
  back.Post([this, cleared = outcome.stagingEmptied && !outcome.RestartNeeded()] {
    ShowWaitOverlayForList(false, QString());
    // The staged files of a refused backup are gone: its rows can restore nothing.
    if (cleared) {
      BackupEntries.clear();
      FillArchiveList();
    }
  });
  // Once the data file was replaced, the program never runs on with the old data's state;
  // a restart that cannot be prepared is not promised.
  const QString restartBlocked = outcome.RestartNeeded() ? GrantRestartPass() : QString();
  // `restartBlocked` is empty when no restart is needed or when the pass was granted, so the text
  // must come after the pass. It is shown before the restart is posted, while the window is still
  // there.
  Prompt::Info(outcome.Text(restartBlocked));
  if (outcome.RestartNeeded())
    back.Post([this, restartBlocked] { RestartProgram(restartBlocked.isEmpty()); });
  // Given back only now, so no other step on the book starts while the restore runs or its result
  // is being read.
  turn.Release();
}

void TFrm_Clt_RestoreFile::RestartProgram(bool relaunch) {
  // The restore has emptied the staging folder; this window's close does not run.
  done(QDialog::Accepted);
  // With no pass the window still closes as accepted, but no new program is started; the result
  // text was already given the reason.
  if (!relaunch) return;
  const QString notRestarted = RelaunchAfterRestore();
  if (!notRestarted.isEmpty()) Prompt::Info(ManualRestartText(notRestarted));
}

void TFrm_Clt_RestoreFile::keyPressEvent(QKeyEvent* event) {
  // Sends Esc through this class's reject(), with the same busy test and clean-up as the exit
  // button.
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFrm_Clt_RestoreFile::reject() {
  // A running check or restore keeps the window open until it has ended.
  if (!CloseAllowed()) return;
  {
    // Only tries the lock: if other work holds the staging folder, its files are left alone and
    // the GUI thread does not wait.
    std::unique_lock<std::mutex> lock(StagingFolderMutex(), std::try_to_lock);
    const QString staging = StagingFolder();
    if (lock.owns_lock() && plat::fs::DirectoryExists(staging)) {
      try {
        plat::fs::EmptyFolder(staging);
      } catch (...) {
        // Best effort on closing: the next check empties the folder again.
      }
    }
  }
  // The inner block has ended, so the staging lock is no longer held while the dialog closes.
  QDialog::reject();
}

void TFrm_Clt_RestoreFile::closeEvent(QCloseEvent* event) {
  if (!CloseAllowed()) {
    event->ignore();
    return;
  }
  // The event is refused even when closing is allowed, because reject() closes the dialog itself
  // after emptying the staging folder.
  event->ignore();
  reject();
}

}  // namespace backup

#include "moc_TFrm_Clt_RestoreFile.cpp"
