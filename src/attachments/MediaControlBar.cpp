/*
 * Ties a row of buttons, a slider and a time label to a media player that it uses but does not
 * create. Commands go one way, from clicks and slider moves to the player; the display is set from
 * the player's signals, so it also follows changes made elsewhere. ShowState covers the button's
 * face and what is enabled, ShowPosition the slider and the time text.
 */
#include "attachments/MediaControlBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <climits>

namespace attachments {
namespace {

// A click on the bar goes to the place clicked, not a page nearer to it.
class ClickToPlaceStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  // Changes one hint and hands the others to the base style, so the slider otherwise looks as
  // usual.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

// Needs a live player, since the first display at the end already queries it. The connections come
// before that display, and the source may be set before or after the bar is made.
MediaControlBar::MediaControlBar(QMediaPlayer* player, QWidget* parent) : QWidget(parent), m_player(player) {
  setObjectName(QStringLiteral("MediaControlBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  BtnPlayPause = new QPushButton(this);
  BtnPlayPause->setObjectName(QStringLiteral("BtnPlayPause"));
  BtnReplay = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("重播"), this);
  BtnReplay->setObjectName(QStringLiteral("BtnReplay"));
  TrackPosition = new QSlider(Qt::Horizontal, this);
  TrackPosition->setObjectName(QStringLiteral("TrackPosition"));
  // The length is unknown until the player reports a duration, so the slider has no room to move
  // at first.
  TrackPosition->setRange(0, 0);
  TrackPosition->setToolTip(QStringLiteral("点击或拖动可跳到该位置播放"));
  auto* sliderStyle = new ClickToPlaceStyle;
  // QWidget::setStyle does not take ownership of the style; making it a child of the slider ties
  // its lifetime to the slider's.
  sliderStyle->setParent(TrackPosition);
  TrackPosition->setStyle(sliderStyle);
  LB_Time = new QLabel(this);
  LB_Time->setObjectName(QStringLiteral("LB_Time"));
  for (QPushButton* b : {BtnPlayPause, BtnReplay}) {
    // Keeps Enter in a surrounding dialog from pressing these buttons as its default.
    b->setAutoDefault(false);
    // The buttons can be reached by Tab, but a mouse click does not take the focus from where it
    // was.
    b->setFocusPolicy(Qt::TabFocus);
  }
  layout->addWidget(BtnPlayPause);
  layout->addWidget(BtnReplay);
  layout->addWidget(TrackPosition, 1);
  layout->addWidget(LB_Time);

  connect(BtnPlayPause, &QPushButton::clicked, this, &MediaControlBar::PlayPauseClick);
  connect(BtnReplay, &QPushButton::clicked, this, &MediaControlBar::ReplayClick);
  // Every move of the operator's (a drag, a click on the bar, the keys, the
  // wheel) seeks; the player's own position updates do not come through here.
  connect(TrackPosition, &QSlider::actionTriggered, m_player,
          [this](int) { m_player->setPosition(TrackPosition->sliderPosition()); });
  connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaControlBar::ShowState);
  connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
    // The slider counts in int while the player reports 64-bit milliseconds, so the length is
    // capped at INT_MAX, about 24 days. The position is shown again afterwards because the slider
    // may have clamped it to the old, shorter range.
    TrackPosition->setRange(0, int(qMin<qint64>(duration, INT_MAX)));
    ShowPosition(m_player->position());
  });
  connect(m_player, &QMediaPlayer::positionChanged, this, &MediaControlBar::ShowPosition);
  connect(m_player, &QMediaPlayer::sourceChanged, this, [this] {
    // Clears the previous medium's length at once; the new one's arrives later through
    // durationChanged.
    TrackPosition->setRange(0, 0);
    ShowPosition(0);
    ShowState();
  });
  ShowState();
  ShowPosition(0);
}

// Cuts to whole seconds and counts a negative time as 0. 65000 gives 65 seconds and "01:05";
// 3725000 gives 3725 seconds and "1:02:05". The hours are not padded and have no upper limit.
QString MediaControlBar::TimeText(qint64 milliseconds) {
  const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
  const QString minutesSeconds = QStringLiteral("%1:%2")
                                     .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                     .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  return seconds >= 3600 ? QString::number(seconds / 3600) + QLatin1Char(':') + minutesSeconds
                         : minutesSeconds;
}

// Only asks the player to change; the button's text follows when playbackStateChanged calls
// ShowState. Paused and stopped are treated alike, and play resumes from the current position.
void MediaControlBar::PlayPauseClick() {
  if (m_player->source().isEmpty()) return;
  if (m_player->playbackState() == QMediaPlayer::PlayingState) {
    m_player->pause();
  } else {
    m_player->play();
  }
}

void MediaControlBar::ReplayClick() {
  if (m_player->source().isEmpty()) return;
  // Rewinding comes first, so a medium that is paused or already playing also starts over.
  m_player->setPosition(0);
  m_player->play();
}

void MediaControlBar::ShowState() {
  const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
  BtnPlayPause->setText(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
  BtnPlayPause->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  // Without a source, both buttons and the slider are disabled.
  const bool loaded = !m_player->source().isEmpty();
  for (QWidget* w : std::initializer_list<QWidget*>{BtnPlayPause, BtnReplay, TrackPosition})
    w->setEnabled(loaded);
}

void MediaControlBar::ShowPosition(qint64 position) {
  // While the operator holds the handle the slider is left alone, otherwise each report from the
  // player would pull it back. The time text goes on following the player.
  if (!TrackPosition->isSliderDown()) TrackPosition->setValue(int(qMin<qint64>(position, INT_MAX)));
  LB_Time->setText(TimeText(position) + QStringLiteral(" / ") + TimeText(m_player->duration()));
}

}  // namespace attachments

#include "moc_MediaControlBar.cpp"
