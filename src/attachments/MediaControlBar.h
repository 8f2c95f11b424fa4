#pragma once
// The controls under the media player's picture: play and pause on one button,
// replay from the start, the position as a slider that also seeks, and the
// time played of the whole ("01:05 / 03:20").
#include <QWidget>

class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;

namespace attachments {

class MediaControlBar : public QWidget {
  Q_OBJECT
 public:
  MediaControlBar(QMediaPlayer* player, QWidget* parent);

  QPushButton* BtnPlayPause;  // "播放" / "暂停"
  QPushButton* BtnReplay;     // "重播"
  QSlider* TrackPosition;     // milliseconds
  QLabel* LB_Time;

  // "mm:ss", or "h:mm:ss" from an hour on.
  static QString TimeText(qint64 milliseconds);

  void PlayPauseClick();
  void ReplayClick();

 private:
  void ShowState();
  void ShowPosition(qint64 position);

  QMediaPlayer* m_player;
};

}  // namespace attachments
