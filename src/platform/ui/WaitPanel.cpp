/*
 * Builds and paints the message box of a wait overlay and keeps its caption moving. The
 * constructor creates the child widgets once, with the bar and the second label hidden;
 * StartWaitAnimation then starts a timer whose ticks rewrite the caption through AdvanceDots.
 * SetProgress and KeepOpen each set a flag that makes Closable false, and neither flag is cleared
 * again. The children get their places in resizeEvent, as shares of the current size.
 */
#include "platform/ui/WaitPanel.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>

#include "platform/ui/ActivityIndicator.h"

namespace plat::ui {
namespace {

// A Windows colour value holds blue in its high byte: 16748568 is 0xFF9018, so red is 0x18, green
// 0x90 and blue 0xFF.
const QColor kPanelColor(0x18, 0x90, 0xFF);  // 16748568 as a Windows colour value

}  // namespace

WaitPanel::WaitPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GridPanel1"));
  // The widget is still hidden, so Qt holds the resize event back until it is shown. resizeEvent
  // uses the child pointers, which are not set yet at this point.
  resize(kPanelSize);

  m_indicator = new ActivityIndicator(this);
  m_indicator->setObjectName(QStringLiteral("AID_Content"));

  m_content = new QLabel(QStringLiteral("正在加载数据，请稍候......"), this);
  m_content->setObjectName(QStringLiteral("LB_Content"));
  m_content->setTextFormat(Qt::PlainText);
  m_content->setWordWrap(true);
  m_content->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  QFont font = m_content->font();
  font.setPixelSize(16);
  font.setBold(true);
  m_content->setFont(font);
  QPalette textPalette = m_content->palette();
  textPalette.setColor(QPalette::WindowText, Qt::white);
  m_content->setPalette(textPalette);

  m_bigContent = new QLabel(this);
  m_bigContent->setObjectName(QStringLiteral("LB_Big_Content"));
  m_bigContent->setTextFormat(Qt::PlainText);
  m_bigContent->setPalette(textPalette);
  m_bigContent->hide();

  m_close = new QToolButton(this);
  m_close->setObjectName(QStringLiteral("SpeedButton1"));
  m_close->setText(QStringLiteral("X"));
  m_close->setAutoRaise(true);
  m_close->setFocusPolicy(Qt::NoFocus);
  m_close->setCursor(Qt::ArrowCursor);
  QPalette buttonPalette = m_close->palette();
  buttonPalette.setColor(QPalette::ButtonText, Qt::white);
  m_close->setPalette(buttonPalette);
  // A click() from code reaches even a hidden button, so Closable is asked here as well.
  connect(m_close, &QToolButton::clicked, this, [this] {
    if (Closable()) emit CloseClicked();
  });

  m_bar = new QProgressBar(this);
  m_bar->setObjectName(QStringLiteral("PB_Progress"));
  // The range matches the permille of SetProgress, while %p shows whole per cent: 455 reads as
  // 45%.
  m_bar->setRange(0, 1000);
  m_bar->setTextVisible(true);
  m_bar->setFormat(QStringLiteral("%p%"));
  m_bar->hide();

  m_timer.setObjectName(QStringLiteral("Timer_Run"));
  m_timer.setInterval(500);
  connect(&m_timer, &QTimer::timeout, this, &WaitPanel::Timer_RunTimer);
}

void WaitPanel::StartWaitAnimation() {
  m_indicator->SetAnimate(true);
  // With an empty run the first tick shows one dot, so the six dots of the initial caption drop to
  // one and grow again.
  m_dotSuffix.clear();
  m_timer.start();
}

void WaitPanel::Timer_RunTimer() {
  // The caption is read back from the label, so a text given to SetContent between two ticks gets
  // the next dots without further bookkeeping.
  if (std::optional<QString> next = AdvanceDots(m_content->text(), m_dotSuffix)) m_content->setText(*next);
}

void WaitPanel::SetContent(const QString& text) { m_content->setText(text); }

QString WaitPanel::Content() const { return m_content->text(); }

void WaitPanel::SetProgress(const QString& step, int permille) {
  m_progressShown = true;
  m_close->hide();
  m_bigContent->setText(step);
  m_bigContent->show();
  // QProgressBar ignores a value outside its range; without the bound 1005 would leave the bar
  // where it was instead of full.
  m_bar->setValue(qBound(0, permille, 1000));
  m_bar->show();
}

void WaitPanel::KeepOpen() {
  m_keptOpen = true;
  m_close->hide();
}

QString WaitPanel::ProgressStep() const { return m_progressShown ? m_bigContent->text() : QString(); }

std::optional<QString> WaitPanel::AdvanceDots(const QString& caption, QString& dotSuffix) {
  QString base = caption;
  base.remove(QLatin1Char('.'));
  // The suffix stays untouched here, and the tick then leaves the label as it is.
  if (base.isEmpty()) return std::nullopt;
  // Five dots still grow to six; six start again at one. This function itself writes nothing but
  // dots, so the three symbols can come only from a suffix the caller passes in.
  if (dotSuffix.size() >= 6 || dotSuffix.contains(QStringLiteral("●")) ||
      dotSuffix.contains(QStringLiteral("→")) || dotSuffix.contains(QStringLiteral("○"))) {
    dotSuffix = QStringLiteral(".");
  } else {
    dotSuffix += QLatin1Char('.');
  }
  return base + dotSuffix;
}

void WaitPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kPanelColor);
  // Corner ellipses of 20 x 20.
  painter.drawRoundedRect(QRectF(rect()), 10.0, 10.0);
}

void WaitPanel::resizeEvent(QResizeEvent*) {
  // Four columns of 25, 28, 28 and 19 per cent; two rows of 60 and 40 per cent.
  const int w = width();
  const int h = height();
  const int c1 = w * 25 / 100;
  // 81 is 25 + 28 + 28, the right edge of the third column. At 450 x 180 c1 is 112, c3 is 364 and
  // the row edge r1 is 108.
  const int c3 = w * 81 / 100;
  const int r1 = h * 60 / 100;

  // The outer qMax keeps a tiny panel from giving a negative side. At the designed size 112 - 8 =
  // 104 is cut to 40, which puts the indicator at 36, 70.
  const int side = qMax(0, qMin(qMin(c1, h) - 8, 40));
  m_indicator->setGeometry((c1 - side) / 2, (h - side) / 2, side, side);
  m_content->setGeometry(QRect(QPoint(c1 + 3, 3), QPoint(c3 - 4, r1 - 10)));
  m_bigContent->setGeometry(QRect(QPoint(c1 + 3, r1 + 3), QPoint(c3 - 4, h - 4)));
  // The bar under the message, as wide as the message and the "X" column.
  const int barTop = r1 - 4;
  // QRect counts both corners as inside, so the bar is 18 pixels high: 104 to 121 at the designed
  // height, below a message that ends at 98.
  m_bar->setGeometry(QRect(QPoint(c1 + 3, barTop), QPoint(w - 12, barTop + 17)));
  // With a bar the step text starts 22 pixels below the bar's top and may use the width of the "X"
  // column, because SetProgress has hidden the "X".
  if (m_progressShown) m_bigContent->setGeometry(QRect(QPoint(c1 + 3, barTop + 22), QPoint(w - 12, h - 6)));
  m_close->setGeometry(w - 6 - 23, 3, 23, 24);
}

}  // namespace plat::ui

#include "moc_WaitPanel.cpp"
