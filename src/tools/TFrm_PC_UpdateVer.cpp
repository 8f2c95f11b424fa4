/*
 * Checks for a new program version, shows its notes, downloads the upgrader and hands over to it
 * by closing the program. The first showing starts the check on a worker, and its result in
 * CheckState decides whether the main button downloads or checks again. The download worker
 * reports through steps posted to the window and tests the result, the cancel flag and the
 * signature before the hand-over. data::UpgradeCancelled is shared by both sides: false means an
 * upgrade is under way, which also blocks closing unless m_leaving is set.
 */
#include "tools/TFrm_PC_UpdateVer.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "data/UpdateGlobals.h"
#include "platform/os/Shell.h"
#include "platform/os/VerifiedCopy.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_Main.h"
#include "shell/VersionCheck.h"
#include "tools/UpgradeDownload.h"

namespace tools {
namespace {

// Rounds the version to one decimal, halves upwards: 3.25 becomes 32.5, plus 0.5 gives 33, and 33
// / 10 is 3.3. With build 120 the text reads V3.3(Build120).
QString VersionText(const QString& build) {
  const double v = std::floor(core::ProgramVersion * 10 + 0.5) / 10;
  return QStringLiteral("V") + QString::asprintf("%.1f", v) + QStringLiteral("(Build") + build +
         QStringLiteral(")");
}

QLabel* MakeLabel(const QString& name, const QString& text, const QString& style) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  if (!style.isEmpty()) label->setStyleSheet(style);
  return label;
}

}  // namespace

