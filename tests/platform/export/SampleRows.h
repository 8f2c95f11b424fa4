#pragma once
// A small grid as displayed: one band row, six columns (text, a name holding a
// comma, amount "#,##0.00", plain count, date, status code shown as a word), a
// group header, two data rows, a group footer and the footer.
#include "platform/export/DisplayedRows.h"
#include "support/QtPrinters.h"

namespace exporttest {

plat::exporter::DisplayedRows SampleRows();

// `count` data rows of `columns` columns: text "r<i>c<j>" (unique) in even
// columns, the number i + j / 100 in odd ones.
plat::exporter::DisplayedRows ManyRows(int count, int columns);

}  // namespace exporttest
