#pragma once
// The columns a new income or expense bill is stored with, built one way for
// every writer of new bills: the bill window's save and the workbook import.
// Texts left empty are not written (the column stays NULL), so a bill reads
// the same in every list and statistic whoever wrote it.
#include <QDate>
#include <QString>

namespace records {

// What a new ss_sale row holds, as the bill window fills it.
struct SaleBillValues {
  int billType = 0;  // 0 income, 1 expense
  QDate billDate;
  QDate actDate;
  QString operatorName;  // op_name
  bool refund = false;   // useflag
  QString companyName;   // company_name: the counterparty's name as shown
  int companyId = 0;     // 0 when the save is to link the name (or there is none)
  QString categoryName;  // jsfs_name
  QString accountName;   // jszh_name
  QString handlerName;   // jbr_name
  QString summary;       // m_summary
  QString remark;        // m_remark
  QString departmentName;
  QString itemName;  // ywxm_name
  int invoiceId = 0;
  double amount = 0;  // t_amt, with its capital text and digit columns
};

struct SaleBillInsert {
  QString fields;  // comma-separated columns, without billcode and saleid
  QString values;  // their SQL literals, in the same order
};

SaleBillInsert SaleBillInsertLists(const SaleBillValues& bill);

}  // namespace records
