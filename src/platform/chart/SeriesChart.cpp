#include "platform/chart/SeriesChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsSimpleTextItem>
#include <QHelpEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace plat::chart {
namespace {

QString PlainText(double value) { return QLocale::c().toString(value, 'g', 15); }

// The part of its month the bars of one month take together.
constexpr double kBarWidth = 0.8;

// One colour per series, whichever kind draws it (the light theme's first five).
const QColor kSeriesColors[] = {QColor(0x20, 0x9f, 0xdf), QColor(0x99, 0xca, 0x53), QColor(0xf6, 0xa6, 0x25),
                                QColor(0x6d, 0x5f, 0xd5), QColor(0xbf, 0x59, 0x3e)};

}  // namespace

SeriesChart::SeriesChart(Kind kind, int seriesCount, QWidget* parent) : QWidget(parent), m_kind(kind) {
  m_titles.resize(seriesCount);
  m_values.resize(seriesCount);
  m_chart = new QChart;
  QFont titleFont = m_chart->titleFont();
  titleFont.setBold(true);
  titleFont.setPointSize(std::max(titleFont.pointSize(), 12));
  m_chart->setTitleFont(titleFont);
  m_chart->setTitleBrush(QBrush(Qt::red));
  m_chart->setMargins(QMargins(0, 10, 0, 10));
  QLinearGradient background(0, 0, 0, 1);
  background.setCoordinateMode(QGradient::ObjectBoundingMode);
  background.setColorAt(0, QColor(225, 235, 250));
  background.setColorAt(1, Qt::white);
  m_chart->setBackgroundBrush(background);
  m_chart->setPlotAreaBackgroundBrush(Qt::white);
  m_chart->setPlotAreaBackgroundVisible(true);
  m_chart->legend()->setAlignment(Qt::AlignBottom);
  m_view = new QChartView(m_chart, this);
  m_view->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
  connect(m_chart, &QChart::plotAreaChanged, this, [this] { PlaceMarks(); });
  // Bars tell their value on hover through the view, whatever lies over them.
  m_view->viewport()->installEventFilter(this);
  Draw();
}

bool SeriesChart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_view->viewport() && event->type() == QEvent::ToolTip && m_kind == Kind::Bars) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = HoverTextAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text, m_view);
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QString SeriesChart::HoverTextAt(const QPoint& viewPoint) const {
  const QPointF at = m_chart->mapFromScene(m_view->mapToScene(viewPoint));
  const QVector<QRectF> bars = BarRects();
  const int points = int(m_labels.size());
  for (int i = 0; i < bars.size() && points > 0; ++i) {
    // A low bar is found a little above and below its ends too.
    if (!bars[i].isNull() && bars[i].adjusted(0, -3, 0, 3).contains(at))
      return HoverText(i / points, i % points);
  }
  return {};
}

SeriesChart::~SeriesChart() = default;

void SeriesChart::BeginUpdate() { ++m_updates; }

void SeriesChart::EndUpdate() {
  if (m_updates == 0) return;
  if (--m_updates == 0) Draw();
}

void SeriesChart::Clear() {
  m_labels.clear();
  for (QVector<double>& values : m_values) values.clear();
  if (!Updating()) Draw();
}

void SeriesChart::SetTitle(const QString& title) {
  m_title = title;
  m_chart->setTitle(title);
}

void SeriesChart::SetSeriesTitle(int series, const QString& title) {
  if (series < 0 || series >= m_titles.size()) return;
  m_titles[series] = title;
  if (!Updating()) Draw();
}

void SeriesChart::AddPoint(const QString& label, const QVector<double>& values) {
  m_labels << label;
  for (int s = 0; s < m_values.size(); ++s) m_values[s] << values.value(s);
  if (!Updating()) Draw();
}

void SeriesChart::SetValueFormat(std::function<QString(double)> format) { m_format = std::move(format); }

QString SeriesChart::ValueText(double value) const { return m_format ? m_format(value) : PlainText(value); }

int SeriesChart::MarkCount() const { return m_marks.size(); }

QStringList SeriesChart::MarkTexts() const {
  QStringList texts;
  for (const QGraphicsSimpleTextItem* mark : m_marks) texts << mark->text();
  return texts;
}

QStringList SeriesChart::AxisTexts() const { return m_axisTexts; }

QVector<QColor> SeriesChart::DrawnColors() const {
  QVector<QColor> colors;
  for (QAbstractSeries* series : m_chart->series()) {
    if (auto* bars = qobject_cast<QBarSeries*>(series)) {
      for (QBarSet* set : bars->barSets()) colors << set->color();
    } else if (series->type() == QAbstractSeries::SeriesTypeLine) {
      colors << static_cast<QLineSeries*>(series)->color();
    }
  }
  return colors;
}

