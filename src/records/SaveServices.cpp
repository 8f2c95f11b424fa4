/*
 * Binds each service of a save to the program's own routine through a lambda that only passes its
 * arguments on.
 */
#include "records/SaveServices.h"

#include "records/BillCode.h"
#include "records/BillReferences.h"
#include "records/ImageVariants.h"
#include "records/InvoiceSettlement.h"

namespace records {

const SaveServices& DefaultSaveServices() {
  // Built once, at the first call, which C++ guards against concurrent threads; all callers share
  // this one constant object.
  static const SaveServices services{
      [](int ruleId, plat::db::Query& lookup, const QDate& day) { return MakeBillCode(ruleId, lookup, day); },
      [](int id, int kind, plat::db::Connection& connection) {
        AutoCreateBillReferences(id, kind, connection);
      },
      [](int saleId, plat::db::Connection& connection) { RecalcInvoiceAmounts(saleId, connection); },
      [](const QString& fileName, const QString& folder) { MakeImageVariants(fileName, folder); },
  };
  return services;
}

}  // namespace records
