#include "bills/BillSaveRequest.h"

#include <QFileInfo>

#include "bills/DocumentValues.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "records/SaveEngine.h"

namespace bills {
namespace {

void AddAmountBlock(ColumnValueLists& lists, double amount) {
  lists.Add(QStringLiteral("t_amt"), SqlAmountValue(amount));
  lists.AddCapitalAndDigits(amount);
}

// The stored state of a saved bill: -1 when the row is gone.
int StoredBillState(int saleId) {
  plat::db::Connection connection(core::DbPoolName);
  connection.Open();
  plat::db::Query query(connection);
  query.SetSQL(QStringLiteral("select billstate from ss_sale where saleid=?"));
  query.Bind(1, saleId);
  query.Open();
  if (query.RecordCount() == 0) return -1;
  return query.FieldByName(QStringLiteral("billstate")).AsInteger();
}

}  // namespace

InsertLists BillInsertLists(const BillInput& bill, int saleType, const QString& operatorName) {
  ColumnValueLists lists;
  lists.Add(QStringLiteral("billsource"), QStringLiteral("0"));
  lists.Add(QStringLiteral("billdate"), SqlDateValue(bill.billDate));
  lists.Add(QStringLiteral("op_name"), SqlTextValue(operatorName));
  lists.Add(QStringLiteral("billtype"), QString::number(saleType));
  lists.Add(QStringLiteral("useflag"), bill.refund ? QStringLiteral("1") : QStringLiteral("0"));
  lists.AddText(QStringLiteral("company_name"), bill.companyName);
  lists.Add(QStringLiteral("companyid"), QString::number(bill.companyId));
  lists.Add(QStringLiteral("actdate"), SqlDateValue(bill.actDate));
  lists.AddText(QStringLiteral("jsfs_name"), bill.categoryName);
  lists.AddText(QStringLiteral("jszh_name"), bill.accountName);
  lists.AddText(QStringLiteral("jbr_name"), bill.handlerName);
  lists.AddText(QStringLiteral("m_summary"), bill.summary);
  lists.AddText(QStringLiteral("m_remark"), bill.remark);
  lists.AddText(QStringLiteral("department_name"), bill.departmentName);
  lists.AddText(QStringLiteral("ywxm_name"), bill.itemName);
  lists.Add(QStringLiteral("invoicebillid"), QString::number(bill.invoiceId));
  AddAmountBlock(lists, bill.amount);
  return {lists.Fields(), lists.Values()};
}

QString BillSetList(const BillInput& bill, const BillInput& loaded) {
  ColumnValueLists lists;
  auto text = [&lists](const char* column, const QString& now, const QString& before) {
    if (now != before) lists.Add(QString::fromLatin1(column), SqlTextValue(now));
  };
  if (DateText(bill.billDate) != loaded.storedBillDate) lists.Add(QStringLiteral("billdate"), SqlDateValue(bill.billDate));
  text("billcode", bill.billCode, loaded.billCode);
  if (bill.refund != loaded.refund) lists.Add(QStringLiteral("useflag"), bill.refund ? QStringLiteral("1") : QStringLiteral("0"));
  text("company_name", bill.companyName, loaded.storedCompanyName);
  if (bill.companyId != loaded.companyId) lists.Add(QStringLiteral("companyid"), QString::number(bill.companyId));
  if (DateText(bill.actDate) != loaded.storedActDate) lists.Add(QStringLiteral("actdate"), SqlDateValue(bill.actDate));
  text("jsfs_name", bill.categoryName, loaded.categoryName);
  text("jszh_name", bill.accountName, loaded.accountName);
  text("jbr_name", bill.handlerName, loaded.handlerName);
  text("m_summary", bill.summary, loaded.summary);
  text("m_remark", bill.remark, loaded.remark);
  text("department_name", bill.departmentName, loaded.departmentName);
  text("ywxm_name", bill.itemName, loaded.itemName);
  if (bill.invoiceId != loaded.invoiceId) lists.Add(QStringLiteral("invoicebillid"), QString::number(bill.invoiceId));
  if (bill.amount != loaded.amount) AddAmountBlock(lists, bill.amount);
  return lists.Pairs();
}

QJsonObject BuildSaleBillRequest(const BillSave& save) {
  records::SaveRequestBuilder builder = records::SaveRequestBuilder::Bill(save.saleType == 0 ? 0 : 1);
  if (save.editMode == 0) {
    const InsertLists lists = BillInsertLists(save.bill, save.saleType, save.operatorName);
    builder.Insert(lists.fields, lists.values, save.bill.billCode);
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
    const QString set = BillSetList(save.bill, save.loaded);
    if (set.isEmpty()) return {};
    builder.Update(save.saleId, set, save.bill.billCode);
  }
  return builder.Build();
}

BillSaveResult SaveSaleBill(const BillSave& save) {
  BillSaveResult result;
  result.saleId = save.saleId;
  result.reply = records::kSaveFailedText;
  try {
    if (save.editMode != 0) {
      if (BillSetList(save.bill, save.loaded).isEmpty()) {
        result.reply = kNothingChanged;
        return result;
      }
      // Only a normal bill may change: one voided or deleted from a list while
      // this window was open is reported, never overwritten.
      if (StoredBillState(save.saleId) != 0) {
        result.reply = kBillStateChangedText;
        return result;
      }
    }
    const QJsonObject request = BuildSaleBillRequest(save);
    const records::SaveReply reply = records::ExecuteSave(request);
    result.reply = reply.msg;
    if (save.editMode == 0) result.saleId = reply.m_pkid;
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