// Puts the notes in as plain text, then formats ranges of the document with cursors. No text is
// inserted or removed after that, so offsets found in the text copy remain valid as document
// positions.
void FormatReleaseNotes(QTextBrowser* view, const QString& notes) {
  // A second check starts from plain text again.
  view->clear();
  // Formatting left at the cursor by earlier notes, such as a bold heading or a link, could
  // otherwise carry over to the new text.
  view->setCurrentCharFormat(QTextCharFormat());
  view->setPlainText(notes);
  QTextDocument* doc = view->document();
  const QString text = doc->toPlainText();
  const qsizetype length = text.size();
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  // toPlainText normally gives line feeds between paragraphs, so the second split is the usual
  // one; the first applies when paragraph separators are present.
  const QStringList lines = text.split(QChar(QChar::ParagraphSeparator)).size() > 1
                                ? text.split(QChar(QChar::ParagraphSeparator))
                                : text.split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    // The number of characters to embolden from the start of the line. The three headings have 3
    // with their full-width colon and the unknown text has 2; a release line gets its first 14, so
    // the rest of a longer one stays normal.
    int count = 0;
    if (line == QStringLiteral("增加：") || line == QStringLiteral("优化：") ||
        line == QStringLiteral("修正：")) {
      count = 3;
    } else if (line == QStringLiteral("未知")) {
      count = 2;
    } else if (line.contains(QStringLiteral("正式版发布！"))) {
      count = 14;
    } else {
      continue;
    }
    // Every search starts at the top: a repeated heading marks its first place.
    const QTextCursor found =
        doc->find(line, 0, QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
    // The whole-word search can miss a line that the split has found; such a line simply stays
    // unformatted.
    if (found.isNull()) continue;
    QTextCursor mark(doc);
    mark.setPosition(found.selectionStart());
    // The end is held within the text because QTextCursor ignores a position beyond the document,
    // which would leave nothing selected. With 10 characters in all and a start of 0, a count of
    // 14 ends at 10.
    mark.setPosition(int(std::min<qsizetype>(found.selectionStart() + count, length)),
                     QTextCursor::KeepAnchor);
    mark.mergeCharFormat(bold);
  }
  // Web addresses become links.
  static const QRegularExpression address(QStringLiteral(R"((https?://|www\.)[^\s<>"，。；）]+)"));
  // An address runs until white space, a quote, an angle bracket or one of the listed Chinese
  // marks, so the punctuation that closes a Chinese sentence does not become part of the link.
  for (auto it = address.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    QString href = m.captured(0);
    // Without a scheme the link would be ignored by LB_ContentLinkClick, which lets through http
    // and https only.
    if (href.startsWith(QStringLiteral("www."))) href.prepend(QStringLiteral("http://"));
    QTextCursor link(doc);
    link.setPosition(int(m.capturedStart()));
    link.setPosition(int(m.capturedEnd()), QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(href);
    format.setForeground(QColor(0, 102, 204));
    format.setFontUnderline(true);
    // Merging changes only the properties set above, so an address inside a bold line stays bold.
    link.mergeCharFormat(format);
  }
  // Moves the view's cursor to the top so that the notes are read from their beginning.
  QTextCursor start(doc);
  start.setPosition(0);
  view->setTextCursor(start);
}

TFrm_PC_UpdateVer::TFrm_PC_UpdateVer(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("在线升级"));
  setObjectName(QStringLiteral("TFrm_PC_UpdateVer"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(394, 481);

  auto* top = new QWidget;
  top->setFixedHeight(80);
  top->setStyleSheet(QStringLiteral("background: white;"));
  LB_Msg = MakeLabel(QStringLiteral("LB_Msg"), kNewVersionLine, QStringLiteral("font-weight: bold;"));
  LB_Msg->setWordWrap(true);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(42, 6, 6, 6);
  topLayout->addWidget(LB_Msg);

  LB_OldVer = MakeLabel(QStringLiteral("LB_OldVer"), QStringLiteral("当前版本："),
                        QStringLiteral("font-weight: bold;"));
  LB_NewVer = MakeLabel(QStringLiteral("LB_NewVer"), QStringLiteral("最新版本："),
                        QStringLiteral("color: red; font-weight: bold;"));
  LB_OldVer->setAlignment(Qt::AlignCenter);
  LB_NewVer->setAlignment(Qt::AlignCenter);
  LB_Title = MakeLabel(QStringLiteral("LB_Title"), QStringLiteral("升级内容："),
                       QStringLiteral("color: red; font-weight: bold;"));
  LB_Content = new QTextBrowser;
  LB_Content->setObjectName(QStringLiteral("LB_Content"));
  // The browser must not try to load a clicked page into itself. It still emits anchorClicked, and
  // the handler decides what is opened.
  LB_Content->setOpenLinks(false);
  LB_Content->setOpenExternalLinks(false);
  connect(LB_Content, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { LB_ContentLinkClick(url); });
  PB_Progress = new QProgressBar;
  PB_Progress->setObjectName(QStringLiteral("PB_Progress"));
  PB_Progress->setRange(0, 100);
  PB_Progress->setValue(0);
  // The gauge stays hidden until SetDownloadState(0) shows it at the start of a download.
  PB_Progress->hide();
  LB_Progress = MakeLabel(QStringLiteral("LB_Progress"), QString(), QStringLiteral("color: green;"));
  LB_Progress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  BitBtn1 = new QPushButton(QStringLiteral("立即升级(&U)"));
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  BitBtn1->setMinimumHeight(40);
  BitBtn2 = new QPushButton(QStringLiteral("退出(&C)"));
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setMinimumHeight(40);
  LB_CopyRight_S =
      MakeLabel(QStringLiteral("LB_CopyRight_S"), core::CopyrightShort, QStringLiteral("color: grey;"));
  LB_CopyRight_S->setWordWrap(true);
  LB_CopyRight_S->setCursor(Qt::PointingHandCursor);
  LB_OfficialURL = MakeLabel(QStringLiteral("LB_OfficialURL"), core::WebsiteUrl,
                             QStringLiteral("color: blue; text-decoration: underline;"));
  LB_OfficialURL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LB_OfficialURL->setCursor(Qt::PointingHandCursor);
  LB_OfficialURL->setToolTip(QStringLiteral("点击打开官方网站"));

  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 6, 0, 6);
  const int widths[7] = {5, 18, 18, 18, 18, 18, 5};
  // The stretch factors add up to 100 (5 + 5 x 18 + 5), so they can be read as percentages of the
  // width, with 5 as the margin on either side.
  for (int c = 0; c < 7; ++c) grid->setColumnStretch(c, widths[c]);
  grid->addWidget(LB_OldVer, 0, 1, 1, 5);
  grid->addWidget(LB_NewVer, 1, 1, 1, 5);
  grid->addWidget(LB_Title, 2, 1, 1, 5);
  grid->addWidget(LB_Content, 3, 1, 5, 5);
  grid->addWidget(PB_Progress, 8, 1, 1, 3);
  grid->addWidget(LB_Progress, 8, 4, 1, 2);
  grid->setRowMinimumHeight(9, 10);
  grid->addWidget(BitBtn1, 10, 1, 1, 2);
  grid->addWidget(BitBtn2, 10, 4, 1, 2);
  grid->setRowMinimumHeight(11, 20);
  grid->addWidget(LB_CopyRight_S, 12, 1, 1, 2);
  grid->addWidget(LB_OfficialURL, 12, 4, 1, 2);

  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(top);
  layout->addWidget(line);
  layout->addLayout(grid, 1);

  connect(BitBtn1, &QPushButton::clicked, this, &TFrm_PC_UpdateVer::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFrm_PC_UpdateVer::BitBtn2Click);
  // Labels have no clicked signal, so the clicks on these two are picked up in eventFilter.
  LB_OfficialURL->installEventFilter(this);
  LB_CopyRight_S->installEventFilter(this);
  // True stands for no upgrade under way, which lets the window close freely. BitBtn1Click sets it
  // to false when a download starts.
  data::UpgradeCancelled = true;
}

// Acts on the release of the mouse button, and returns true so that the label does not handle the
// click as well.
bool TFrm_PC_UpdateVer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == LB_OfficialURL) {
      plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl);
      return true;
    }
    if (watched == LB_CopyRight_S) {
      plat::ui::Prompt::Info(core::CopyrightLong);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The check starts by itself at the first showing only; later ones are started from the button.
void TFrm_PC_UpdateVer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  StartCheckUpdate();
}

