#pragma once
// After a bill or invoice row is written: the counterparty and dictionary rows
// that it names by text are made to exist, inside the caller's transaction.
#include <QString>

namespace plat::db {
class Connection;
}

namespace records {

// Kinds of document rows.
inline constexpr int kReferenceKindBill = 0;     // ss_sale, key saleid
inline constexpr int kReferenceKindInvoice = 1;  // ss_invoicebill, key invoicebillid

// Error-log code of a failed counterparty step.
inline const QString kErrorCodeBillReferences = QStringLiteral("B_10007");
// Remark of a counterparty created for a typed name.
inline const QString kAutoCreatedCompanyRemark = QStringLiteral("[系统自动新增]");

// Reads row `id` of the kind's table. A counterparty name held without a
// counterparty key (companyid 0 or NULL) is linked to the counterparty of that
// name (the lowest key among those in use, else the lowest of all); when no
// counterparty has the name, one is created (code of numbering rule 2, next
// key, pinyin initials, today's date, the operator, "[系统自动新增]") and the
// row is linked to it. Then each non-empty dictionary name is ensured: a bill's
// business item, category (a new one takes the bill's type) and account, an
// invoice's invoice category. Names are used exactly as stored. Any other kind,
// or an id without a row, does nothing. Runs on the caller's connection and
// transaction; a failure of the counterparty step writes one "B_10007" line, a
// dictionary failure its own "B_10009" line, and both are raised again so the
// caller's save fails and rolls back.
void AutoCreateBillReferences(int id, int kind, plat::db::Connection& connection);

// The counterparty a typed name stands for, chosen as the save above links a
// bill to it (the lowest key among those in use, else the lowest of all), and
// whether it is stopped (停用), so every counterparty of that name is: the save
// would then link the bill to one that no list or statistics counts. Key 0 and
// not stopped when no counterparty has that name, or the read failed (logged).
// Reads on a private connection.
struct CompanyOfName {
  int id = 0;
  bool stopped = false;
};
CompanyOfName ReadCompanyOfName(const QString& name);

// The refusal of a bill whose counterparty name is that of a stopped one:
// "往来单位【name】已停用，请选择其他往来单位，或在往来单位资料中取消其停用标志后再保存！".
QString StoppedCompanyText(const QString& name);

// The key of ReadCompanyOfName.
int CompanyIdOfName(const QString& name);

}  // namespace records
