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

}  // namespace
