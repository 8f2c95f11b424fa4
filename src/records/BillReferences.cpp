/*
 * Fills in the master rows a saved bill or invoice refers to only by name, and looks up
 * counterparties by name. AutoCreateBillReferences reads the stored document, then finds or
 * creates its counterparty and writes that key back, and last hands the remaining names to
 * EnsureDictionaryName, on the connection it was given throughout. ReadCompanyOfName is a separate
 * read path that takes no connection. Both paths share one sort order, so they apply the same
 * preference when several counterparties bear the same name.
 */
#include "records/BillReferences.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/PinyinInitials.h"
#include "core/QueryToMemTable.h"
#include "core/TableKeys.h"
#include "platform/base/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/rtl/Delphi.h"
#include "records/BillCode.h"
#include "records/DictionaryNames.h"

namespace records {
namespace {

// The names as stored with the document. ReadDocument fills only the members its kind has:
// billType, itemName, categoryName and accountName stay at their defaults for an invoice,
// invoiceTypeName for a bill.
struct DocumentNames {
  bool found = false;
  QString companyName;
  int companyId = 0;
  int billType = 0;
  QString itemName;         // ywxm_name
  QString categoryName;     // jsfs_name
  QString accountName;      // jszh_name
  QString invoiceTypeName;  // fplb_name
};

// Any kind other than a bill is read as an invoice, so the caller has to rule out other kinds
// first. A missing row comes back with found false instead of as an error.
DocumentNames ReadDocument(int id, int kind, plat::db::Query& query) {
  query.Close();
  query.SetSQL(kind == kReferenceKindBill
                   ? QStringLiteral("select company_name,companyid,ywxm_name,jsfs_name,jszh_name,billtype "
                                    "from ss_sale where saleid=?")
                   : QStringLiteral("select company_name,companyid,fplb_name from ss_invoicebill "
                                    "where invoicebillid=?"));
  query.Bind(1, id);
  query.Open();
  DocumentNames names;
  if (query.Data().IsEmpty()) return names;
  names.found = true;
  names.companyName = query.FieldByName(QStringLiteral("company_name")).AsString();
  names.companyId = query.FieldByName(QStringLiteral("companyid")).AsInteger();
  if (kind == kReferenceKindBill) {
    names.itemName = query.FieldByName(QStringLiteral("ywxm_name")).AsString();
    names.categoryName = query.FieldByName(QStringLiteral("jsfs_name")).AsString();
    names.accountName = query.FieldByName(QStringLiteral("jszh_name")).AsString();
    names.billType = query.FieldByName(QStringLiteral("billtype")).AsInteger();
  } else {
    names.invoiceTypeName = query.FieldByName(QStringLiteral("fplb_name")).AsString();
  }
  return names;
}

// Key of the counterparty named `name`: in use before stopped, then the lowest key; 0 when none.
// Counterparties in use first, then the lowest key.
const QString kCompanyOfNameOrder = QStringLiteral("case when useflag=0 then 0 else 1 end, companyid");

// A stopped counterparty still counts as found, so its name does not lead to a second row. With
// key 3 stopped and key 8 in use the sort values are 1 and 0, and 8 is returned; with both in use
// it is 3.
int FindCompany(const QString& name, plat::db::Query& query) {
  query.Close();
  query.SetSQL(QStringLiteral("select companyid from aa_company where name=? order by ") +
               kCompanyOfNameOrder + QStringLiteral(" limit 1"));
  query.Bind(1, name);
  query.Open();
  if (query.Data().IsEmpty()) return 0;
  return query.FieldByName(QStringLiteral("companyid")).AsInteger();
}

// Needs the caller's write transaction, because MakeBillCode derives the next code from the
// largest one stored. Returns the key of the new row for linking.
int CreateCompany(const QString& name, plat::db::Query& write, plat::db::Query& codeQuery,
                  plat::db::Query& keyQuery) {
  const QString code = MakeBillCode(kBillConfigCompany, codeQuery);
  // codeQuery is used again here; the code is already held in its own string, since the query's
  // earlier rows do not outlast this.
  const int key = core::GetNextTableKey(QStringLiteral("aa_company"), codeQuery, keyQuery);
  // Read once, so that startdate and updatetime come from the same moment even around midnight.
  const QDateTime now = plat::Clock::Now();
  write.Close();
  write.SetSQL(
      QStringLiteral("insert into aa_company(companyid,tablecode,name,namecode,startdate,updatetime,"
                     "updateop,remark)values(?,?,?,?,?,?,?,?)"));
  write.Bind(1, key);
  write.Bind(2, code);
  write.Bind(3, name);
  write.Bind(4, core::GetPinyinInitials(name));
  write.Bind(5, plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), now));
  write.Bind(6, plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:mm:ss"), now));
  write.Bind(7, core::CurrentStaffName.Get());
  write.Bind(8, kAutoCreatedCompanyRemark);
  write.ExecSQL();
  return key;
}

void LinkCompany(int id, int kind, int companyId, plat::db::Query& write) {
  write.Close();
  write.SetSQL(kind == kReferenceKindBill
                   ? QStringLiteral("update ss_sale set companyid=? where saleid=?")
                   : QStringLiteral("update ss_invoicebill set companyid=? where invoicebillid=?"));
  write.Bind(1, companyId);
  write.Bind(2, id);
  write.ExecSQL();
}

}  // namespace

