#pragma once
// The checks a bill must pass before it is saved, whoever saves it: the bill
// window's 保存 and the workbook import call the same rule. Messages name a
// field by its label caption without the closing "：".
#include <QDate>
#include <QString>

namespace records {

// A label caption without its last character ("收入金额：" gives "收入金额").
QString LabelName(const QString& caption);

struct BillCheck {
  double amount = 0;
  bool refund = false;
  bool allowNegative = false;
  QString categoryText;
  QString accountText;
  QString amountCaption;    // current caption of the amount label
  QString categoryCaption;  // of the category label
  QString accountCaption;   // of the account label
};

// The first failing check's message, or the empty text when the bill may be
// saved: a refund needs a negative amount; without the refund flag a negative
// amount needs the setting that allows it (0 always passes); the category and
// the account are required. Texts are compared as they stand: blanks are not
// empty.
QString ValidateSaleBill(const BillCheck& check);

// The dates a bill's date pickers take (the bill date and the booking date).
QDate FirstBillDate();  // 1752-09-14
QDate LastBillDate();   // 9999-12-31
bool BillDateAccepted(const QDate& date);
// The message for a date outside them, naming the field by its caption:
// "开单日期超出范围（1752-09-14至9999-12-31）！".
QString BillDateRefusal(const QString& caption);

}  // namespace records
