#pragma once
// The two workbook files of a report export, both written from a SheetGrid
// into one sheet; an existing file is replaced only by a complete one.
#include <QString>

#include "platform/report/SheetGrid.h"

namespace plat::report {

// Excel 97-2003 (.xls). Throws FileError.
void WriteXlsSheet(const SheetGrid& grid, const QString& path);
// Excel 2007 (.xlsx), pictures as PNG. Throws FileError.
void WriteXlsxSheet(const SheetGrid& grid, const QString& path);

}  // namespace plat::report
