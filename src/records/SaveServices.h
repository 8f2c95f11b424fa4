#pragma once
// The services a save calls inside its transaction: the code generator, the
// automatic counterparty and dictionary rows, the invoice settlement
// recompute and the picture variants. Each runs on the save's own connection
// or queries and raises on failure, so the save rolls back as a whole.
// DefaultSaveServices() binds the program's routines; a test may replace one
// (for example with a step that fails) and keep the others.
#include <QDate>
#include <QString>
#include <functional>

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace records {

struct SaveServices {
  // Next code of the numbering rule (an xt_billconfig row) for `day` (invalid:
  // today), read through the save's lookup query; writes nothing.
  std::function<QString(int ruleId, plat::db::Query& lookup, const QDate& day)> makeBillCode;
  // Counterparty and dictionary rows named by the saved bill (kind 0, ss_sale)
  // or invoice (kind 1, ss_invoicebill) that do not exist yet.
  std::function<void(int id, int kind, plat::db::Connection& connection)> autoCreateBillReferences;
  // Settled amounts of the invoice that the bill saleid is linked to now.
  std::function<void(int saleId, plat::db::Connection& connection)> recalcInvoiceAmounts;
  // Size variants of a stored picture, beside it in folder (ending with "/").
  std::function<void(const QString& fileName, const QString& folder)> makeImageVariants;
};

const SaveServices& DefaultSaveServices();

}  // namespace records
