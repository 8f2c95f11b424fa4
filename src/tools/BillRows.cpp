#include "tools/BillRows.h"

#include "core/AmountEntry.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"
#include "records/BillReferences.h"
#include "records/SaleBillCheck.h"
#include "records/SaleBillColumns.h"
#include "records/SaveEngine.h"
#include "records/SaveReply.h"
#include "records/SaveRequestBuilder.h"
#include "tools/ImportCells.h"
#include "tools/ImportHeldCodes.h"
#include "tools/ImportReferences.h"

namespace tools {
namespace {

// The caption without the income or expense word: both variants are accepted whatever the kind.
QString FieldOf(const QString& key) {
  if (key == QStringLiteral("*收入金额") || key == QStringLiteral("*支出金额"))
    return QStringLiteral("amount");
  if (key == QStringLiteral("*收入类别") || key == QStringLiteral("*支出类别"))
    return QStringLiteral("category");
  if (key == QStringLiteral("*收入账户") || key == QStringLiteral("*支出账户"))
    return QStringLiteral("account");
  return key;
}

// The cells of one bill row as the bill window would hold them.
struct BillCells {
  QString code;
  QString billDate;  // "yyyy-mm-dd"; "" when no cell gave one
  QString actDate;
  QString opName;
  QString handlerName;
  double amount = 0;
  bool refund = false;
  QString categoryName;
  QString accountName;
  QString summary;
  QString remark;
  QString departmentName;
  QString itemName;
  QString companyName;
  QString invoiceCode;
};

// Reads the mapped cells; the message of a cell that is no amount or no date.
QString ReadCells(const ImportContext& context, const ImportCellReader& cell, BillCells& bill) {
  for (const ImportMapLine& line : context.map) {
    if (line.value.isEmpty()) continue;
    const QString text = ImportCellText(cell(line.value));
    const QString field = FieldOf(line.key);
    if (field == QStringLiteral("单据编号")) {
      bill.code = text;
    } else if (field == QStringLiteral("开单日期") || field == QStringLiteral("记账日期")) {
      QString date;
      if (!NormalizeImportDate(text, date)) return kDateFormatError;
      if (!date.isEmpty() && !records::BillDateAccepted(QDate::fromString(date, Qt::ISODate)))
        return records::BillDateRefusal(field + QStringLiteral("："));
      (field == QStringLiteral("开单日期") ? bill.billDate : bill.actDate) = date;
    } else if (field == QStringLiteral("开单人")) {
      bill.opName = text;
    } else if (field == QStringLiteral("经办人")) {
      bill.handlerName = text;
    } else if (field == QLatin1String("amount")) {
      const core::AmountReading cellAmount = core::ReadAmountText(text, core::AmountSyntax::Plain);
      if (!cellAmount.Ok()) return core::AmountCellRefusal(cellAmount.fault);
      bill.amount = cellAmount.value;
    } else if (field == QLatin1String("category")) {
      bill.categoryName = text;
    } else if (field == QLatin1String("account")) {
      bill.accountName = text;
    } else if (field == QStringLiteral("摘要")) {
      bill.summary = text;
    } else if (field == QStringLiteral("往来单位")) {
      bill.companyName = text;
    } else if (field == QStringLiteral("业务部门")) {
      bill.departmentName = text;
    } else if (field == QStringLiteral("业务项目")) {
      bill.itemName = text;
    } else if (field == QStringLiteral("备注")) {
      bill.remark = text;
    } else if (field == QStringLiteral("关联发票单号")) {
      bill.invoiceCode = text;
    } else if (field == QStringLiteral("退款标志")) {
      bill.refund = text == QStringLiteral("是");
    }
  }
  return QString();
}

// The bill window's save checks, with the captions its labels carry.
QString FormCheck(const ImportContext& context, const BillCells& bill) {
  const bool income = context.kind == kImportIncomeBills;
  records::BillCheck check;
  check.amount = bill.amount;
  check.refund = bill.refund;
  check.allowNegative = context.allowNegativeAmount;
  check.categoryText = bill.categoryName;
  check.accountText = bill.accountName;
  check.amountCaption = income ? QStringLiteral("收入金额：") : QStringLiteral("支出金额：");
  check.categoryCaption = income ? QStringLiteral("收入类别：") : QStringLiteral("支出类别：");
  check.accountCaption = income ? QStringLiteral("收入账户：") : QStringLiteral("支出账户：");
  return records::ValidateSaleBill(check);
}

// The bill date as the window fills it: today unless the row gives one.
QDate BillDateOf(const BillCells& bill) {
  return bill.billDate.isEmpty() ? plat::Clock::Today() : QDate::fromString(bill.billDate, Qt::ISODate);
}

// The counterparty name as it is stored and looked up.
QString CompanyNameOf(const ImportContext& context, const BillCells& bill) {
  return context.upperCaseNames ? plat::rtl::UpperAscii(bill.companyName) : bill.companyName;
}

int BillTypeOf(const ImportContext& context) { return context.kind == kImportIncomeBills ? 0 : 1; }

}  // namespace

bool ImportBillMatchKey(const ImportContext& context, const ImportCellReader& cell,
                        records::BillMatchKey& key, QString& code) {
  BillCells bill;
  if (!ReadCells(context, cell, bill).isEmpty()) return false;
  key.billType = BillTypeOf(context);
  key.billDate = BillDateOf(bill);
  key.amount = bill.amount;
  key.companyName = CompanyNameOf(context, bill);
  key.categoryName = bill.categoryName;
  key.accountName = bill.accountName;
  code = bill.code;
  return true;
}

ImportBillOutcome ImportBillRow(ImportContext& context, const ImportCellReader& cell) {
  BillCells bill;
  if (QString message = ReadCells(context, cell, bill); !message.isEmpty()) return {message, QString()};
  // Refused as the window refuses it, before anything is looked up or created.
  if (QString message = FormCheck(context, bill); !message.isEmpty()) return {message, QString()};

  // Every column as the bill window fills a new bill: the bill date today and
  // the booking date the bill date unless given, the operator, and the
  // window's defaults for the handler, department and business item.
  records::SaleBillValues row;
  row.billType = BillTypeOf(context);
  row.billDate = BillDateOf(bill);
  row.actDate = bill.actDate.isEmpty() ? row.billDate : QDate::fromString(bill.actDate, Qt::ISODate);
  row.operatorName = bill.opName.isEmpty() ? context.operatorName : bill.opName;
  row.refund = bill.refund;
  row.categoryName = bill.categoryName;
  row.accountName = bill.accountName;
  row.handlerName = bill.handlerName.isEmpty() ? context.defaultHandlerName : bill.handlerName;
  row.summary = bill.summary;
  row.remark = bill.remark;
  row.departmentName = bill.departmentName.isEmpty() ? context.departmentName : bill.departmentName;
  row.itemName = bill.itemName.isEmpty() ? context.defaultItemName : bill.itemName;
  row.amount = bill.amount;
  // An empty cell names no counterparty: the bill is stored without one. A
  // stopped one is refused as the window refuses it; a name the book does
  // not hold creates a counterparty.
  if (!bill.companyName.isEmpty()) {
    row.companyName = CompanyNameOf(context, bill);
    if (records::ReadCompanyOfName(row.companyName).stopped)
      return {records::StoppedCompanyText(row.companyName), QString()};
    row.companyId = LookupImportReference(context, kReferenceCompanyByName, row.companyName);
  }
  if (!bill.invoiceCode.isEmpty())
    row.invoiceId = LookupImportReference(context, kReferenceInvoiceByCode, bill.invoiceCode);
  const records::SaleBillInsert lists = records::SaleBillInsertLists(row);
  const QJsonObject request = records::SaveRequestBuilder::ImportedBill(row.billType)
                                  .Insert(lists.fields, lists.values, bill.code)
                                  .Build();
  const records::SaveReply reply = records::ExecuteSave(request);
  ImportBillOutcome outcome{reply.msg, QString()};
  if (reply.Saved()) {
    outcome.note = !bill.code.isEmpty() && reply.m_billcode != bill.code
                       ? RenewedCodeText(bill.code, reply.m_billcode)
                       : QStringLiteral("单据编号【") + reply.m_billcode + QStringLiteral("】");
  }
  return outcome;
}

}  // namespace tools
