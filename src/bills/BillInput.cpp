#include "bills/BillInput.h"

#include "platform/dataset/MemTable.h"

namespace bills {
namespace {

QString Text(plat::db::MemTable& table, const char* name) {
  plat::db::Field* field = table.FindField(QString::fromLatin1(name));
  return field == nullptr || field->IsNull() ? QString() : field->AsString();
}

int Int(plat::db::MemTable& table, const char* name) {
  plat::db::Field* field = table.FindField(QString::fromLatin1(name));
  return field == nullptr || field->IsNull() ? 0 : field->AsInteger();
}

QDate DateOf(const QString& stored) { return QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd")); }

}  // namespace

BillInput BillInputFromRow(plat::db::MemTable& table) {
  BillInput bill;
  bill.storedBillDate = Text(table, "billdate");
  bill.storedActDate = Text(table, "actdate");
  bill.billDate = DateOf(bill.storedBillDate);
  bill.actDate = DateOf(bill.storedActDate);
  bill.billCode = Text(table, "billcode");
  bill.refund = Int(table, "useflag") != 0;
  bill.companyName = table.FindField(QStringLiteral("by_companyname")) != nullptr &&
                             !table.FieldByName(QStringLiteral("by_companyname")).IsNull()
                         ? Text(table, "by_companyname")
                         : Text(table, "company_name");
  bill.storedCompanyName = Text(table, "company_name");
  bill.companyId = Int(table, "companyid");
  bill.categoryName = Text(table, "jsfs_name");
  bill.accountName = Text(table, "jszh_name");
  bill.handlerName = Text(table, "jbr_name");
  bill.summary = Text(table, "m_summary");
  bill.remark = Text(table, "m_remark");
  bill.departmentName = Text(table, "department_name");
  bill.itemName = Text(table, "ywxm_name");
  bill.invoiceId = Int(table, "invoicebillid");
  bill.invoiceCode = Text(table, "by_fp_billcode");
  plat::db::Field* amount = table.FindField(QStringLiteral("t_amt"));
  bill.amount = amount == nullptr || amount->IsNull() ? 0 : amount->AsFloat();
  bill.capitalText = Text(table, "cnamt");
  bill.billState = Int(table, "billstate");
  bill.operatorName = Text(table, "op_name");
  bill.printCount = Int(table, "printqty");
  return bill;
}

}  // namespace bills
