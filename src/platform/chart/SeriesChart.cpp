#include "platform/chart/SeriesChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace plat::chart {
namespace {

QString MarkText(double value) { return QLocale::c().toString(value, 'g', 15); }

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
  connect(m_chart, &QChart::plotAreaChanged, this, [this] { PlaceLineMarks(); });
  Draw();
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

int SeriesChart::MarkCount() const {
  if (m_kind == Kind::Lines) return m_marks.size();
  int marks = 0;
  for (QAbstractSeries* series : m_chart->series()) {
    auto* bars = qobject_cast<QBarSeries*>(series);
    if (bars == nullptr || !bars->isLabelsVisible()) continue;
    for (QBarSet* set : bars->barSets()) marks += set->count();
  }
  return marks;
}

QFont SeriesChart::TitleFont() const { return m_chart->titleFont(); }
QColor SeriesChart::TitleColor() const { return m_chart->titleBrush().color(); }

void SeriesChart::Draw() {
  qDeleteAll(m_marks);
  m_marks.clear();
  m_markPoints.clear();
  m_markSeries.clear();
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

void SeriesChart::DrawBars() {
  auto* series = new QBarSeries;
  for (int s = 0; s < m_titles.size(); ++s) {
    auto* set = new QBarSet(m_titles[s]);
    set->setLabelColor(QColor(33, 33, 33));  // the marks stand above the bars, on the plot's white
    for (double v : m_values[s]) set->append(v);
    series->append(set);
  }
  series->setLabelsVisible(true);
  series->setLabelsFormat(QStringLiteral("@value"));
  series->setLabelsPrecision(15);
  series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
  m_chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(m_labels);
  m_chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis;
  m_chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  double low = 0;
  double high = 0;
  for (const QVector<double>& values : m_values) {
    for (double v : values) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  // Room above (and below) the outermost bars for their marks.
  const double pad = (high - low) * 0.12;
  y->setRange(low < 0 ? low - pad : 0, high > 0 ? high + pad : 1);
  y->applyNiceNumbers();
}

void SeriesChart::DrawLines() {
  auto* x = new QBarCategoryAxis;
  x->append(m_labels);
  m_chart->addAxis(x, Qt::AlignBottom);
  auto* y = new QValueAxis;
  m_chart->addAxis(y, Qt::AlignLeft);
  double low = 0;
  double high = 0;
  for (int s = 0; s < m_titles.size(); ++s) {
    auto* line = new QLineSeries;
    line->setName(m_titles[s]);
    auto* squares = new QScatterSeries;
    squares->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    squares->setMarkerSize(8);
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
    squares->setColor(line->color());
    squares->setBorderColor(line->color());
    for (QAbstractSeries* part :
         {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(squares)}) {
      part->attachAxis(x);
      part->attachAxis(y);
    }
    for (QLegendMarker* marker : m_chart->legend()->markers(squares)) marker->setVisible(false);
  }
  const double pad = (high - low) * 0.12;
  y->setRange(low < 0 ? low - pad : 0, high > 0 ? high + pad : 1);
  y->applyNiceNumbers();
  for (const QPointF& point : m_markPoints) {
    auto* mark = new QGraphicsSimpleTextItem(MarkText(point.y()), m_chart);
    mark->setZValue(20);
    m_marks << mark;
  }
  PlaceLineMarks();
}

void SeriesChart::PlaceLineMarks() {
  for (int i = 0; i < m_marks.size(); ++i) {
    const QPointF at = m_chart->mapToPosition(m_markPoints[i], m_markSeries[i]);
    const QRectF box = m_marks[i]->boundingRect();
    m_marks[i]->setPos(at.x() - box.width() / 2, at.y() - box.height() - 6);
  }
}

}  // namespace plat::chart
