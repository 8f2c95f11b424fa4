#pragma once
// The names a new bill or invoice starts with: the default business item,
// income and expense category, account and invoice category (the dictionary
// rows marked defaultflag 1 and in use, the first name in ascending order),
// and the handler (the only active staff member marked as handler, else the
// logged-in operator). The entry windows read them when they start a new
// record; only LoadDefaultBillValues writes them. Widget-free.
#include <QString>

#include "core/Globals.h"
#include "platform/dataset/MemTable.h"

namespace settings {

extern core::SharedValue<QString> DefaultChargeItemName;
extern core::SharedValue<QString> DefaultIncomeTypeName;
extern core::SharedValue<QString> DefaultExpenseTypeName;
extern core::SharedValue<QString> DefaultChargeAccountName;
extern core::SharedValue<QString> DefaultInvoiceTypeName;
extern core::SharedValue<QString> DefaultHandlerName;

// Runs the five dictionary lookups in order through FDM_DefaultData; a failed
// lookup (logged "A_10000") ends them there, and its value and the later ones
// keep what they held. The handler is then always worked out anew for the
// operator now logged in, so a change of operator never leaves the previous
// operator's name behind. Never raises.
void LoadDefaultBillValues(plat::db::MemTable& FDM_DefaultData);

void ResetDefaultBillValues();

}  // namespace settings