void TFrm_PC_UpdateVer::closeEvent(QCloseEvent* event) {
  // While an upgrade is under way only 退出 leaves the window (Alt+F4 and the
  // window manager's close are refused).
  if (!m_leaving && !data::UpgradeCancelled) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape calls reject without a close event, so the same condition is needed here. An accepted
// close of the visible dialog passes through here too, so both tests have to agree.
void TFrm_PC_UpdateVer::reject() {
  if (!m_leaving && !data::UpgradeCancelled) return;
  QDialog::reject();
}

// ---- version check ------------------------------------------------------------------------------

void TFrm_PC_UpdateVer::StartCheckUpdate() {
  plat::ui::TMyAnonymousProcedure(this, &TFrm_PC_UpdateVer::CheckUpdateThread).Start();
}

// The worker changes the window only through posted steps: overlay on, overlay off, then the
// result. Resetting CheckState to 0 first keeps an older result from counting while the new check
// runs.
void TFrm_PC_UpdateVer::CheckUpdateThread(plat::ui::HandBack& back) {
  back.Post([this] {
    plat::ui::ShowWaitOverlay(this, true, QStringLiteral("正在检测新版本，请稍候......"));
    CheckState = 0;
  });
  // Stays 0 if the check throws, and ShowUpdateResult presents that as unknown.
  int state = 0;
  try {
    state = shell::CheckNewVersion();
  } catch (...) {
    // The check reports its own failures; the window shows the unknown state.
  }
  back.Post([this] { plat::ui::ShowWaitOverlay(this, false, QString()); });
  // The state travels by value and is stored in the same step that shows it, so the texts and what
  // the button does always change together.
  back.Post([this, state] {
    CheckState = state;
    ShowUpdateResult();
  });
  ++m_checks;
}

// State 1 means the program is up to date, 2 that a newer version is available; anything else is
// shown as a failed check.
void TFrm_PC_UpdateVer::ShowUpdateResult() {
  const int state = CheckState;
  const QString build = QString::number(core::BuildNumber);
  LB_OldVer->setText(QStringLiteral("当前版本：") + VersionText(build));
  QString notes;
  if (state == 1 || state == 2) {
    LB_NewVer->setText(QStringLiteral("最新版本：") + VersionText(data::NewVersionTitle));
    LB_Title->setText(data::NewVersionTitle.Get() + QStringLiteral("升级内容："));
    notes = shell::NewVersionContent;
    LB_Msg->setText(state == 1 ? QStringLiteral("    当前已经是最新版本！") : kNewVersionLine);
    BitBtn1->setText(QStringLiteral("立即升级(&U)"));
    // With nothing to upgrade the button is switched off. In state 2 and after a failed check it
    // stays as it was.
    if (state == 1) BitBtn1->setEnabled(false);
  } else {
    LB_NewVer->setText(QStringLiteral("最新版本：未知"));
    LB_Title->setText(build + QStringLiteral("升级内容："));
    notes = QStringLiteral("未知");
    LB_Msg->setText(QStringLiteral("    网络错误或更新文件不存在！"));
    // The caption matches the action: with a state other than 2, BitBtn1Click repeats the check
    // instead of downloading.
    BitBtn1->setText(QStringLiteral("立即检测(&U)"));
  }
  FormatReleaseNotes(LB_Content, notes);
}

// ---- buttons ------------------------------------------------------------------------------------

void TFrm_PC_UpdateVer::BitBtn1Click() {
  // The three conditions are tested in turn before anything is fetched. Each refusal returns with
  // UpgradeCancelled still unchanged, so the window can be closed and the button pressed again.
  if (CheckState == 2) {
    // Without the publisher's key nothing downloaded could be verified, so
    // nothing is downloaded: the product's web page is offered instead.
    if (!plat::os::Shell::Instance().HasPublisherKey()) {
      LB_Msg->setText(kUpgradeCannotVerifyLine);
      if (plat::ui::Prompt::Question(kUpgradeCannotVerify) == plat::ui::Answer::Yes) {
        plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl);
      }
      return;
    }
    // An upgrader that cannot write the install folder fails after the
    // program has closed: that is found out now, before anything is fetched.
    const QString refusal =
        UpgradeFolderRefusal(data::InstallFolder() + QStringLiteral("/bin"), data::InstalledDataFolder());
    if (!refusal.isEmpty()) {
      LB_Msg->setText(kUpgradeFolderLine);
      plat::ui::Prompt::Info(refusal);
      return;
    }
    // So does one that finds no private temporary folder to unpack in.
    const QString tempRefusal = UpgradeTempFolderRefusal(plat::os::TemporaryFolder());
    if (!tempRefusal.isEmpty()) {
      LB_Msg->setText(kUpgradeTempFolderLine);
      plat::ui::Prompt::Info(tempRefusal);
      return;
    }
    // The timer and the flag are set before the worker starts: the progress text counts from this
    // moment, and a flag still true would make the new download look cancelled.
    m_downloadStart.start();
    data::UpgradeCancelled = false;
    plat::ui::TMyAnonymousProcedure(this, &TFrm_PC_UpdateVer::DownloadUpdateThread).Start();
  } else {
    StartCheckUpdate();
  }
}

