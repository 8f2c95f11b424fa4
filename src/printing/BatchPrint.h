#pragma once
// The batch entry of the bill print engine: one report holding the pages of
// many bills, with one print style loaded and titled once, every bill counted
// and logged in one transaction. It neither shows nor prints; the caller
// previews, prints or exports the prepared report afterwards.
#include <QList>

#include "printing/BillPrintEngine.h"

namespace printing {

// Prepares the bills in the order given (the bill query hands them from its
// last selected row to its first) into the data module's report. On any
// failure nothing is counted or logged and the report holds no pages; the
// caller reports the outcome. Any thread.
PrintOutcome PrepareSaleBills(const QList<int>& saleIds, int StyleId, bool ExportMode);

}  // namespace printing