void AutoCreateBillReferences(int id, int kind, plat::db::Connection& connection) {
  if (kind != kReferenceKindBill && kind != kReferenceKindInvoice) return;
  DocumentNames names;
  {
    // These queries live only in this block and are gone before the dictionary steps below use the
    // connection.
    plat::db::Query read(connection);
    plat::db::Query write(connection);
    plat::db::Query codeQuery(connection);
    plat::db::Query keyQuery(connection);
    try {
      names = ReadDocument(id, kind, read);
      if (!names.found) return;
      // A document that already has a counterparty key keeps it, even if its stored name differs.
      // One without a key or a name stays unlinked, yet its other names are still handled below.
      if (names.companyId == 0 && !names.companyName.isEmpty()) {
        int companyId = FindCompany(names.companyName, read);
        if (companyId == 0) companyId = CreateCompany(names.companyName, write, codeQuery, keyQuery);
        LinkCompany(id, kind, companyId, write);
      }
    } catch (const std::exception& e) {
      core::WriteErrorLog(kErrorCodeBillReferences, core::ExceptionText(e));
      // Passed on after logging, so the caller learns of the failure and the dictionary steps are
      // not reached.
      throw;
    }
  }
  // Each name logs its own failure.
  if (kind == kReferenceKindBill) {
    if (!names.itemName.isEmpty()) {
      EnsureDictionaryName(names.itemName, connection, QStringLiteral("aa_chargeitem"),
                           QStringLiteral("chargeitemid"));
    }
    if (!names.categoryName.isEmpty()) {
      // Only the category is passed along with the bill's type; the item and account names go
      // without it.
      EnsureDictionaryName(names.categoryName, connection, QStringLiteral("aa_chargetype"),
                           QStringLiteral("chargetypeid"), names.billType);
    }
    if (!names.accountName.isEmpty()) {
      EnsureDictionaryName(names.accountName, connection, QStringLiteral("aa_chargeaccount"),
                           QStringLiteral("chargeaccountid"));
    }
  } else if (!names.invoiceTypeName.isEmpty()) {
    EnsureDictionaryName(names.invoiceTypeName, connection, QStringLiteral("aa_invoicetype"),
                         QStringLiteral("invoicetypeid"));
  }
}

CompanyOfName ReadCompanyOfName(const QString& name) {
  if (name.isEmpty()) return {};
  plat::db::MemTable rows;
  // The condition is passed as text with no bound values, so the name has to be turned into an SQL
  // literal.
  core::OpenQueryToMemTable(&rows, QStringLiteral("aa_company"), QStringLiteral("top 1 companyid,useflag"),
                            kCompanyOfNameOrder, QStringLiteral("companyid"),
                            QStringLiteral("name=") + plat::db::SqlTextLiteral(name));
  if (!rows.Active() || rows.IsEmpty()) return {};
  rows.First();
  // Any nonzero useflag means stopped, matching the sort order, where only 0 ranks as in use. A
  // stopped row is therefore returned only when no counterparty of that name is in use.
  return {rows.FieldByName(QStringLiteral("companyid")).AsInteger(),
          rows.FieldByName(QStringLiteral("useflag")).AsInteger() != 0};
}

QString StoppedCompanyText(const QString& name) {
  return QStringLiteral("往来单位【") + name +
         QStringLiteral("】已停用，请选择其他往来单位，或在往来单位资料中取消其停用标志后再保存！");
}

// Drops the stopped flag, so a caller that must refuse stopped counterparties needs
// ReadCompanyOfName instead.
int CompanyIdOfName(const QString& name) { return ReadCompanyOfName(name).id; }

}  // namespace records