// Both flags must be set before close, because closeEvent and reject test them. The cancel flag
// also reaches the download worker, whose later steps check it before going on.
void TFrm_PC_UpdateVer::BitBtn2Click() {
  data::UpgradeCancelled = true;
  m_leaving = true;
  close();
}

// Only web links from the notes are opened; a file link or one without a scheme does nothing.
void TFrm_PC_UpdateVer::LB_ContentLinkClick(const QUrl& link) {
  const QString scheme = link.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
  plat::os::Shell::Instance().ShellOpen(link.toString());
}

// ---- download -----------------------------------------------------------------------------------

void TFrm_PC_UpdateVer::DownloadUpdateThread(plat::ui::HandBack& back) {
  back.Post([this] { SetDownloadState(0); });
  const QString result =
      DownloadUpgrader(data::UpdateUrl, data::UpdaterPath, data::UpgradeCancelled,
                       [this, &back](qint64 total, qint64 received) {
                         // The two sizes are captured by value, as the step may run after the
                         // callback has returned.
                         back.Post([this, total, received] { ShowDownloadProgress(total, received); });
                       });
  if (!result.isEmpty()) {
    // A failed or refused download never reads "开始升级": the button offers
    // the download again while the cause is shown.
    back.Post([this] { SetDownloadState(2); });
    plat::ui::Prompt::Info(result);
  } else if (!data::UpgradeCancelled) {
    // The step tests the cancel flag again when it runs, since the user may leave between the
    // posting and the display.
    back.Post([this] { SetDownloadState(1); });
    // The program closes next: the operator is told so, and that it comes back.
    plat::ui::Prompt::Info(kUpgradeHandOverText);
    // The data folder's file may have been replaced or removed while that was read.
    const QString upgrader = data::UpdaterPath;
    if (plat::os::Shell::Instance().VerifyPublisherSignature(upgrader)) {
      // The hand-over closes windows, so it is posted to the window instead of being done on the
      // worker.
      back.Post([this] { RunUpdater(); });
    } else {
      core::WriteErrorLog(
          QStringLiteral("upgrade_10006"),
          QStringLiteral("the downloaded upgrader %1 changed or went away after its check").arg(upgrader),
          -1);
      // Puts the button back to offering the download, because the file on disk can no longer be
      // used.
      back.Post([this] { SetDownloadState(2); });
      plat::ui::Prompt::Info(kUpgraderChangedAfterCheck);
    }
  }
  // Counts every run that reaches its end, whether it succeeded, failed or was cancelled.
  ++m_downloads;
}

