#pragma once
// The shared-string table of an Excel 97-2003 workbook read straight from its
// file: the OLE2 container's "Workbook" stream, its SST record and every
// CONTINUE record after it. The import compares FreeXL's texts with these, so
// that a text FreeXL cannot read whole (it loses its way in texts continued
// over several records) refuses the workbook instead of importing a garbled
// text.
#include <QString>
#include <QStringList>
#include <functional>

namespace plat::sheet {

// The texts in table order; empty for a workbook without an SST record.
// FileError when the container or the table cannot be read, and with what is
// wrong when the file is damaged: an allocation chain that loops, leaves the
// file or is shorter than its stream; a sheet that starts outside the
// workbook's stream, shares records with another sheet, is larger than an
// Excel 97-2003 sheet can be, or names a text the table does not hold. Every check is bounded by the file's
// size. `stop` is asked between texts and sheets: true ends the read with plat::AbortMarker.
QStringList ReadBiff8SharedStrings(const QString& path, const std::function<bool()>& stop = {});

}  // namespace plat::sheet
