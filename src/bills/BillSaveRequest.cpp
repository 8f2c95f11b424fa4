/*
 * Turns a BillSave into a save request and sends it. SaveRun bundles the builder, the two list
 * makers and the attachments into a DocumentSaveRun, which BuildSaleBillRequest only asks for its
 * request and SaveSaleBill actually runs. New bills use BillInsertLists, saved ones BillSetList,
 * which compares the shown values with the loaded row.
 */
#include "bills/BillSaveRequest.h"

#include "bills/DocumentValues.h"
#include "platform/db/Query.h"
#include "records/SaleBillColumns.h"
#include "records/SaveReply.h"

namespace bills {
namespace {

// The amount and the columns derived from it are written together, so the stored capital text
// cannot fall behind t_amt.
void AddAmountBlock(ColumnValueLists& lists, double amount) {
  lists.Add(QStringLiteral("t_amt"), SqlAmountValue(amount));
  lists.AddCapitalAndDigits(amount);
}

// The lambdas hold `save` by reference, so it must outlive the returned run; both callers use the
// run up within their own call.
DocumentSaveRun SaveRun(const BillSave& save) {
  // The builder knows two kinds, so any saleType other than 0 becomes 1; the insert lists still
  // receive the original value.
  records::SaveRequestBuilder builder = records::SaveRequestBuilder::Bill(save.saleType == 0 ? 0 : 1);
  builder.CodeDay(save.codeDay);
  return {.builder = builder,
          .editMode = save.editMode,
          .id = save.saleId,
          .billCode = save.bill.billCode,
          .insertLists = [&save] { return BillInsertLists(save.bill, save.saleType, save.operatorName); },
          .setList = [&save] { return BillSetList(save.bill, save.loaded); },
          .attachments = save.attachments};
}

}  // namespace

// Only copies values across; column names, their order and the value texts come from
// SaleBillInsertLists.
InsertLists BillInsertLists(const BillInput& bill, int saleType, const QString& operatorName) {
  records::SaleBillValues row;
  row.billType = saleType;
  row.billDate = bill.billDate;
  row.actDate = bill.actDate;
  row.operatorName = operatorName;
  row.refund = bill.refund;
  row.companyName = bill.companyName;
  row.companyId = bill.companyId;
  row.categoryName = bill.categoryName;
  row.accountName = bill.accountName;
  row.handlerName = bill.handlerName;
  row.summary = bill.summary;
  row.remark = bill.remark;
  row.departmentName = bill.departmentName;
  row.itemName = bill.itemName;
  row.invoiceId = bill.invoiceId;
  row.amount = bill.amount;
  const records::SaleBillInsert lists = records::SaleBillInsertLists(row);
  return {lists.fields, lists.values};
}

QString BillSetList(const BillInput& bill, const BillInput& loaded) {
  ColumnValueLists lists;
  // Dates are compared with the stored ones, not with what the frame displayed for the loaded row.
  lists.AddDateIfChanged(QStringLiteral("billdate"), bill.billDate, loaded.storedBillDate);
  lists.AddTextIfChanged(QStringLiteral("billcode"), bill.billCode, loaded.billCode);
  if (bill.refund != loaded.refund)
    lists.Add(QStringLiteral("useflag"), bill.refund ? QStringLiteral("1") : QStringLiteral("0"));
  // Compared with the stored name, not the displayed one. If a bill stored under A now shows the
  // counterparty's current name B, saving writes B even though the user left that box alone.
  lists.AddTextIfChanged(QStringLiteral("company_name"), bill.companyName, loaded.storedCompanyName);
  if (bill.companyId != loaded.companyId)
    lists.Add(QStringLiteral("companyid"), QString::number(bill.companyId));
  lists.AddDateIfChanged(QStringLiteral("actdate"), bill.actDate, loaded.storedActDate);
  lists.AddTextIfChanged(QStringLiteral("jsfs_name"), bill.categoryName, loaded.categoryName);
  lists.AddTextIfChanged(QStringLiteral("jszh_name"), bill.accountName, loaded.accountName);
  lists.AddTextIfChanged(QStringLiteral("jbr_name"), bill.handlerName, loaded.handlerName);
  lists.AddTextIfChanged(QStringLiteral("m_summary"), bill.summary, loaded.summary);
  lists.AddTextIfChanged(QStringLiteral("m_remark"), bill.remark, loaded.remark);
  lists.AddTextIfChanged(QStringLiteral("department_name"), bill.departmentName, loaded.departmentName);
  lists.AddTextIfChanged(QStringLiteral("ywxm_name"), bill.itemName, loaded.itemName);
  if (bill.invoiceId != loaded.invoiceId)
    lists.Add(QStringLiteral("invoicebillid"), QString::number(bill.invoiceId));
  // An exact comparison: an untouched amount adds no pair, and a changed one rewrites the whole
  // block.
  if (bill.amount != loaded.amount) AddAmountBlock(lists, bill.amount);
  return lists.Pairs();
}

QJsonObject BuildSaleBillRequest(const BillSave& save) { return SaveRun(save).Request(); }

BillSaveResult SaveSaleBill(const BillSave& save) {
  BillSaveResult result;
  // Set beforehand so that an edit, or a new bill that fails, still answers with the id it was
  // called with.
  result.saleId = save.saleId;
  // Only a normal bill may change: one voided or deleted from a list while
  // this window was open is reported, never overwritten.
  result.reply = SaveRun(save).Run(
      [&save] {
        // Looks at the database and not at `loaded`, which may be out of date by the time of the
        // save.
        return StoredRowEditable(QStringLiteral("select billstate from ss_sale where saleid=?"), save.saleId,
                                 [](plat::db::Query& row) {
                                   return row.FieldByName(QStringLiteral("billstate")).AsInteger() == 0;
                                 });
      },
      [&save, &result](const records::SaveReply& reply) {
        // Only a new bill takes its key and code from the reply; for an edit billCode in the
        // result stays empty.
        if (save.editMode != 0) return;
        result.saleId = reply.m_pkid;
        result.billCode = reply.m_billcode;
      });
  return result;
}

}  // namespace bills
