/*
 * Passes the amount on unrounded, leaving the rounding to AmtToCN.
 */
#include "records/CapitalAmount.h"

#include "data/ReportFunctions.h"

namespace records {

QString FormatCapitalAmount(double amount) { return data::AmtToCN(amount); }

}  // namespace records
