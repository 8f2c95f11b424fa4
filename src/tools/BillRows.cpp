#include "tools/BillRows.h"

#include "core/AmountEntry.h"
#include "core/QueryToMemTable.h"
#include "platform/base/Clock.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Delphi.h"
#include "records/AmountDigits.h"
#include "records/CapitalAmount.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"
#include "tools/ImportCells.h"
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

}  // namespace

QString ImportBillRow(ImportContext& context, const ImportCellReader& cell) {
  QStringList columns;
  QStringList values;
  auto add = [&](const char* column, const QString& literal) {
    columns << QString::fromLatin1(column);
    values << literal;
  };
  const QString today = plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), plat::Clock::Today());
  double amount = 0;
  QString code;
  for (const ImportMapLine& line : context.map) {
    if (line.value.isEmpty()) continue;
    const QString text = ImportCellText(cell(line.value));
    const QString field = FieldOf(line.key);
    if (field == QStringLiteral("单据编号")) {
      code = text;
    } else if (field == QStringLiteral("开单日期") || field == QStringLiteral("记账日期")) {
      QString date;
      if (!NormalizeImportDate(text, date)) return kDateFormatError;
      add(field == QStringLiteral("开单日期") ? "billdate" : "actdate",
          plat::db::SqlTextLiteral(date.isEmpty() ? today : date));
    } else if (field == QStringLiteral("开单人") || field == QStringLiteral("经办人")) {
      add(field == QStringLiteral("开单人") ? "op_name" : "jbr_name",
          plat::db::SqlTextLiteral(text.isEmpty() ? context.operatorName : text));
    } else if (field == QLatin1String("amount")) {
      const core::AmountReading cellAmount = core::ReadAmountText(text, core::AmountSyntax::Plain);
      if (!cellAmount.Ok()) return core::AmountCellRefusal(cellAmount.fault);
      amount = cellAmount.value;
      add("t_amt", plat::rtl::FloatToStr(amount));
      add("cnamt", plat::db::SqlTextLiteral(records::FormatCapitalAmount(amount)));
    } else if (field == QLatin1String("category")) {
      add("jsfs_name", plat::db::SqlTextLiteral(text));
    } else if (field == QLatin1String("account")) {
      add("jszh_name", plat::db::SqlTextLiteral(text));
    } else if (field == QStringLiteral("摘要")) {
      add("m_summary", plat::db::SqlTextLiteral(text));
    } else if (field == QStringLiteral("往来单位")) {
      // An empty cell names no counterparty: the bill is stored without one.
      if (text.isEmpty()) continue;
      const QString name = context.upperCaseNames ? plat::rtl::UpperAscii(text) : text;
      const int id = LookupImportReference(context, kReferenceCompanyByName, name);
      if (id != 0) add("companyid", QString::number(id));
    } else if (field == QStringLiteral("业务部门")) {
      add("department_name", plat::db::SqlTextLiteral(text));
    } else if (field == QStringLiteral("业务项目")) {
      add("ywxm_name", plat::db::SqlTextLiteral(text));
    } else if (field == QStringLiteral("备注")) {
      add("m_remark", plat::db::SqlTextLiteral(text));
    } else if (field == QStringLiteral("关联发票单号")) {
      if (text.isEmpty()) continue;
      const int id = LookupImportReference(context, kReferenceInvoiceByCode, text);
      if (id != 0) add("invoicebillid", QString::number(id));
    } else if (field == QStringLiteral("退款标志")) {
      add("useflag", text == QStringLiteral("是") ? QStringLiteral("1") : QStringLiteral("0"));
    }
  }
  const int billType = context.kind == kImportIncomeBills ? 0 : 1;
  add("billsource", QStringLiteral("0"));
  add("billtype", QString::number(billType));
  const QStringList& digits = records::AmountDigitColumns();
  for (int p = 0; p < digits.size(); ++p) {
    columns << digits[p];
    values << plat::db::SqlTextLiteral(records::AmountDigitAt(p, amount));
  }
  const QJsonObject request = records::SaveRequestBuilder::ImportedBill(billType)
                                  .Insert(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')), code)
                                  .Build();
  return records::ExecuteSave(request).msg;
}

}  // namespace tools
