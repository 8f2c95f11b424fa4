#include "bills/InvoiceSaveRequest.h"

#include <QFileInfo>

#include "bills/DocumentValues.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "records/SaveEngine.h"

namespace bills {
namespace {

// The stored state of a saved invoice: false when it is gone, voided or partly settled.
bool StillEditable(int invoiceId) {
  plat::db::Connection connection(core::DbPoolName);
  connection.Open();
  plat::db::Query query(connection);
  query.SetSQL(QStringLiteral("select billstate,yj_amt from ss_invoicebill where invoicebillid=?"));
  query.Bind(1, invoiceId);
  query.Open();
  if (query.RecordCount() == 0) return false;
  const plat::db::Field& settled = query.FieldByName(QStringLiteral("yj_amt"));
  return query.FieldByName(QStringLiteral("billstate")).AsInteger() == 0 &&
         (settled.IsNull() || settled.AsFloat() == 0);
}

}  // namespace

InvoiceInput InvoiceInputFromRow(plat::db::MemTable& table) {
  InvoiceInput invoice;
  invoice.storedBillDate = RowText(table, "billdate");
  invoice.storedActDate = RowText(table, "actdate");
  invoice.billDate = StoredDate(invoice.storedBillDate);
  invoice.actDate = StoredDate(invoice.storedActDate);
  invoice.billCode = RowText(table, "billcode");
  // A saved invoice shows its counterparty under the current name; one that
  // no longer exists shows an empty name.
  invoice.companyName = RowText(table, "by_companyname");
  invoice.storedCompanyName = RowText(table, "company_name");
  invoice.companyId = RowInt(table, "companyid");
  invoice.categoryName = RowText(table, "fplb_name");
  invoice.number = RowText(table, "fplb_no");
  invoice.handlerName = RowText(table, "jbr_name");
  invoice.remark = RowText(table, "m_remark");
  invoice.departmentName = RowText(table, "department_name");
  invoice.amount = RowFloat(table, "t_amt");
  invoice.operatorName = RowText(table, "op_name");
  invoice.billState = RowInt(table, "billstate");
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
  auto text = [&lists](const char* column, const QString& now, const QString& before) {
    if (now != before) lists.Add(QString::fromLatin1(column), SqlTextValue(now));
  };
  if (DateText(invoice.billDate) != loaded.storedBillDate) {
    lists.Add(QStringLiteral("billdate"), SqlDateValue(invoice.billDate));
  }
  text("billcode", invoice.billCode, loaded.billCode);
  text("company_name", invoice.companyName, loaded.storedCompanyName);
  if (invoice.companyId != loaded.companyId) lists.Add(QStringLiteral("companyid"), QString::number(invoice.companyId));
  if (DateText(invoice.actDate) != loaded.storedActDate) {
    lists.Add(QStringLiteral("actdate"), SqlDateValue(invoice.actDate));
  }
  text("fplb_name", invoice.categoryName, loaded.categoryName);
  text("fplb_no", invoice.number, loaded.number);
  text("jbr_name", invoice.handlerName, loaded.handlerName);
  text("m_remark", invoice.remark, loaded.remark);
  text("department_name", invoice.departmentName, loaded.departmentName);
  if (invoice.amount != loaded.amount) {
    // Only an invoice nothing is settled of is saved, so the new amount is all unsettled.
    const QString amount = SqlAmountValue(invoice.amount);
    lists.Add(QStringLiteral("wj_amt"), amount);
    lists.Add(QStringLiteral("t_amt"), amount);
    lists.AddCapitalAndDigits(invoice.amount);
  }
  return lists.Pairs();
}

QJsonObject BuildInvoiceRequest(const InvoiceSave& save) {
  records::SaveRequestBuilder builder = records::SaveRequestBuilder::Invoice(save.kind == 0 ? 0 : 1);
  if (save.editMode == 0) {
    const InsertLists lists = InvoiceInsertLists(save.invoice, save.kind, save.operatorName);
    builder.Insert(lists.fields, lists.values, save.invoice.billCode);
    // Staged files still present take the numbers from 0; one that has gone
    // since is counted but sent without an entry.
    int gone = 0;
    for (const records::SaveAttachment& attachment : save.attachments) {
      if (QFileInfo::exists(attachment.sourcePath)) {
        builder.AddAttachment(attachment);
      } else {
        ++gone;
      }
    }
    for (int i = 0; i < gone; ++i) builder.AddAttachmentSlot();
  } else {
    const QString set = InvoiceSetList(save.invoice, save.loaded);
    if (set.isEmpty()) return {};
    builder.Update(save.invoiceId, set, save.invoice.billCode);
  }
  return builder.Build();
}

InvoiceSaveResult SaveInvoiceBill(const InvoiceSave& save) {
  InvoiceSaveResult result;
  result.invoiceId = save.invoiceId;
  result.reply = records::kSaveFailedText;
  try {
    if (save.editMode != 0) {
      if (InvoiceSetList(save.invoice, save.loaded).isEmpty()) {
        result.reply = kNothingChanged;
        return result;
      }
      // An invoice voided, deleted or linked by a bill since the dialog opened
      // is reported, never overwritten: its unsettled amount would go wrong.
      if (!StillEditable(save.invoiceId)) {
        result.reply = kBillStateChangedText;
        return result;
      }
    }
    const QJsonObject request = BuildInvoiceRequest(save);
    const records::SaveReply reply = records::ExecuteSave(request);
    result.reply = reply.msg;
    if (save.editMode == 0) result.invoiceId = reply.msg.isEmpty() ? reply.m_pkid : 0;
  } catch (const std::exception& e) {
    core::WriteErrorLog(records::kSaveErrorCode, QString::fromUtf8(e.what()));
    result.reply = records::kSaveFailedText;
  } catch (...) {
    core::WriteErrorLog(records::kSaveErrorCode, QStringLiteral("unknown failure"));
    result.reply = records::kSaveFailedText;
  }
  return result;
}

}  // namespace bills
