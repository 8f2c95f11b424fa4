#pragma once
// A chart of a few series over labelled points, as bars or as lines with
// square markers; every point carries its value as a mark, the title is red
// and bold. Marks never print over each other: a zero's is hidden, one that
// meets another moves away from its point, and one that finds no room near
// it is left to the hover, which shows every value. Over bars the marks stand
// upright, each as narrow as its bar. A series has the same colour in both kinds, and the marks
// and the value axis read as the owner formats values. Points are collected while the chart is in update mode
// and drawn once when the update ends. GUI thread.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

class QAbstractSeries;
class QChart;
class QChartView;
class QGraphicsSimpleTextItem;

namespace plat::chart {

class SeriesChart : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { Bars, Lines };
  SeriesChart(Kind kind, int seriesCount, QWidget* parent = nullptr);
  ~SeriesChart() override;

  Kind ChartKind() const { return m_kind; }

  // Update mode: points added meanwhile are drawn at EndUpdate. Nested calls count.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return m_updates > 0; }

  // Removes every point of every series.
  void Clear();
  void SetTitle(const QString& title);
  void SetSeriesTitle(int series, const QString& title);
  // Appends one point with its label to every series (one value per series).
  void AddPoint(const QString& label, const QVector<double>& values);
  // How a value reads in its mark and on the value axis (default: as it is, up
  // to 15 digits). Takes effect at the next drawing.
  void SetValueFormat(std::function<QString(double)> format);
  QString ValueText(double value) const;

  // What the chart holds.
  int SeriesCount() const { return m_titles.size(); }
  int PointCount() const { return m_labels.size(); }
  QString Label(int point) const { return m_labels.value(point); }
  double Value(int series, int point) const { return m_values.value(series).value(point); }
  QString SeriesTitle(int series) const { return m_titles.value(series); }
  QString Title() const { return m_title; }
  // What is drawn: the series and points of the last drawing.
  int DrawnPointCount() const { return m_drawnPoints; }
  QFont TitleFont() const;
  QColor TitleColor() const;
  // Value marks drawn: one per point of every series.
  int MarkCount() const;
  // The texts of the value marks drawn, series by series.
  QStringList MarkTexts() const;
  // The marks shown (not hidden), where they stand and what they read.
  QVector<QRectF> ShownMarkRects() const;
  QStringList ShownMarkTexts() const;
  // Where each bar stands, in the order of the marks (empty for a bar of
  // nothing, and none for lines).
  QVector<QRectF> BarRects() const;
  // What the hover over a point says: "三月 收入总额：66.66".
  QString HoverText(int series, int point) const;
  // What the hover says at a place of the chart's view: a bar's text over a
  // bar, nothing elsewhere (lines answer through their markers).
  QString HoverTextAt(const QPoint& viewPoint) const;
  // The labels of the value axis drawn, bottom up.
  QStringList AxisTexts() const;
  // The colour a series is drawn in (the same in both kinds), and the colours
  // of the series drawn last, in series order.
  static QColor SeriesColor(int series);
  QVector<QColor> DrawnColors() const;
  // Times the chart was drawn from its points.
  int DrawCount() const { return m_draws; }

  QChart* Chart() const { return m_chart; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Draw();
  void DrawBars();
  void DrawLines();
  // The value axis: nice ticks over [low, high], labelled in the value format.
  void AddValueAxis(double low, double high, const QList<QAbstractSeries*>& series);
  // The value marks of every point, kept on their points when the plot moves.
  void AddMarks();
  void PlaceMarks();

  Kind m_kind;
  QChart* m_chart = nullptr;
  QChartView* m_view = nullptr;
  QString m_title;
  QStringList m_titles;
  QStringList m_labels;
  QVector<QVector<double>> m_values;
  int m_updates = 0;
  int m_drawnPoints = 0;
  int m_draws = 0;
  QVector<QGraphicsSimpleTextItem*> m_marks;
  QVector<QPointF> m_markPoints;
  QVector<QAbstractSeries*> m_markSeries;
  QVector<QRectF> m_barAreas;  // each bar in values: category, value and zero
  QStringList m_axisTexts;
  std::function<QString(double)> m_format;
};

}  // namespace plat::chart
