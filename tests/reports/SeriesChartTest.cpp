// The chart layer: points collected in update mode are drawn once, every
// point carries its value mark, a clear empties every series.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QLocale>
#include <algorithm>

#include "platform/chart/SeriesChart.h"

namespace {

using plat::chart::SeriesChart;

TEST(SeriesChart, DrawsOncePerUpdateWithAMarkOnEveryPoint) {
  for (SeriesChart::Kind kind : {SeriesChart::Kind::Bars, SeriesChart::Kind::Lines}) {
    SCOPED_TRACE(kind == SeriesChart::Kind::Bars ? "bars" : "lines");
    SeriesChart chart(kind, 3);
    const int drawn = chart.DrawCount();
    chart.BeginUpdate();
    chart.BeginUpdate();
    chart.Clear();
    chart.SetSeriesTitle(0, "收入总额");
    for (int m = 0; m < 12; ++m) chart.AddPoint(QString::number(m + 1), {m * 1.5, 2.0, -12345.67});
    chart.EndUpdate();
    EXPECT_EQ(chart.DrawCount(), drawn);  // still inside the outer update
    EXPECT_EQ(chart.DrawnPointCount(), 0);
    chart.EndUpdate();
    EXPECT_EQ(chart.DrawCount(), drawn + 1);
    EXPECT_EQ(chart.DrawnPointCount(), 12);
    EXPECT_EQ(chart.MarkCount(), 36);
    EXPECT_DOUBLE_EQ(chart.Value(2, 11), -12345.67);
    EXPECT_EQ(chart.SeriesTitle(0), "收入总额");
    chart.EndUpdate();  // an unmatched end changes nothing
    EXPECT_EQ(chart.DrawCount(), drawn + 1);
    chart.Clear();
    EXPECT_EQ(chart.PointCount(), 0);
    EXPECT_EQ(chart.MarkCount(), 0);
  }
}

// The owner's format reads every mark and every label of the value axis, and
// a series keeps its colour when the operator turns from bars to lines.
TEST(SeriesChart, MarksAndAxisReadInTheOwnersFormatAndSeriesKeepTheirColours) {
  QVector<QColor> barColours;
  QVector<QColor> lineColours;
  for (SeriesChart::Kind kind : {SeriesChart::Kind::Bars, SeriesChart::Kind::Lines}) {
    SCOPED_TRACE(kind == SeriesChart::Kind::Bars ? "bars" : "lines");
    SeriesChart chart(kind, 3);
    chart.SetValueFormat([](double v) { return QStringLiteral("<%1>").arg(v, 0, 'f', 2); });
    chart.BeginUpdate();
    chart.AddPoint("一月", {2350.5, 15000.0, -12649.5});
    chart.AddPoint("二月", {0.0, 1.25, -1.25});
    chart.EndUpdate();
    EXPECT_EQ(chart.MarkTexts(),
              QStringList({"<2350.50>", "<0.00>", "<15000.00>", "<1.25>", "<-12649.50>", "<-1.25>"}));
    ASSERT_GE(chart.AxisTexts().size(), 2);
    for (const QString& text : chart.AxisTexts()) {
      EXPECT_TRUE(text.startsWith('<') && text.endsWith('>') && text.contains('.')) << text.toStdString();
    }
    (kind == SeriesChart::Kind::Bars ? barColours : lineColours) = chart.DrawnColors();
  }
  ASSERT_EQ(barColours.size(), 3);
  EXPECT_EQ(lineColours, barColours);
  EXPECT_NE(barColours[1], barColours[2]);
}

// A month of zeros, months of small figures beside large ones and a line's
// 5.55 beside its -5.55: no mark prints over another, nor over a bar beside
// its own (a wide figure over a short bar next to a tall one), at the sizes
// the chart has on a 1366x768 and a 1024x700 screen; zeros show no mark, and
// a value without a mark still reads on hover.
TEST(SeriesChart, MarksNeverPrintOverEachOther) {
  const QVector<QVector<double>> months = {
      {0, 0, 0},           {66.66, 88.80, -22.14},     {5.55, 0, 5.55}, {0.01, 0.02, -0.01},
      {12000, 9000, 3000}, {15000, 16500, -1500},      {8000, 8000, 0}, {300.5, 2500, -2199.5},
      {0, 5.55, -5.55},    {9197.9, 4234.56, 4963.34}, {1, 1, 0},       {20000, 0, 20000}};
  const QSize sizes[] = {QSize(1300, 560), QSize(960, 480)};
  for (SeriesChart::Kind kind : {SeriesChart::Kind::Bars, SeriesChart::Kind::Lines}) {
    for (const QSize& size : sizes) {
      SCOPED_TRACE(QStringLiteral("%1 %2x%3")
                       .arg(kind == SeriesChart::Kind::Bars ? "bars" : "lines")
                       .arg(size.width())
                       .arg(size.height())
                       .toStdString());
      SeriesChart chart(kind, 3);
      chart.SetValueFormat([](double v) { return QLocale(QLocale::English).toString(v, 'f', 2); });
      chart.SetSeriesTitle(1, "支出总额");
      chart.resize(size);
      chart.show();
      chart.BeginUpdate();
      for (int m = 0; m < months.size(); ++m) chart.AddPoint(QStringLiteral("%1月").arg(m + 1), months[m]);
      chart.EndUpdate();
      QApplication::processEvents();
      const QVector<QRectF> rects = chart.ShownMarkRects();
      const QStringList texts = chart.ShownMarkTexts();
      EXPECT_FALSE(texts.contains("0.00"));
      EXPECT_GE(texts.size(), 20) << "most values keep their mark";
      for (int a = 0; a < rects.size(); ++a)
        for (int b = a + 1; b < rects.size(); ++b)
          EXPECT_FALSE(rects[a].intersects(rects[b]))
              << texts[a].toStdString() << " / " << texts[b].toStdString();
      const QVector<QRectF> bars = chart.BarRects();
      EXPECT_EQ(bars.size(), kind == SeriesChart::Kind::Bars ? 36 : 0);
      for (int a = 0; a < rects.size(); ++a)
        for (const QRectF& bar : bars)
          EXPECT_FALSE(rects[a].intersects(bar)) << texts[a].toStdString() << " over a bar";
      EXPECT_EQ(chart.HoverText(1, 1), "2月 支出总额：88.80");
    }
  }
}

// A year whose last month's income stands far above its expense and balance,
// as a December of year-end receipts does: over bars every figure keeps its
// mark, and the hover over every bar says what it is.
TEST(SeriesChart, EveryBarKeepsItsFigureAndItsHover) {
  const QVector<QVector<double>> months = {{1200, 800, 400},
                                           {2350.5, 900, 1450.5},
                                           {433.1, 106.8, 326.3},
                                           {9, 0, 9},
                                           {0, 0, 0},
                                           {5000, 4800, 200},
                                           {300, 2500, -2200},
                                           {8000, 7999.99, 0.01},
                                           {15000, 3000, 12000},
                                           {900, 100, 800},
                                           {1000, 1000, 0},
                                           {98765.43, 4500, 94265.43}};
  int figures = 0;
  for (const QVector<double>& month : months)
    figures += int(std::count_if(month.begin(), month.end(), [](double v) { return v != 0; }));
  const QSize sizes[] = {QSize(1300, 560), QSize(960, 480), QSize(700, 360)};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    SeriesChart chart(SeriesChart::Kind::Bars, 3);
    chart.SetValueFormat([](double v) { return QLocale(QLocale::English).toString(v, 'f', 2); });
    chart.SetSeriesTitle(0, "收入总额");
    chart.SetSeriesTitle(1, "支出总额");
    chart.SetSeriesTitle(2, "收支差额");
    chart.resize(size);
    chart.show();
    chart.BeginUpdate();
    for (int m = 0; m < months.size(); ++m) chart.AddPoint(QStringLiteral("%1月").arg(m + 1), months[m]);
    chart.EndUpdate();
    QApplication::processEvents();
    const QStringList shown = chart.ShownMarkTexts();
    // A chart narrower than its figures leaves some to the hover.
    if (size.width() >= 960) {
      EXPECT_EQ(shown.size(), figures) << shown.join(' ').toStdString();
      EXPECT_TRUE(shown.contains("4,500.00") && shown.contains("94,265.43"));
    }
    const QVector<QRectF> rects = chart.ShownMarkRects();
    const QVector<QRectF> bars = chart.BarRects();
    for (int a = 0; a < rects.size(); ++a) {
      for (int b = a + 1; b < rects.size(); ++b) EXPECT_FALSE(rects[a].intersects(rects[b]));
      for (const QRectF& bar : bars) {
        if (bar.contains(rects[a].center())) continue;  // inside the end of its own bar
        EXPECT_FALSE(rects[a].intersects(bar)) << shown[a].toStdString();
      }
    }
    // The chart stands at the scene's corner: its places are the scene's.
    const auto* view = chart.findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < bars.size(); ++i) {
      if (bars[i].isNull()) continue;
      const QPoint at = view->mapFromScene(bars[i].center());
      EXPECT_EQ(chart.HoverTextAt(at), chart.HoverText(i / 12, i % 12)) << i;
    }
    EXPECT_EQ(chart.HoverTextAt(QPoint(2, 2)), QString());
  }
}

}  // namespace
