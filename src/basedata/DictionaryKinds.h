#pragma once
// The seven kinds of the system dictionary, in the order the dictionary tree
// lists them: the table, key column, item label and filter each kind uses.
#include <QString>
#include <QVector>

namespace basedata {

struct DictionaryKind {
  QString caption;    // tree node: "收入类别" ... "发票类别"
  QString tableName;  // aa_chargetype, aa_chargeaccount, aa_remark, aa_chargeitem, aa_invoicetype
  QString keyField;   // chargetypeid ...
  QString itemLabel;  // the editor's caption and name label
  QString filter;     // condition without "where"; empty for every row
  bool hasOpeningBalance = false;  // settlement accounts: "修改账户初始余额" offered
};

const QVector<DictionaryKind>& DictionaryKinds();

// The kind of a tree caption; nullptr for an unknown caption.
const DictionaryKind* FindDictionaryKind(const QString& caption);

// The list order: defaults first, stopped entries before the others, newest first.
QString DictionaryListOrder(const QString& keyField);

}  // namespace basedata
