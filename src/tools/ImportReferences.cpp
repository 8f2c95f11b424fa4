/*
 * Resolves a text from a bill row to a database key, with one look-up and, for a counterparty not
 * found, one insert. Both look-ups pass through FirstKey, which keeps a failed query apart from an
 * empty result. The look-up fills the context's FDM_Query and the insert reads its new row back
 * into FDM_Edit1, so what either table held before the call is lost.
 */
#include "tools/ImportReferences.h"

#include "core/PinyinInitials.h"
#include "core/QueryToMemTable.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Delphi.h"
#include "records/BillCode.h"
#include "tools/InsertRowIfAbsent.h"

namespace tools {
namespace {

// The key column of the first row of a look-up's table; 0 when it found
// nothing. A look-up that could not run (its error is in the error log)
// raises: "not found" is never assumed from a failure, so the row fails
// instead of being linked to nothing or to a second, new counterparty.
int FirstKey(const core::QueryCounts& counts, plat::db::MemTable& table, const QString& keyColumn,
             const QString& failure) {
  if (!counts.loaded || !table.Active()) throw plat::DbError(failure);
  if (table.IsEmpty()) return 0;
  table.First();
  return table.FieldByName(keyColumn).AsInteger();
}

}  // namespace

int LookupImportReference(ImportContext& context, int kind, const QString& text) {
  if (kind == kReferenceInvoiceByCode) {
    const core::QueryCounts counts = core::OpenQueryToMemTable(
        &context.FDM_Query, QStringLiteral("ss_invoicebill a"), QStringLiteral("top 1 *"),
        QStringLiteral("invoicebillid asc"), QStringLiteral("invoicebillid"),
        QStringLiteral("billcode=") + plat::db::SqlTextLiteral(text));
    return FirstKey(counts, context.FDM_Query, QStringLiteral("invoicebillid"), kInvoiceLookupFailed);
  }
  // Everything below is the counterparty branch and may insert a row, so an unknown kind has to
  // leave here.
  if (kind != kReferenceCompanyByName) return 0;

  // A counterparty of this name whose useflag is not 0 does not count: a new one is created beside
  // it.
  const core::QueryCounts counts =
      core::OpenQueryToMemTable(&context.FDM_Query, QStringLiteral("aa_company a"), QStringLiteral("top 1 *"),
                                QStringLiteral("companyid asc"), QStringLiteral("companyid"),
                                QStringLiteral("a.useflag=0 and name=") + plat::db::SqlTextLiteral(text));
  const int found = FirstKey(counts, context.FDM_Query, QStringLiteral("companyid"), kCompanyLookupFailed);
  if (found != 0) return found;

  // One clock reading serves startdate and updatetime, so a call around midnight cannot give them
  // different days.
  const QDateTime now = plat::Clock::Now();
  InsertRowRequest request;
  request.table = QStringLiteral("aa_company");
  request.columns = QStringLiteral("name,namecode,startdate,updatetime,updateop,tablecode");
  // The values follow the order of the columns above: five values for six names, with tablecode
  // last and left to the code generation requested below.
  request.values =
      QStringList{
          plat::db::SqlTextLiteral(text), plat::db::SqlTextLiteral(core::GetPinyinInitials(text)),
          plat::db::SqlTextLiteral(plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), now)),
          plat::db::SqlTextLiteral(plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), now)),
          plat::db::SqlTextLiteral(context.operatorName)}
          .join(QLatin1Char(','));
  // This condition does not test the name; the look-up above has already settled that.
  request.condition = QStringLiteral("companyid<0");
  request.caption = QStringLiteral("单位编号");
  request.keyColumn = QStringLiteral("companyid");
  request.generateCode = true;
  request.codeRule = records::kBillConfigCompany;
  request.reread = true;
  request.rereadTable = QStringLiteral("aa_company");
  if (!InsertRowIfAbsent(request, &context.FDM_Edit1).isEmpty()) return 0;
  // The insert has gone through by now, so answering 0 would pass for a failed creation.
  if (!context.FDM_Edit1.Active() || context.FDM_Edit1.IsEmpty()) {
    throw plat::DbError(QStringLiteral("新增的往来单位无法读取！"));
  }
  context.FDM_Edit1.First();
  return context.FDM_Edit1.FieldByName(QStringLiteral("companyid")).AsInteger();
}

}  // namespace tools
