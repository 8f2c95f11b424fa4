#pragma once
// The values a bill and an invoice share: what their windows show of one
// ss_sale or ss_invoicebill row, read from the controls on the window thread
// before a save, or from a loaded list row (the document as it stood when its
// window opened).
#include <QDate>
#include <QString>

namespace plat::db {
class MemTable;
}

namespace bills {

struct DocumentInput {
  QDate billDate;
  QString billCode;
  QString companyName;        // as shown: the counterparty's current name
  QString storedCompanyName;  // company_name as stored
  int companyId = 0;
  QDate actDate;
  QString handlerName;     // jbr_name
  QString remark;          // m_remark
  QString departmentName;  // department_name
  double amount = 0;       // t_amt

  // Of a loaded row only. Dates are compared in their stored text form.
  QString storedBillDate;
  QString storedActDate;
  QString operatorName;  // op_name
  int billState = 0;
};

// Reads the shared columns of the current row into `document`; the shown
// counterparty name is left to the caller.
void ReadDocumentRow(plat::db::MemTable& table, DocumentInput& document);

}  // namespace bills
