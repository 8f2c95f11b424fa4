#include "tools/BillRows.h"

#include "core/AmountEntry.h"
#include "platform/base/Clock.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Delphi.h"
#include "records/AmountDigits.h"
#include "records/CapitalAmount.h"
#include "records/SaleBillCheck.h"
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
  bool opNameMapped = false;
  QString opName;
  bool handlerMapped = false;
  QString handlerName;
  double amount = 0;
  bool refund = false;
  QStringList texts;  // further columns and their literals, in map order
  QString companyName;
  QString invoiceCode;
};

// Reads the mapped cells; the message of a cell that is no amount or no date.
QString ReadCells(const ImportContext& context, const ImportCellReader& cell, BillCells& bill) {
  for (const ImportMapLine& line : context.map) {
    if (line.value.isEmpty()) continue;
    const QString text = ImportCellText(cell(line.value));
    const QString field = FieldOf(line.key);
    auto addText = [&](const char* column) {
      bill.texts << QString::fromLatin1(column) << plat::db::SqlTextLiteral(text);
    };
    if (field == QStringLiteral("单据编号")) {
      bill.code = text;
    } else if (field == QStringLiteral("开单日期") || field == QStringLiteral("记账日期")) {
      QString date;
      if (!NormalizeImportDate(text, date)) return kDateFormatError;
      if (!date.isEmpty() && !records::BillDateAccepted(QDate::fromString(date, Qt::ISODate)))
        return records::BillDateRefusal(field + QStringLiteral("："));
      (field == QStringLiteral("开单日期") ? bill.billDate : bill.actDate) = date;
    } else if (field == QStringLiteral("开单人")) {
      bill.opNameMapped = true;
      bill.opName = text;
    } else if (field == QStringLiteral("经办人")) {
      bill.handlerMapped = true;
      bill.handlerName = text;
    } else if (field == QLatin1String("amount")) {
      const core::AmountReading cellAmount = core::ReadAmountText(text, core::AmountSyntax::Plain);
      if (!cellAmount.Ok()) return core::AmountCellRefusal(cellAmount.fault);
      bill.amount = cellAmount.value;
    } else if (field == QLatin1String("category")) {
      addText("jsfs_name");
    } else if (field == QLatin1String("account")) {
      addText("jszh_name");
    } else if (field == QStringLiteral("摘要")) {
      addText("m_summary");
    } else if (field == QStringLiteral("往来单位")) {
      bill.companyName = text;
    } else if (field == QStringLiteral("业务部门")) {
      addText("department_name");
    } else if (field == QStringLiteral("业务项目")) {
      addText("ywxm_name");
    } else if (field == QStringLiteral("备注")) {
      addText("m_remark");
    } else if (field == QStringLiteral("关联发票单号")) {
      bill.invoiceCode = text;
    } else if (field == QStringLiteral("退款标志")) {
      bill.refund = text == QStringLiteral("是");
    }
  }
  return QString();
}

// The text a column of the row holds ("" when it is not mapped).
QString CellOf(const ImportContext& context, const ImportCellReader& cell, const QString& field) {
  for (const ImportMapLine& line : context.map) {
    if (!line.value.isEmpty() && FieldOf(line.key) == field) return ImportCellText(cell(line.value));
  }
  return QString();
}

// The bill window's save checks, with the captions its labels carry.
QString FormCheck(const ImportContext& context, const ImportCellReader& cell, const BillCells& bill) {
  const bool income = context.kind == kImportIncomeBills;
  records::BillCheck check;
  check.amount = bill.amount;
  check.refund = bill.refund;
  check.allowNegative = context.allowNegativeAmount;
  check.categoryText = CellOf(context, cell, QStringLiteral("category"));
  check.accountText = CellOf(context, cell, QStringLiteral("account"));
  check.amountCaption = income ? QStringLiteral("收入金额：") : QStringLiteral("支出金额：");
  check.categoryCaption = income ? QStringLiteral("收入类别：") : QStringLiteral("支出类别：");
  check.accountCaption = income ? QStringLiteral("收入账户：") : QStringLiteral("支出账户：");
  return records::ValidateSaleBill(check);
}

}  // namespace

ImportBillOutcome ImportBillRow(ImportContext& context, const ImportCellReader& cell) {
  BillCells bill;
  if (QString message = ReadCells(context, cell, bill); !message.isEmpty()) return {message};
  if (context.skipHeldCodes && BillCodeHeld(bill.code))
    return {HeldCodeSkippedText(bill.code), QString(), true};
  // Refused as the window refuses it, before anything is looked up or created.
  if (QString message = FormCheck(context, cell, bill); !message.isEmpty()) return {message};

  QStringList columns;
  QStringList values;
  auto add = [&](const QString& column, const QString& literal) {
    columns << column;
    values << literal;
  };
  // The dates as the window fills them: the bill date today unless given, the
  // booking date the bill date unless given.
  const QString billDate = bill.billDate.isEmpty()
                               ? plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), plat::Clock::Today())
                               : bill.billDate;
  add(QStringLiteral("billdate"), plat::db::SqlTextLiteral(billDate));
  add(QStringLiteral("op_name"),
      plat::db::SqlTextLiteral(bill.opName.isEmpty() ? context.operatorName : bill.opName));
  add(QStringLiteral("actdate"), plat::db::SqlTextLiteral(bill.actDate.isEmpty() ? billDate : bill.actDate));
  if (bill.handlerMapped) {
    add(QStringLiteral("jbr_name"),
        plat::db::SqlTextLiteral(bill.handlerName.isEmpty() ? context.operatorName : bill.handlerName));
  }
  add(QStringLiteral("t_amt"), plat::rtl::FloatToStr(bill.amount));
  add(QStringLiteral("cnamt"), plat::db::SqlTextLiteral(records::FormatCapitalAmount(bill.amount)));
  for (int i = 0; i + 1 < bill.texts.size(); i += 2) add(bill.texts[i], bill.texts[i + 1]);
  // An empty cell names no counterparty: the bill is stored without one.
  if (!bill.companyName.isEmpty()) {
    const QString name = context.upperCaseNames ? plat::rtl::UpperAscii(bill.companyName) : bill.companyName;
    const int id = LookupImportReference(context, kReferenceCompanyByName, name);
    if (id != 0) add(QStringLiteral("companyid"), QString::number(id));
  }
  if (!bill.invoiceCode.isEmpty()) {
    const int id = LookupImportReference(context, kReferenceInvoiceByCode, bill.invoiceCode);
    if (id != 0) add(QStringLiteral("invoicebillid"), QString::number(id));
  }
  add(QStringLiteral("useflag"), bill.refund ? QStringLiteral("1") : QStringLiteral("0"));
  const int billType = context.kind == kImportIncomeBills ? 0 : 1;
  add(QStringLiteral("billsource"), QStringLiteral("0"));
  add(QStringLiteral("billtype"), QString::number(billType));
  const QStringList& digits = records::AmountDigitColumns();
  for (int p = 0; p < digits.size(); ++p)
    add(digits[p], plat::db::SqlTextLiteral(records::AmountDigitAt(p, bill.amount)));
  const QJsonObject request =
      records::SaveRequestBuilder::ImportedBill(billType)
          .Insert(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')), bill.code)
          .Build();
  const records::SaveReply reply = records::ExecuteSave(request);
  ImportBillOutcome outcome{reply.msg};
  if (reply.Saved() && !bill.code.isEmpty() && reply.m_billcode != bill.code)
    outcome.note = RenewedCodeText(bill.code, reply.m_billcode);
  return outcome;
}

}  // namespace tools
