#pragma once
#include "records/SaveRun.h"

namespace records {

// The detail tables of a save, table by table: deletes, then inserts (each
// with a key from the table's counter and, unless billflag is 205, the master
// key column and id), then updates. Leaves the three totals in the run.
void SaveDetailTables(SaveRun& run);

}  // namespace records
