#include "bills/InvoiceSaveRequest.h"

#include "bills/DocumentValues.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/Query.h"
#include "records/SaveReply.h"

namespace bills {
namespace {

// A saved invoice may change while it is normal. That nothing of it is
// settled is checked by the engine inside the save's transaction, where no
// bill can link to it in between.
bool StillEditable(int invoiceId) {
  return StoredRowEditable(
      QStringLiteral("select billstate from ss_invoicebill where invoicebillid=?"), invoiceId,
      [](plat::db::Query& row) { return row.FieldByName(QStringLiteral("billstate")).AsInteger() == 0; });
}

DocumentSaveRun SaveRun(const InvoiceSave& save) {
  records::SaveRequestBuilder builder = records::SaveRequestBuilder::Invoice(save.kind == 0 ? 0 : 1);
  builder.CodeDay(save.codeDay);
  return {.builder = builder,
          .editMode = save.editMode,
          .id = save.invoiceId,
          .billCode = save.invoice.billCode,
          .insertLists = [&save] { return InvoiceInsertLists(save.invoice, save.kind, save.operatorName); },
          .setList = [&save] { return InvoiceSetList(save.invoice, save.loaded); },
          .attachments = save.attachments};
}

}  // namespace

InvoiceInput InvoiceInputFromRow(plat::db::MemTable& table) {
  InvoiceInput invoice;
  ReadDocumentRow(table, invoice);
  // A saved invoice shows its counterparty under the current name; one that
  // no longer exists shows an empty name.
  invoice.companyName = RowText(table, "by_companyname");
  invoice.categoryName = RowText(table, "fplb_name");
  invoice.number = RowText(table, "fplb_no");
  invoice.settled = RowFloat(table, "yj_amt");
  return invoice;
}

InsertLists InvoiceInsertLists(const InvoiceInput& invoice, int kind, const QString& operatorName) {
  ColumnValueLists lists;
  lists.Add(QStringLiteral("billsource"), QStringLiteral("0"));
  lists.Add(QStringLiteral("billdate"), SqlDateValue(invoice.billDate));
  lists.Add(QStringLiteral("op_name"), SqlTextValue(operatorName));
  lists.Add(QStringLiteral("billtype"), QString::number(kind));
  lists.AddText(QStringLiteral("company_name"), invoice.companyName);
  lists.Add(QStringLiteral("companyid"), QString::number(invoice.companyId));
  lists.Add(QStringLiteral("actdate"), SqlDateValue(invoice.actDate));
  lists.AddText(QStringLiteral("fplb_name"), invoice.categoryName);
  lists.AddText(QStringLiteral("fplb_no"), invoice.number);
  lists.AddText(QStringLiteral("jbr_name"), invoice.handlerName);
  lists.AddText(QStringLiteral("m_remark"), invoice.remark);
  lists.AddText(QStringLiteral("department_name"), invoice.departmentName);
  const QString amount = SqlAmountValue(invoice.amount);
  lists.Add(QStringLiteral("t_amt"), amount);
  lists.Add(QStringLiteral("wj_amt"), amount);
  lists.AddCapitalAndDigits(invoice.amount);
  return {lists.Fields(), lists.Values()};
}

QString InvoiceSetList(const InvoiceInput& invoice, const InvoiceInput& loaded) {
  ColumnValueLists lists;
  lists.AddDateIfChanged(QStringLiteral("billdate"), invoice.billDate, loaded.storedBillDate);
  lists.AddTextIfChanged(QStringLiteral("billcode"), invoice.billCode, loaded.billCode);
  lists.AddTextIfChanged(QStringLiteral("company_name"), invoice.companyName, loaded.storedCompanyName);
  if (invoice.companyId != loaded.companyId)
    lists.Add(QStringLiteral("companyid"), QString::number(invoice.companyId));
  lists.AddDateIfChanged(QStringLiteral("actdate"), invoice.actDate, loaded.storedActDate);
  lists.AddTextIfChanged(QStringLiteral("fplb_name"), invoice.categoryName, loaded.categoryName);
  lists.AddTextIfChanged(QStringLiteral("fplb_no"), invoice.number, loaded.number);
  lists.AddTextIfChanged(QStringLiteral("jbr_name"), invoice.handlerName, loaded.handlerName);
  lists.AddTextIfChanged(QStringLiteral("m_remark"), invoice.remark, loaded.remark);
  lists.AddTextIfChanged(QStringLiteral("department_name"), invoice.departmentName, loaded.departmentName);
  if (invoice.amount != loaded.amount) {
    // Only an invoice nothing is settled of is saved, so the new amount is all unsettled.
    const QString amount = SqlAmountValue(invoice.amount);
    lists.Add(QStringLiteral("wj_amt"), amount);
    lists.Add(QStringLiteral("t_amt"), amount);
    lists.AddCapitalAndDigits(invoice.amount);
  }
  return lists.Pairs();
}

QJsonObject BuildInvoiceRequest(const InvoiceSave& save) { return SaveRun(save).Request(); }

InvoiceSaveResult SaveInvoiceBill(const InvoiceSave& save) {
  InvoiceSaveResult result;
  result.invoiceId = save.invoiceId;
  // An invoice voided, deleted or linked by a bill since the dialog opened
  // is reported, never overwritten: its unsettled amount would go wrong.
  result.reply = SaveRun(save).Run([&save] { return StillEditable(save.invoiceId); },
                                   [&save, &result](const records::SaveReply& reply) {
                                     if (save.editMode != 0) return;
                                     result.invoiceId = reply.msg.isEmpty() ? reply.m_pkid : 0;
                                     result.billCode = reply.m_billcode;
                                   });
  return result;
}

}  // namespace bills