QColor SeriesChart::SeriesColor(int series) {
  constexpr int count = int(std::size(kSeriesColors));
  return kSeriesColors[((series % count) + count) % count];
}

QFont SeriesChart::TitleFont() const { return m_chart->titleFont(); }
QColor SeriesChart::TitleColor() const { return m_chart->titleBrush().color(); }

void SeriesChart::Draw() {
  qDeleteAll(m_marks);
  m_marks.clear();
  m_markPoints.clear();
  m_markSeries.clear();
  m_barAreas.clear();
  m_axisTexts.clear();
  m_chart->removeAllSeries();
  for (QAbstractAxis* axis : m_chart->axes()) {
    m_chart->removeAxis(axis);
    delete axis;
  }
  if (m_kind == Kind::Bars) {
    DrawBars();
  } else {
    DrawLines();
  }
  m_drawnPoints = m_labels.size();
  ++m_draws;
}

void SeriesChart::AddValueAxis(double low, double high, const QList<QAbstractSeries*>& series) {
  // Room above (and below) the outermost points for their marks.
  const double pad = (high - low) * 0.12;
  QValueAxis nice;
  nice.setRange(low < 0 ? low - pad : 0, high > 0 ? high + pad : 1);
  nice.applyNiceNumbers();
  auto* y = new QCategoryAxis;
  y->setRange(nice.min(), nice.max());
  y->setStartValue(nice.min());
  y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  const int ticks = std::max(2, nice.tickCount());
  for (int i = 0; i < ticks; ++i) {
    const double value = nice.min() + (nice.max() - nice.min()) * i / (ticks - 1);
    const QString text = ValueText(std::abs(value) < 1e-12 ? 0.0 : value);
    if (m_axisTexts.contains(text)) continue;  // a format with fewer places than the step
    y->append(text, value);
    m_axisTexts << text;
  }
  m_chart->addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* s : series) s->attachAxis(y);
}

void SeriesChart::DrawBars() {
  auto* series = new QBarSeries;
  // Wide enough for a figure standing upright over each bar.
  series->setBarWidth(kBarWidth);
  double low = 0;
  double high = 0;
  const int sets = int(m_titles.size());
  for (int s = 0; s < sets; ++s) {
    auto* set = new QBarSet(m_titles[s]);
    set->setColor(SeriesColor(s));
    set->setBorderColor(SeriesColor(s));
    for (int i = 0; i < m_values[s].size(); ++i) {
      const double v = m_values[s][i];
      set->append(v);
      low = std::min(low, v);
      high = std::max(high, v);
      // The bar's middle: the sets share the middle half of their category.
      const double width = series->barWidth();
      const double left = i - width / 2 + s * width / sets;
      m_markPoints << QPointF(left + 0.5 * width / sets, v);
      m_markSeries << series;
      m_barAreas << QRectF(QPointF(left, std::max(v, 0.0)), QPointF(left + width / sets, std::min(v, 0.0)));
    }
    series->append(set);
  }
  m_chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(m_labels);
  m_chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  AddValueAxis(low, high, {series});
  AddMarks();
}

void SeriesChart::DrawLines() {
  auto* x = new QBarCategoryAxis;
  x->append(m_labels);
  m_chart->addAxis(x, Qt::AlignBottom);
  double low = 0;
  double high = 0;
  QList<QAbstractSeries*> drawn;
  for (int s = 0; s < m_titles.size(); ++s) {
    auto* line = new QLineSeries;
    line->setName(m_titles[s]);
    line->setColor(SeriesColor(s));
    auto* squares = new QScatterSeries;
    squares->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    squares->setMarkerSize(8);
    connect(squares, &QScatterSeries::hovered, this, [this, s](const QPointF& point, bool state) {
      if (state) QToolTip::showText(QCursor::pos(), HoverText(s, qRound(point.x())), m_view);
    });
    for (int i = 0; i < m_values[s].size(); ++i) {
      const double v = m_values[s][i];
      line->append(i, v);
      squares->append(i, v);
      low = std::min(low, v);
      high = std::max(high, v);
      m_markPoints << QPointF(i, v);
      m_markSeries << line;
    }
    m_chart->addSeries(line);
    m_chart->addSeries(squares);
    squares->setColor(SeriesColor(s));
    squares->setBorderColor(SeriesColor(s));
    for (QAbstractSeries* part :
         {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(squares)}) {
      part->attachAxis(x);
      drawn << part;
    }
    for (QLegendMarker* marker : m_chart->legend()->markers(squares)) marker->setVisible(false);
  }
  AddValueAxis(low, high, drawn);
  AddMarks();
}

