#pragma once
// The shared-string table of an Excel 97-2003 workbook read straight from its
// file: the OLE2 container's "Workbook" stream, its SST record and every
// CONTINUE record after it. The import compares FreeXL's texts with these, so
// that a text FreeXL cannot read whole (it loses its way in texts continued
// over several records) refuses the workbook instead of importing a garbled
// text.
#include <QString>
#include <QStringList>

namespace plat::sheet {

// The texts in table order; empty for a workbook without an SST record.
// FileError when the container or the table cannot be read.
QStringList ReadBiff8SharedStrings(const QString& path);

}  // namespace plat::sheet
