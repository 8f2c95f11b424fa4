#pragma once
#include "records/SaveRun.h"

namespace records {

// The master row of a save, chosen by updateflag: the duplicate check of
// master data, the code, the key and the insert; or the duplicate check, the
// invoice re-link of an edited bill and the update; or nothing. Then the
// automatic counterparty and dictionary rows of a bill or an invoice. Sets
// run.masterId. A duplicate sets run.message and raises the abort marker; an
// update that finds no row raises.
void SaveMasterRecord(SaveRun& run);

// The message of a refused duplicate for the record kind; empty for a kind
// without one.
QString DuplicateMessage(int billflag);

}  // namespace records
