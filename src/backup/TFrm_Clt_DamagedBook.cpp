/*
 * Shows the window that offers the found backups when the data file is damaged, and restores the
 * chosen one over it. OfferDamagedBookWayOut collects the archives, runs the window modally and
 * returns true only when it was accepted. Inside, RestoreClick asks for confirmation and starts
 * RestoreThread on a worker, which posts the outcome back to Restored on the GUI thread. Restored
 * either accepts the window or leaves it open for another choice. The list rows and m_archives
 * share one order, because the row number picks the archive.
 */
#include "backup/TFrm_Clt_DamagedBook.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "book/BookReplacement.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace backup {
namespace {

using plat::ui::Prompt;

// The numbers must follow the order of the header labels and of the texts given to each list item
// in the constructor.
enum ArchiveColumn { kArchiveColTime = 0, kArchiveColKind, kArchiveColSize, kArchiveColFile };

// In this Delphi-style format mm is the month and nn the minutes.
QString TimeText(const QDateTime& time) {
  return plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), time);
}

// Picks one of three texts: choose a backup, create the folder and copy one in, or copy one into
// the folder that exists. The last two ask for a restart because the archives are listed once,
// before the window is built.
QString Instruction(bool any) {
  if (any) {
    return QStringLiteral(
        "请从下面选择一个备份恢复（最新的在最上面）。备份会先经过检查；损坏的数据文件不会删除，"
        "会改名保留在数据文件夹中！");
  }
  const QString found = QStringLiteral("在【自动备份数据】文件夹和备份文件夹中没有找到备份文件。");
  const QString folder = core::AppBaseDir.Get() + QStringLiteral("/自动备份数据");
  // A book damaged before its first backup has no such folder yet.
  if (!plat::fs::DirectoryExists(folder)) {
    return found + QStringLiteral("请在【") + core::AppBaseDir.Get() +
           QStringLiteral("】中新建【自动备份数据】文件夹，将备份文件（*.zip）复制到其中后重新启动本软件！");
  }
  return found + QStringLiteral("请将备份文件（*.zip）复制到【") + folder +
         QStringLiteral("】文件夹后重新启动本软件！");
}

}  // namespace

TFrm_Clt_DamagedBook::TFrm_Clt_DamagedBook(const QString& damage, const QVector<StartArchive>& archives,
                                           QWidget* owner)
    : QDialog(owner), m_archives(archives) {
  // Both reject() and closeEvent() ask CloseAllowed, which this setting makes refuse while the
  // restore is running.
  RefuseCloseWhileBusy = true;
  setObjectName(QStringLiteral("Frm_Clt_DamagedBook"));
  setWindowTitle(core::ApplicationTitle() + QStringLiteral(" - 数据文件已损坏"));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  resize(680, 460);
  setMinimumSize(560, 360);

  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  // The headline in bold, then what is damaged and what to do.
  QStringList lines =
      (damage + QStringLiteral("\n") + Instruction(!archives.isEmpty())).split(QLatin1Char('\n'));
  // Escaping has to come before the tags are added, so that a < or & in the damage text, such as
  // in a path, is shown as it is. The split yields at least one line, so lines[0] exists even for
  // an empty text.
  for (QString& line : lines) line = line.toHtmlEscaped();
  lines[0] = QStringLiteral("<b>") + lines[0] + QStringLiteral("</b>");
  LB_Msg = new QLabel(lines.join(QStringLiteral("<br>")), this);
  LB_Msg->setTextFormat(Qt::RichText);
  LB_Msg->setWordWrap(true);
  LB_Msg->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addWidget(icon);
  top->addWidget(LB_Msg, 1);
  root->addLayout(top);

  ListView1 = new QTreeWidget(this);
  ListView1->setRootIsDecorated(false);
  ListView1->setHeaderLabels({QStringLiteral("备份时间"), QStringLiteral("类型"), QStringLiteral("大小"),
                              QStringLiteral("备份文件")});
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setColumnWidth(kArchiveColTime, 150);
  ListView1->setColumnWidth(kArchiveColKind, 90);
  ListView1->setColumnWidth(kArchiveColSize, 80);
  // Rows are added in the order of the archives and the list is never sorted, which lets
  // RestoreClick use the row number as an index into m_archives. The file column shows only the
  // name, so the tool tip carries the full path.
  for (const StartArchive& archive : archives) {
    auto* item = new QTreeWidgetItem(ListView1, {TimeText(archive.time), archive.kind, SizeText(archive.size),
                                                 plat::fs::ExtractFileName(archive.path)});
    item->setTextAlignment(kArchiveColSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setToolTip(kArchiveColFile, archive.path);
  }
  // The first archive is preselected, so the restore button has a choice to work with at once.
  if (!archives.isEmpty()) ListView1->setCurrentItem(ListView1->topLevelItem(0));
  ListView1->setVisible(!archives.isEmpty());
  root->addWidget(ListView1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtnRestore = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                  QStringLiteral("恢复所选备份(&O)"), this);
  BitBtnExit =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出(&C)"), this);
  BitBtnRestore->setMinimumHeight(36);
  BitBtnExit->setMinimumHeight(36);
  // Without a backup there is nothing to choose: the window only says where to put one.
  BitBtnRestore->setVisible(!archives.isEmpty());
  if (archives.isEmpty()) {
    // The minimum height of 360 would leave a gap where the hidden list was, so it is lifted
    // before the window shrinks to its text.
    setMinimumSize(560, 0);
    resize(600, sizeHint().height());
  }
  buttons->addWidget(BitBtnRestore);
  buttons->addWidget(BitBtnExit);
  root->addLayout(buttons);

  connect(BitBtnRestore, &QPushButton::clicked, this, &TFrm_Clt_DamagedBook::RestoreClick);
  // A double click takes the same way as the button, including the question.
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TFrm_Clt_DamagedBook::RestoreClick);
  connect(BitBtnExit, &QPushButton::clicked, this, &TFrm_Clt_DamagedBook::reject);
}

