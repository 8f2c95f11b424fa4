// The chart layer: points collected in update mode are drawn once, every
// point carries its value mark, a clear empties every series.
#include <gtest/gtest.h>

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

}  // namespace
