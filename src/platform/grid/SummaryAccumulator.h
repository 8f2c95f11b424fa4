#pragma once
// Running values of one summary over a set of rows. Sums are compensated
// (Neumaier) in extended precision, so that a total of many amounts such as
// 0.1 and 0.2 is exact to the digits a mask shows.
#include <QString>
#include <QVariant>

#include "platform/grid/GridTypes.h"

namespace plat::ui {

class SummaryAccumulator {
 public:
  // Extremes (Max, Min) are followed only when asked for.
  explicit SummaryAccumulator(bool extremes = true) : m_extremes(extremes) {}
  void Add(const QVariant& value);
  void AddRows(qint64 rows) { m_rows += rows; }  // rows counted without their values

  qint64 RowCount() const { return m_rows; }
  qint64 ValueCount() const { return m_values; }
  long double Sum() const { return m_sum + m_compensation; }
  // The summary's value: Count a row count, Max/Min the extreme value (number,
  // date or text), Sum/Average numbers; invalid when there is nothing to show.
  QVariant Result(SummaryKind kind) const;

 private:
  bool m_extremes = true;
  qint64 m_rows = 0;
  qint64 m_values = 0;  // non-NULL values
  long double m_sum = 0;
  long double m_compensation = 0;
  QVariant m_min;
  QVariant m_max;
};

// The text of a summary: a label format stands alone, a number goes through
// the format (or the column's display text when the format is empty), a
// date or text extreme shows as the column shows it, None shows nothing.
QString SummaryText(const SummaryItem& item, const GridColumn& column, const SummaryAccumulator& acc);

}  // namespace plat::ui