void SeriesChart::AddMarks() {
  for (const QPointF& point : m_markPoints) {
    auto* mark = new QGraphicsSimpleTextItem(ValueText(point.y()), m_chart);
    mark->setBrush(QColor(33, 33, 33));  // on the plot's white
    mark->setZValue(20);
    // Over a bar the figure stands upright, as narrow as its bar: the bars
    // beside it leave it room however tall they are.
    if (m_kind == Kind::Bars) mark->setRotation(-90);
    m_marks << mark;
  }
  PlaceMarks();
}

void SeriesChart::PlaceMarks() {
  const QRectF plot = m_chart->plotArea();
  const QString zero = ValueText(0);
  // A mark wider than its bar must not print over the bars beside it: they
  // count as taken, each but the mark's own bar.
  const QVector<QRectF> bars = BarRects();
  QVector<QRectF> taken;
  for (int i = 0; i < m_marks.size(); ++i) {
    QGraphicsSimpleTextItem* mark = m_marks[i];
    // A zero says nothing the axis does not; every value shows on hover.
    if (mark->text() == zero) {
      mark->setVisible(false);
      continue;
    }
    const QPointF at = m_chart->mapToPosition(m_markPoints[i], m_markSeries[i]);
    const bool upright = mark->rotation() != 0;
    const QSizeF text = mark->boundingRect().size();
    const QRectF box(QPointF(0, 0), upright ? text.transposed() : text);
    // Above a point or a bar's top; below the end of a bar that goes down.
    const bool below = m_kind == Kind::Bars && m_markPoints[i].y() < 0;
    QRectF place(at.x() - box.width() / 2, below ? at.y() + 4 : at.y() - box.height() - 6, box.width(),
                 box.height());
    // The tallest bars leave no room above the plot: their figure stands inside the bar's end.
    if (upright && !below && place.top() < plot.top()) place.moveTop(at.y() + 3);
    if (upright && below && place.bottom() > plot.bottom()) place.moveBottom(at.y() - 3);
    const double natural = place.top();
    // Clear of the marks placed before it: moved away from its point, one
    // mark's height at a time; every move goes the same way, so it ends.
    const auto clear = [&](const QRectF& other) {
      if (!place.intersects(other)) return false;
      place.moveTop(below ? other.bottom() + 1 : other.top() - box.height() - 1);
      return true;
    };
    for (bool moved = true; moved;) {
      moved = false;
      for (const QRectF& other : taken) moved = clear(other) || moved;
      for (int b = 0; b < bars.size(); ++b) {
        if (b != i) moved = clear(bars[b]) || moved;
      }
    }
    // Too far from its point to be read as its value, or outside the plot:
    // left to the hover.
    const bool near = std::abs(place.top() - natural) <= 2 * box.height() + 2;
    const bool inside = place.top() >= plot.top() && place.bottom() <= plot.bottom();
    mark->setVisible(near && inside);
    if (!mark->isVisible()) continue;
    // Turned about its corner, an upright text stands above the point it is set at.
    mark->setPos(upright ? place.bottomLeft() : place.topLeft());
    taken << place;
  }
}

QString SeriesChart::HoverText(int series, int point) const {
  return QStringLiteral("%1 %2：%3").arg(Label(point), SeriesTitle(series), ValueText(Value(series, point)));
}

QVector<QRectF> SeriesChart::BarRects() const {
  QVector<QRectF> rects;
  QAbstractSeries* series = m_chart->series().value(0);
  if (m_kind != Kind::Bars || series == nullptr) return rects;
  for (const QRectF& area : m_barAreas) {
    // A bar of nothing has no height to print over.
    if (area.top() == area.bottom()) {
      rects << QRectF();
      continue;
    }
    rects << QRectF(m_chart->mapToPosition(area.topLeft(), series),
                    m_chart->mapToPosition(area.bottomRight(), series))
                 .normalized();
  }
  return rects;
}

QVector<QRectF> SeriesChart::ShownMarkRects() const {
  QVector<QRectF> rects;
  for (const QGraphicsSimpleTextItem* mark : m_marks)
    if (mark->isVisible()) rects << mark->sceneBoundingRect();
  return rects;
}

QStringList SeriesChart::ShownMarkTexts() const {
  QStringList texts;
  for (const QGraphicsSimpleTextItem* mark : m_marks)
    if (mark->isVisible()) texts << mark->text();
  return texts;
}

}  // namespace plat::chart

#include "moc_SeriesChart.cpp"
