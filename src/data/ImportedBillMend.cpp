#include "data/ImportedBillMend.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace data {
namespace {

// The data file's revision in user_version: 1 as the factory writes it, 2
// once imported bills were mended.
constexpr int kImportedBillsMended = 2;
const QString kMendLogCode = QStringLiteral("ImportedBillMend_10001");

// The mark only the earlier import left: a counterparty's key without its
// name (the column was never written). The bill window writes the name
// beside the key, a later save through it writes the name it shows, and the
// counterparty link writes the key beside a name. An empty text ('') is no
// such mark: edits of the bill window once wrote it for a text the operator
// cleared, so an imported bill without a counterparty cannot be told from a
// typed one and is left as it is.
const char kImportedBillMarks[] = "companyid>0 and company_name is null";

QVariant FirstValue(plat::db::Connection& connection, const QString& sql) {
  plat::db::Query query(connection);
  query.SetSQL(sql);
  query.Open();
  if (query.Data().IsEmpty()) return QVariant();
  query.Data().First();
  plat::db::Field& field = query.Data().Fields(0);
  return field.IsNull() ? QVariant() : QVariant(field.AsString());
}

// Whether the data file is marked mended already.
bool Mended(plat::db::Connection& connection) {
  return FirstValue(connection, QStringLiteral("PRAGMA user_version")).toInt() >= kImportedBillsMended;
}

}  // namespace

int MendImportedBills() {
  plat::db::Connection connection(core::DbPoolName);
  connection.Open();
  plat::db::TransactionGuard transaction(connection);
  if (Mended(connection)) return 0;
  // The names a new bill starts with in the bill window.
  const QVariant item = FirstValue(
      connection, QStringLiteral("select name from aa_chargeitem where defaultflag=1 and useflag=0 "
                                 "order by defaultflag asc,name asc limit 1"));
  QVariant handler;
  if (FirstValue(connection, QStringLiteral("select count(*) from aa_staff where jbr_flag=1 and useflag=0"))
          .toInt() == 1) {
    handler =
        FirstValue(connection, QStringLiteral("select name from aa_staff where jbr_flag=1 and useflag=0"));
  }
  plat::db::Query mend(connection);
  mend.SetSQL(QStringLiteral(
                  "update ss_sale set "
                  "company_name=(select c.name from aa_company c where c.companyid=ss_sale.companyid),"
                  "ywxm_name=case when ifnull(ywxm_name,'')='' then :item else ywxm_name end,"
                  "jbr_name=case when ifnull(jbr_name,'')='' then ifnull(:handler,op_name) else jbr_name end,"
                  "department_name=case when ifnull(department_name,'')='' then "
                  "(select s.department_name from aa_staff s where s.name=ss_sale.op_name and "
                  "ifnull(s.department_name,'')<>'' order by s.staffid limit 1) else department_name end,"
                  "m_summary=nullif(m_summary,''),m_remark=nullif(m_remark,'') where ") +
              QString::fromLatin1(kImportedBillMarks));
  mend.Bind(QStringLiteral("item"), item);
  mend.Bind(QStringLiteral("handler"), handler);
  const int mended = mend.ExecSQL();
  plat::db::Query mark(connection);
  mark.SetSQL(QStringLiteral("PRAGMA user_version=%1").arg(kImportedBillsMended));
  mark.ExecSQL();
  transaction.Commit();
  if (mended > 0)
    core::WriteErrorLog(kMendLogCode,
                        QStringLiteral("导入的单据已按开单窗口的保存方式补全：%1张单据").arg(mended));
  return mended;
}

bool ImportedBillsMendDue() {
  plat::db::Connection connection(core::DbPoolName);
  connection.Open();
  return !Mended(connection);
}

}  // namespace data