TFrm_Clt_DamagedBook::~TFrm_Clt_DamagedBook() = default;

// Each unit starts at exactly 1024 of the one below: 1023 gives "1023 B", 1536 gives "1.5 KB" and
// 1048576 gives "1.0 MB". Gigabytes get two decimals, so 1610612736 gives "1.50 GB".
QString TFrm_Clt_DamagedBook::SizeText(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
  if (bytes < qint64(1024) * 1024 * 1024)
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
  return QStringLiteral("%1 GB").arg(double(bytes) / (1024.0 * 1024 * 1024), 0, 'f', 2);
}

void TFrm_Clt_DamagedBook::RestoreClick() {
  // With no current item the index is -1, which the next check turns into a request to choose one.
  const int row = ListView1->indexOfTopLevelItem(ListView1->currentItem());
  if (row < 0 || row >= m_archives.size()) {
    Prompt::Info(QStringLiteral("请先选择一个备份！"));
    return;
  }
  const StartArchive archive = m_archives[row];
  const QString question =
      QStringLiteral("将用备份【") + plat::fs::ExtractFileName(archive.path) + QStringLiteral("】（") +
      TimeText(archive.time) +
      QStringLiteral(
          "）替换损坏的数据文件，此备份之后保存的数据将不在其中；损坏的数据文件会改名保留。"
          "\n\n确定继续吗？");
  if (Prompt::OkCancel(question) != plat::ui::Answer::Ok) return;
  // Logged before the worker starts, so the choice is on record however the restore ends.
  core::WriteErrorLog(kDamagedBookLogCode, QStringLiteral("the operator chose ") + archive.path, -1, -1);
  // The path is captured by value because the local archive is gone by the time the worker runs.
  plat::ui::TMyAnonymousProcedure(this, [this, path = archive.path](plat::ui::HandBack& back) {
    RestoreThread(back, path);
  }).Start();
}

void TFrm_Clt_DamagedBook::RestoreThread(plat::ui::HandBack& back, const QString& path) {
  // The book is being replaced: the overlay has no "X" and goes only with the result.
  back.Post([this] { plat::ui::ShowStepOverlay(this, true, kRestoringText); });
  DamagedBookRestoreOutcome outcome;
  try {
    outcome = RestoreOverDamagedBook(path, plat::Clock::Now());
  } catch (const std::exception& e) {
    // The log gets the exception's text, the operator the wording from ShownText. keptAs stays
    // empty here, which is how Restored recognises the failure.
    core::WriteErrorLog(kDamagedBookLogCode, core::ExceptionText(e), -1, -1);
    outcome.failure = kRestoreFailedPrefix + core::ShownText(e);
  }
  // The outcome is copied into the step, since the worker's own variable may be gone when the GUI
  // thread runs it. The overlay is taken down first so that the message box does not open beneath
  // it.
  back.Post([this, outcome] {
    plat::ui::ShowStepOverlay(this, false, QString());
    Restored(outcome);
  });
}

void TFrm_Clt_DamagedBook::Restored(const DamagedBookRestoreOutcome& outcome) {
  // keptAs, the name under which the damaged file was kept, decides between success and failure,
  // not the failure text. When it is empty the window stays open and another backup can be tried.
  if (outcome.keptAs.isEmpty()) {
    Prompt::Info(outcome.failure);
    return;
  }
  KeptAs = outcome.keptAs;
  QString text = QStringLiteral("数据文件已恢复！") +
                 data::KeptBookText(outcome.keptAs, outcome.removedOlder, QStringLiteral("损坏的数据文件"));
  // The data file is in place; what else the restore met is said too.
  if (!outcome.failure.isEmpty()) text += QStringLiteral("\n") + outcome.failure;
  Prompt::Info(text + QStringLiteral("\n请登录！"));
  // Ends the modal run with Accepted, which OfferDamagedBookWayOut reports as a restored data
  // file.
  accept();
}

void TFrm_Clt_DamagedBook::reject() {
  // A restore under way keeps the window open until it has ended.
  if (!CloseAllowed()) return;
  QDialog::reject();
}

// Refuses the title bar's close button while the restore runs. Otherwise QDialog's own handling
// goes on to reject(), which asks the same question again.
void TFrm_Clt_DamagedBook::closeEvent(QCloseEvent* event) {
  if (!CloseAllowed()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Returns true when a backup was restored and false when the operator left, also when there was no
// backup to offer. Each of its log entries uses the same code as those of the restore, so the
// whole course can be followed in the log.
bool OfferDamagedBookWayOut(const QString& damage) {
  const QVector<StartArchive> archives = ListStartArchives(StartArchiveFolders());
  core::WriteErrorLog(
      kDamagedBookLogCode,
      QStringLiteral("the damaged data file was refused; %1 backups offered").arg(archives.size()), -1, -1);
  auto* window = new TFrm_Clt_DamagedBook(damage, archives);
  // The result has to be taken before the window is released on the next line; KeptAs is not read
  // here.
  const bool restored = plat::ui::RunModal(window) == QDialog::Accepted;
  plat::ui::ReleaseWindow(window);
  if (!restored)
    core::WriteErrorLog(kDamagedBookLogCode, QStringLiteral("the operator left without a restore"), -1, -1);
  return restored;
}

}  // namespace backup

#include "moc_TFrm_Clt_DamagedBook.cpp"
