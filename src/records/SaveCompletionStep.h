#pragma once
#include "records/SaveRun.h"

namespace records {

// The operation-log text of a logged record's save: "【新增】单据" for an
// insert, else the pieces for the master update and the detail totals; empty
// when nothing is to be logged.
QString SaveLogText(const SaveRun& run);

// Last steps before the commit of a logged record: the xt_log row (when the
// log text is not empty) and, for a bill, the recompute of the invoice it is
// linked to now.
void CompleteSaveRequest(SaveRun& run);

}  // namespace records
