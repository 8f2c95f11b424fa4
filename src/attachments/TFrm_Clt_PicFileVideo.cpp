/*
 * Steps through the media rows of the opener and plays each from a copy in the video folder.
 * FormShow filters the rows and picks the first one to show; Navigate moves RecordIndex, then
 * refreshes the buttons and calls ShowRow, which resets the player, makes the copy and chooses
 * between picture and notice. Player failures come back through signals to ShowUnplayable. m_copy
 * links these steps: while it is empty there is nothing to play or export.
 */
#include "attachments/TFrm_Clt_PicFileVideo.h"

#include <QAction>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "attachments/AttachmentNames.h"
#include "attachments/MediaControlBar.h"
#include "attachments/MediaPage.h"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"
#include "platform/ui/Prompts.h"

namespace attachments {

namespace {
// Must stay above kExportNotice, which is built from it: constants of one source file are
// initialised in the order they are written.
const QString kFlashText = QStringLiteral("若该视频/音频/Flash不能正常在线播放，请导出后再播放！！！");
// The notice with its link, which exports the shown file.
const QString kExportNotice =
    QStringLiteral("<a href=\"ShowForm_DC\" title=\"点击导出\">") + kFlashText + QStringLiteral("</a>");
}  // namespace

TFrm_Clt_PicFileVideo::TFrm_Clt_PicFileVideo(QWidget* owner) : AttachmentDialog(owner) {
  setObjectName(QStringLiteral("TFrm_Clt_PicFileVideo"));
  setWindowTitle(QStringLiteral("在线播放视频/音频/Flash"));
  QVBoxLayout* layout = MakeColumn();
  ToolBar1 = MakeToolBar(QStringLiteral("CoolBar1"));
  SpBtFirst = AddTool(ToolBar1, "SpBtFirst", QStringLiteral("首条(&F)"), QStyle::SP_MediaSkipBackward);
  SpBtPrior = AddTool(ToolBar1, "SpBtPrior", QStringLiteral("上一条(&P)"), QStyle::SP_MediaSeekBackward);
  SpBtNext = AddTool(ToolBar1, "SpBtNext", QStringLiteral("下一条(&N)"), QStyle::SP_MediaSeekForward);
  SpBtLast = AddTool(ToolBar1, "SpBtLast", QStringLiteral("尾条(&E)"), QStyle::SP_MediaSkipForward);
  ToolBar1->addSeparator();
  ToolButton5 = AddTool(ToolBar1, "ToolButton5", QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
  ToolButton4 = AddExitTool(ToolBar1, layout);

  auto* body = new QHBoxLayout();
  RichEdit1 = MakeDetailsPane();
  VideoView = new QVideoWidget(this);
  VideoView->setObjectName(QStringLiteral("VideoView"));
  LB_Notice = new QLabel(this);
  LB_Notice->setObjectName(QStringLiteral("LB_Notice"));
  LB_Notice->setAlignment(Qt::AlignCenter);
  LB_Notice->setWordWrap(true);
  LB_Notice->setTextFormat(Qt::RichText);
  ViewStack = new QStackedWidget(this);
  ViewStack->addWidget(VideoView);
  ViewStack->addWidget(LB_Notice);
  Player = new QMediaPlayer(this);
  AudioOutput = new QAudioOutput(this);
  Player->setAudioOutput(AudioOutput);
  Player->setVideoOutput(VideoView);
  Controls = new MediaControlBar(Player, this);
  auto* picture = new QVBoxLayout();
  // The controls sit under the stack, not inside a page of it, so they stay reachable while an
  // audio file shows the notice.
  picture->addWidget(ViewStack, 1);
  picture->addWidget(Controls);
  body->addWidget(RichEdit1);
  body->addLayout(picture, 1);
  layout->addLayout(body, 1);

  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  StatusTotal = new QLabel(QStringLiteral("总条数："), status);
  StatusIndex = new QLabel(QStringLiteral("当前条："), status);
  StatusTotal->setMinimumWidth(105);
  status->addWidget(StatusTotal);
  status->addWidget(StatusIndex);
  layout->addWidget(status);

  // A file the player cannot play shows the notice with its export link, not a black pane.
  connect(Player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
    if (error != QMediaPlayer::NoError) ShowUnplayable();
  });
  // One bad file may be reported here and through errorOccurred; m_unplayable lets only the first
  // report act.
  connect(Player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::InvalidMedia) ShowUnplayable();
  });

  connect(SpBtFirst, &QAction::triggered, this, [this] { Navigate(1); });
  connect(SpBtPrior, &QAction::triggered, this, [this] { Navigate(RecordIndex - 1); });
  connect(SpBtNext, &QAction::triggered, this, [this] { Navigate(RecordIndex + 1); });
  connect(SpBtLast, &QAction::triggered, this, [this] { Navigate(RecordTotal); });
  connect(ToolButton5, &QAction::triggered, this, &TFrm_Clt_PicFileVideo::ToolButton5Click);
  connect(ToolButton4, &QAction::triggered, this, &QDialog::reject);
  // A click inside the notice follows the page's rule: its link exports, nothing else navigates.
  connect(LB_Notice, &QLabel::linkActivated, this, [this](const QString& link) {
    if (MediaLinkAction(link) == MediaLink::Export) ToolButton5Click();
  });
  for (QAction* a : {SpBtPrior, SpBtNext}) a->setShortcutContext(Qt::WindowShortcut);
  SpBtPrior->setShortcut(QKeySequence(Qt::Key_Left));
  SpBtNext->setShortcut(QKeySequence(Qt::Key_Right));
}

