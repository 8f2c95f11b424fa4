#pragma once
// What the bill entry frame shows of one ss_sale row: the values the operator
// can change, read from the controls on the window thread before a save, or
// from a loaded list row (the bill as it stood when the window opened).
#include <QDate>
#include <QString>

namespace plat::db {
class MemTable;
}

namespace bills {

struct BillInput {
  QDate billDate;
  QString billCode;
  bool refund = false;  // useflag
  QString companyName;        // as shown: the counterparty's current name
  QString storedCompanyName;  // company_name as stored
  int companyId = 0;
  QDate actDate;
  QString categoryName;    // jsfs_name
  QString accountName;     // jszh_name
  QString handlerName;     // jbr_name
  QString summary;         // m_summary
  QString remark;          // m_remark
  QString departmentName;  // department_name
  QString itemName;        // ywxm_name
  int invoiceId = 0;       // invoicebillid
  QString invoiceCode;     // the linked invoice's code, shown only
  double amount = 0;       // t_amt

  // Columns that differ in the loaded row are compared in their stored text
  // form; these keep that form of the loaded bill.
  QString storedBillDate;
  QString storedActDate;
  QString capitalText;  // cnamt as stored
  int billState = 0;
  QString operatorName;  // op_name
  int printCount = 0;    // printqty
};

// The current row of a table with the columns of the bill list (SaleListFields):
// the counterparty shown by its current name (by_companyname, else the stored
// name), the linked invoice by its code.
BillInput BillInputFromRow(plat::db::MemTable& table);

}  // namespace bills
