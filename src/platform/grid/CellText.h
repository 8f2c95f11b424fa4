#pragma once
// Display texts of grid cells and summaries, as the column's editor kind shows them.
#include <QString>
#include <QVariant>

#include "platform/grid/GridTypes.h"

namespace plat::ui {

// A stored value as its plain text: numbers as the runtime prints them,
// dates "yyyy-mm-dd", booleans "True"/"False", NULL "".
QString ValueText(const QVariant& value);

// The text a cell of this column shows for the value: image-combo items by
// description (an unmatched value shows nothing), currency and calc columns
// through their number mask, date columns "yyyy-mm-dd" unless a mask is set,
// blob columns their first line, image columns nothing.
QString ColumnDisplayText(const GridColumn& column, const QVariant& value);

// Whether a tick-box cell shows its tick: a non-zero number, true, or a text
// other than "" and "0" ("True" included); NULL shows no tick.
bool IsCheckedValue(const QVariant& value);

// True when the value is a number (integer or floating point kinds).
bool IsNumericValue(const QVariant& value);

// A summary format without a digit placeholder ("合计") is a label shown as it stands.
bool IsLabelFormat(const QString& format);

}  // namespace plat::ui