// Playback ends while the video and audio outputs, children of the window like the player, still
// exist.
TFrm_Clt_PicFileVideo::~TFrm_Clt_PicFileVideo() { Player->stop(); }

// Gives 0 when no row is shown. RecordIndex counts from 1 and m_rows from 0, hence the step down
// by one.
int TFrm_Clt_PicFileVideo::CurrentPicFileId() const {
  return RecordIndex >= 1 && RecordIndex <= m_rows.size() ? m_rows[RecordIndex - 1].picfileid : 0;
}

void TFrm_Clt_PicFileVideo::FormShow() {
  if (FDM_Master1 != nullptr) {
    for (const AttachmentRow& row : *FDM_Master1) {
      if (IsMediaType(row.filetype)) m_rows.push_back(row);
    }
  }
  RecordTotal = m_rows.size();
  // The first row is the fallback when the opener's key is not among the media rows; 0 means there
  // are none. If the key belongs to the second of three media rows, the loop stops changing it at
  // i = 1 and RecordIndex is 2.
  RecordIndex = RecordTotal > 0 ? 1 : 0;
  for (int i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i].picfileid == PicFileId) RecordIndex = i + 1;
  }
  UpdateNavigation();
  ShowRow();
}

void TFrm_Clt_PicFileVideo::UpdateNavigation() {
  StatusTotal->setText(QStringLiteral("总条数：") + QString::number(RecordTotal));
  StatusIndex->setText(QStringLiteral("当前条：") + QString::number(RecordIndex));
  // With no rows (0 of 0) or a single row (1 of 1) all four comparisons fail and every step button
  // is disabled.
  SpBtFirst->setEnabled(RecordIndex > 1);
  SpBtPrior->setEnabled(RecordIndex > 1);
  SpBtNext->setEnabled(RecordIndex < RecordTotal);
  SpBtLast->setEnabled(RecordIndex < RecordTotal);
}

void TFrm_Clt_PicFileVideo::Navigate(int index) {
  // qBound needs a lower limit no greater than the upper one, so an empty list has to leave before
  // the clamp.
  if (RecordTotal == 0) return;
  index = qBound(1, index, RecordTotal);
  // A step past the end is clamped back to the shown row and must not restart it: at row 3 of 3, a
  // request for 4 becomes 3 and returns here.
  if (index == RecordIndex) return;
  RecordIndex = index;
  UpdateNavigation();
  ShowRow();
}

