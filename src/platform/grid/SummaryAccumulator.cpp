/*
 * Collects the values of a summary one by one and turns the result into display text. Add updates
 * counts, sum and extremes together, so one accumulator can answer several summary kinds through
 * Result. SummaryText then chooses between label, number mask and column display. An invalid
 * result becomes an empty text.
 */
#include "platform/grid/SummaryAccumulator.h"

#include <cmath>

#include "platform/grid/CellText.h"
#include "platform/rtl/Delphi.h"

namespace plat::ui {

namespace {

// Orders two non-NULL values of one column: numbers by value, dates by time, others by text.
int CompareValues(const QVariant& a, const QVariant& b) {
  if (IsNumericValue(a) && IsNumericValue(b)) {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Values that QVariant cannot order against each other are compared by their text.
  const QPartialOrdering order = QVariant::compare(a, b);
  if (order == QPartialOrdering::Less) return -1;
  if (order == QPartialOrdering::Greater) return 1;
  if (order == QPartialOrdering::Equivalent) return 0;
  return QString::compare(ValueText(a), ValueText(b));
}

}  // namespace

void SummaryAccumulator::Add(const QVariant& value) {
  ++m_rows;
  // NULL counts as a row but not as a value: 10, NULL, 20 give Count 3 and Average 15.
  if (!value.isValid() || value.isNull()) return;
  ++m_values;
  if (IsNumericValue(value)) {
    const long double x = value.toDouble();
    const long double t = m_sum + x;
    // Recovers what rounding cut from t, starting from the larger operand. With three digits of
    // precision, 100 + 0.4 gives t = 100, and (100 - t) + 0.4 saves the 0.4.
    if (std::fabs(m_sum) >= std::fabs(x))
      m_compensation += (m_sum - t) + x;
    else
      m_compensation += (x - t) + m_sum;
    m_sum = t;
  }
  if (!m_extremes) return;
  if (!m_min.isValid() || CompareValues(value, m_min) < 0) m_min = value;
  if (!m_max.isValid() || CompareValues(value, m_max) > 0) m_max = value;
}

QVariant SummaryAccumulator::Result(SummaryKind kind) const {
  switch (kind) {
    case SummaryKind::Count:
      return m_rows;
    case SummaryKind::Max:
      return m_max;
    case SummaryKind::Min:
      return m_min;
    case SummaryKind::None:
      return {};
    case SummaryKind::Sum:
      return static_cast<double>(Sum());
    case SummaryKind::Average:
      // Avoids dividing by zero; Sum, by contrast, shows 0 when there are no values.
      if (m_values == 0) return {};
      return static_cast<double>(Sum() / m_values);
  }
  return {};
}

QString SummaryText(const SummaryItem& item, const GridColumn& column, const SummaryAccumulator& acc) {
  if (IsLabelFormat(item.format) && !item.format.isEmpty()) return item.format;
  if (item.kind == SummaryKind::None) return {};
  const QVariant value = acc.Result(item.kind);
  if (!value.isValid()) return {};
  // A count ignores the number format.
  if (item.kind == SummaryKind::Count) return QString::number(value.toLongLong());
  if (IsNumericValue(value)) {
    if (!item.format.isEmpty()) return rtl::FormatFloat(item.format, value.toDouble());
    if (column.kind == ColumnEditorKind::Currency || column.kind == ColumnEditorKind::Calc)
      return ColumnDisplayText(column, value);
    return ValueText(value);
  }
  return ColumnDisplayText(column, value);
}

}  // namespace plat::ui