// Mode 0 is a running download, 1 a finished one and 2 the return to the offer after a failure.
// Other values change nothing.
void TFrm_PC_UpdateVer::SetDownloadState(int mode) {
  switch (mode) {
    case 0:
      // A refusal said before (the install folder, the key) is no longer true once a download runs.
      LB_Msg->setText(kNewVersionLine);
      LB_Progress->clear();
      LB_Progress->show();
      // An earlier run may have left the gauge counting in thousandths or in its busy form, so
      // range and value are both reset.
      PB_Progress->setRange(0, 100);
      PB_Progress->setValue(0);
      BitBtn1->setEnabled(false);
      PB_Progress->show();
      BitBtn1->setText(QStringLiteral("正在下载(&U)"));
      break;
    case 1:
      // A window being left keeps its texts as they are.
      if (data::UpgradeCancelled) return;
      LB_Progress->clear();
      LB_Progress->hide();
      PB_Progress->hide();
      // The button stays disabled from mode 0: the worker goes on to the hand-over by itself, and
      // a click could only start a second download.
      BitBtn1->setText(QStringLiteral("开始升级(&U)"));
      break;
    case 2:
      LB_Progress->clear();
      LB_Progress->hide();
      // Undoes the disabling of mode 0, so the user can try again.
      BitBtn1->setEnabled(true);
      PB_Progress->hide();
      BitBtn1->setText(QStringLiteral("立即升级(&U)"));
      break;
    default:
      break;
  }
}

// Supplies the time since the download was started, or 0 if the timer has never run, so that the
// display below depends on nothing but its arguments.
void TFrm_PC_UpdateVer::ShowDownloadProgress(qint64 total, qint64 received) {
  ShowDownloadProgressAt(total, received, m_downloadStart.isValid() ? m_downloadStart.elapsed() : 0);
}

void TFrm_PC_UpdateVer::ShowDownloadProgressAt(qint64 total, qint64 received, qint64 elapsedMs) {
  LB_Progress->setText(DownloadProgressText(total, received, elapsedMs));
  // The gauge counts in thousandths, so lengths beyond 32 bits fit; an unknown
  // length shows the busy gauge.
  if (total > 0) {
    PB_Progress->setRange(0, 1000);
    // With 1,250,000,000 of 5,000,000,000 bytes the gauge shows 250 of 1000. The product is formed
    // in 64 bits and narrowed only after the division, and the minimum keeps an overlong count at
    // 1000.
    PB_Progress->setValue(int(std::min<qint64>(received, total) * 1000 / total));
  } else {
    PB_Progress->setRange(0, 0);
  }
}

void TFrm_PC_UpdateVer::RunUpdater() {
  // The user may have cancelled after the worker posted this step; in that case nothing is closed.
  if (data::UpgradeCancelled) return;
  // UpgradeCancelled is still false here, so without this flag closeEvent would refuse the close
  // that follows.
  m_leaving = true;
  close();
  // The main window's close sees the upgrader waiting: it exits without its
  // question and starts the upgrader once the program has ended.
  if (shell::TFrm_Main* main = shell::Frm_Main) main->close();
}

}  // namespace tools

#include "moc_TFrm_PC_UpdateVer.cpp"