void TFrm_Clt_PicFileVideo::ShowRow() {
  // The player lets go of the previous file before the next copy is written, which may have the
  // same name. The remaining state is reset with it, so nothing of the last row carries over to
  // this one.
  Player->stop();
  Player->setSource(QUrl());
  m_copy.clear();
  m_unplayable = false;
  Controls->setEnabled(false);
  if (RecordIndex < 1) return;
  const AttachmentRow& row = m_rows[RecordIndex - 1];
  ShowAttachmentInfo();
  const QString notice = kExportNotice;
  // The copy carries the shown row's own stored name, so its extension is the row's type.
  const QString source = AttachmentFolder() + row.filename;
  // The name is checked before it serves as a copy target. m_copy is set only once the copy
  // succeeded, so an unsuitable name, a missing file and a failed copy all end in the same message
  // below.
  if (IsSafeStoredName(row.filename) && plat::fs::FileExists(source)) {
    plat::fs::ForceDirectories(VideoFolder());
    if (plat::fs::CopyFileReplace(source, VideoFolder() + row.filename))
      m_copy = VideoFolder() + row.filename;
  }
  // The page gets the height of the stack less 190, but never a negative one: 600 gives 410, and
  // 150 gives 0.
  if (!m_copy.isEmpty()) {
    // The player page beside the copy: a failure (a full disk) is told in the
    // status bar; the copy itself still plays.
    const QString failure = WriteMediaPage(m_copy, qMax(0, ViewStack->height() - 190));
    if (auto* status = findChild<QStatusBar*>()) {
      if (failure.isEmpty())
        status->clearMessage();
      else
        status->showMessage(failure);
    }
  }
  // Order matters: a missing copy is told first, whatever its type. A Flash file is never handed
  // to the player, so its controls stay disabled.
  if (m_copy.isEmpty()) {
    LB_Notice->setText(QStringLiteral("视频不存在！"));
    ViewStack->setCurrentWidget(LB_Notice);
  } else if (IsFlashType(row.filetype)) {
    LB_Notice->setText(notice);
    ViewStack->setCurrentWidget(LB_Notice);
  } else {
    // Upper case makes the comparison independent of how the type was stored: ".mp3" and ".MP3"
    // both count as audio.
    const QString type = plat::rtl::UpperAscii(row.filetype);
    const bool audio =
        type == QLatin1String(".MP3") || type == QLatin1String(".AAC") || type == QLatin1String(".WAV");
    if (audio) {
      // The label shows rich text, so the name is escaped before it is joined with the link.
      LB_Notice->setText(QStringLiteral("♪ ") + row.username.toHtmlEscaped() + QStringLiteral("<br><br>") +
                         notice);
      ViewStack->setCurrentWidget(LB_Notice);
    } else {
      ViewStack->setCurrentWidget(VideoView);
    }
    // Enabled before the source is set, because a failure reported during setSource disables the
    // controls again through ShowUnplayable. The same report sets m_unplayable, and play is then
    // skipped.
    Controls->setEnabled(true);
    Player->setSource(QUrl::fromLocalFile(m_copy));
    if (!m_unplayable) Player->play();
  }
  // Also emitted when the file is missing or is Flash, but not when there is no row at all.
  emit RowShown();
}

void TFrm_Clt_PicFileVideo::ShowUnplayable() {
  // Without a copy the pane already says that the file is missing, and that message must not be
  // replaced by the export link.
  if (m_copy.isEmpty() || m_unplayable) return;
  m_unplayable = true;
  Controls->setEnabled(false);
  // An audio file shows the notice already, under its name.
  if (ViewStack->currentWidget() != LB_Notice) LB_Notice->setText(kExportNotice);
  ViewStack->setCurrentWidget(LB_Notice);
  emit Unplayable();
}

void TFrm_Clt_PicFileVideo::ShowAttachmentInfo() {
  // Needs a valid RecordIndex; ShowRow returns before this call when there is no row.
  const AttachmentRow& row = m_rows[RecordIndex - 1];
  const QString label = QStringLiteral("<span style=\"color:black;font-weight:normal\">%1</span><br>");
  const QString value = QStringLiteral("<span style=\"color:red;font-weight:bold\">%1</span><br><br>");
  RichEdit1->setHtml(label.arg(QStringLiteral("图片名称：")) + value.arg(row.username.toHtmlEscaped()) +
                     label.arg(QStringLiteral("备注：")) + value.arg(row.remark.toHtmlEscaped()) +
                     label.arg(QStringLiteral("文件大小：")) + value.arg(row.filesize.toHtmlEscaped()));
}

void TFrm_Clt_PicFileVideo::ToolButton5Click() {
  if (RecordIndex < 1) return;
  const AttachmentRow& row = m_rows[RecordIndex - 1];
  // Looked for again on disk, since the copy may have been removed after the row was shown.
  if (m_copy.isEmpty() || !plat::fs::FileExists(m_copy)) {
    plat::ui::Prompt::Info(QStringLiteral("视频不存在！"));
    return;
  }
  const QString type = row.filetype;
  // Offers the extension in both cases, for file systems that tell them apart: ".mp4" gives
  // "*.mp4;*.MP4".
  const QString filter = QStringLiteral("视频文件|*") + plat::rtl::LowerAscii(type) + QStringLiteral(";*") +
                         plat::rtl::UpperAscii(type);
  const plat::ui::SaveChoice choice = plat::ui::Prompt::SaveFile(row.username, filter, QString());
  if (!choice.accepted || choice.path.isEmpty()) return;
  plat::fs::CopyFileReplace(m_copy, choice.path);
}

}  // namespace attachments

#include "moc_TFrm_Clt_PicFileVideo.cpp"
