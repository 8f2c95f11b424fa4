#pragma once
// The media player (在线播放视频/音频/Flash): the audio, video and Flash
// attachments of the opener one at a time. The shown row's stored file is
// copied into T_Video under its own stored name and played from there, with
// play, pause, replay and a position under the picture; a Flash file, and a
// file the player cannot play, show the notice with its export link instead.
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentRow.h"

class QAction;
class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QStackedWidget;
class QTextEdit;
class QToolBar;
class QVideoWidget;

namespace attachments {

class MediaControlBar;

class TFrm_Clt_PicFileVideo : public AttachmentDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_PicFileVideo(QWidget* owner = nullptr);
  ~TFrm_Clt_PicFileVideo() override;

  const AttachmentRows* FDM_Master1 = nullptr;
  QString FileName;
  int PicFileId = 0;

  int RecordTotal = 0;
  int RecordIndex = 0;  // 1-based

  QToolBar* ToolBar1;
  QAction* SpBtFirst;
  QAction* SpBtPrior;
  QAction* SpBtNext;
  QAction* SpBtLast;
  QAction* ToolButton5;  // 导出
  QAction* ToolButton4;  // 退出
  QTextEdit* RichEdit1;
  QStackedWidget* ViewStack;
  QVideoWidget* VideoView;
  QLabel* LB_Notice;  // Flash, a missing file or an audio file
  QLabel* StatusTotal;
  QLabel* StatusIndex;
  QMediaPlayer* Player;
  QAudioOutput* AudioOutput;
  MediaControlBar* Controls;

  // The copy being played ("" when none), and the rows the window steps through.
  QString PlayingCopy() const { return m_copy; }
  const AttachmentRows& MediaRows() const { return m_rows; }
  // The shown row's key.
  int CurrentPicFileId() const;

  void Navigate(int index);  // 1-based, clamped
  void ToolButton5Click();

 signals:
  void RowShown();
  // The shown file turned out to be one the player cannot play.
  void Unplayable();

 protected:
  void FormShow() override;

 private:
  void ShowRow();
  void ShowAttachmentInfo();
  void UpdateNavigation();
  void ShowUnplayable();

  AttachmentRows m_rows;
  QString m_copy;
  bool m_unplayable = false;
};

}  // namespace attachments
