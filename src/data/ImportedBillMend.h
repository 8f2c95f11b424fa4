#pragma once
// Bills the workbook import stored before it wrote every column the way the
// bill window writes a new bill: no counterparty name beside the counterparty
// key, '' where the window writes nothing, no business item, handler or
// department where the window fills them. Such bills are found by the one
// mark no other writer leaves (the key without its name) and mended once per
// data file, at the start's upgrade step; every other bill is left as it is.
namespace data {

// Mends the marked bills once: the counterparty's name from its key; an empty
// business item becomes the default one, an empty handler the one handler
// marked (else the bill's operator), an empty department the operator's, and
// empty summaries and remarks nothing. The data file is marked (user_version
// 2; the factory writes 1) in the same transaction, so a second call reads the mark and does
// nothing. When bills were mended the error log says how many
// ("ImportedBillMend_10001"). Answers that number; raises DbError when the
// mend fails (then nothing is changed).
int MendImportedBills();
// Whether the data file still waits for the mend (it is not marked). Reads
// only; errors pass on.
bool ImportedBillsMendDue();

}  // namespace data
