#pragma once
// A book of a million bills over four years up to `kMillionToday`, filled the
// way a cashier's file looks after years of use: every text column of a bill
// written (summary, remark, amount in words and the digit boxes), 10,000
// counterparties, 200,000 invoices with a fifth of the bills linked to one,
// a tenth of everything voided. One bill in twenty carries "差旅" in its
// summary, so a search for it hits one bill in twenty; "不存在的词" hits none.
// Books of other sizes are filled alike (an invoice for every five bills, the
// same counterparties).
//
// Built once into the folder named by the environment variable
// BENCH_BOOK_DIR (else the build folder) and reused.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdlib>

#include "BenchDataFile.h"
#include "BenchDocumentPages.h"

inline const QDate kMillionToday(2024, 3, 5);
inline constexpr int kMillionBills = 1000000;
inline constexpr int kMillionInvoices = 200000;
inline constexpr int kMillionCompanies = 10000;

// The book of `bills` bills: million.mdb, else bills-<bills>.mdb.
inline QString BookFileName(int bills) {
  return bills == kMillionBills ? QStringLiteral("million.mdb") : QStringLiteral("bills-%1.mdb").arg(bills);
}

inline void FillMillionBook(sqlite3* db, int bills = kMillionBills) {
  const int invoices = bills / 5;
  BenchExec(db, "BEGIN IMMEDIATE");
  for (const char* table : {"aa_chargetype", "aa_chargeaccount", "aa_chargeitem", "aa_department"})
    BenchExec(db, QStringLiteral("delete from ") + QString::fromLatin1(table));
  InsertNumberedRows(db,
                     "insert into aa_chargetype(chargetypeid,name,namecode,typeflag) values(?1,'类别' || ?1,"
                     "'LB' || ?1,?1 % 2)",
                     40);
  InsertNumberedRows(
      db,
      "insert into aa_chargeaccount(chargeaccountid,name,namecode,qc_amt) values(?1,'账户' || ?1,"
      "'ZH' || ?1,?1 * 1000)",
      8);
  InsertNumberedRows(
      db, "insert into aa_chargeitem(chargeitemid,name,namecode) values(?1,'项目' || ?1,'XM' || ?1)", 30);
  InsertNumberedRows(
      db, "insert into aa_department(departmentid,name,namecode) values(?1,'部门' || ?1,'BM' || ?1)", 12);
  InsertNumberedRows(
      db,
      "insert into aa_company(companyid,tablecode,name,namecode,companytypeid,useflag) values(?1,"
      "printf('C%06d',?1),'往来单位有限公司' || ?1,'WLDW' || ?1,0,0)",
      kMillionCompanies);
  InsertOverFourYears(
      db,
      "insert into ss_invoicebill(invoicebillid,billdate,op_name,billtype,billcode,company_name,"
      "companyid,actdate,fplb_name,fplb_no,jbr_name,m_remark,department_name,t_amt,yj_amt,wj_amt,"
      "cnamt,billstate) values(?1,?2,'操作员' || (?1 % 20),?1 % 2,printf('FP-%08d',?1),"
      "'往来单位有限公司' || (1 + ?1 % 10000),1 + ?1 % 10000,?2,'增值税专用发票',"
      "printf('NO%010d',?1 * 7),'经办人' || (?1 % 20),'发票备注' || ?1,'部门' || (1 + ?1 % 12),"
      "(?1 % 997) * 1.25,0,(?1 % 997) * 1.25,'壹仟贰佰叁拾肆元伍角陆分',"
      "CASE WHEN ?1 % 10=0 THEN 2 ELSE 0 END)",
      invoices, kMillionToday);
  InsertOverFourYears(
      db,
      "insert into "
      "ss_sale(saleid,billdate,op_name,billtype,billcode,company_name,companyid,actdate,jsfs_name,"
      "jszh_name,jbr_name,m_summary,m_remark,department_name,ywxm_name,invoicebillid,t_amt,cnamt,f1,j1,y1,s1,"
      "b1,"
      "q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1,billstate,zf_name,zfdate,printqty) values(?1,?2,'操作员' || (?1 % "
      "20),"
      "?1 % 2,printf('SR-%08d',?1),'往来单位有限公司' || (1 + ?1 % 10000),1 + ?1 % 10000,?2,"
      "'类别' || (1 + ?1 % 40),'账户' || (1 + ?1 % 8),'经办人' || (?1 % 20),"
      "CASE WHEN ?1 % 20=0 THEN '差旅报销' ELSE '日常收支摘要' END || ?1,'备注' || ?1,"
      "'部门' || (1 + ?1 % 12),'项目' || (1 + ?1 % 30),CASE WHEN ?1 % 5=0 THEN 1 + ?1 % ?3 ELSE 0 END,"
      "(?1 % 1999) * 0.35,'壹仟贰佰叁拾肆元伍角陆分','分','角','元','拾','佰','仟','万','拾','佰','仟','亿',"
      "'拾','佰','仟',CASE WHEN ?1 % 10=0 THEN 2 ELSE 0 END,CASE WHEN ?1 % 10=0 THEN '操作员1' END,"
      "CASE WHEN ?1 % 10=0 THEN ?2 || ' 10:00:00' END,?1 % 3)",
      bills, kMillionToday, invoices);
  BenchExec(db, QStringLiteral("update xt_tablekey set maxkey=%1 where tablename='ss_sale'").arg(bills));
  BenchExec(
      db, QStringLiteral("update xt_tablekey set maxkey=%1 where tablename='ss_invoicebill'").arg(invoices));
  // The key counters follow, so that a save may add a category, an account or a counterparty.
  for (const char* keyed :
       {"aa_chargetype chargetypeid", "aa_chargeaccount chargeaccountid", "aa_chargeitem chargeitemid",
        "aa_department departmentid", "aa_company companyid"}) {
    const QStringList parts = QString::fromLatin1(keyed).split(QLatin1Char(' '));
    BenchExec(db,
              QStringLiteral("update xt_tablekey set maxkey=(select max(%2) from %1) where tablename='%1'")
                  .arg(parts[0], parts[1]));
  }
  BenchExec(db, "COMMIT");
}

// The folder the book is kept in.
inline QString MillionBookDir() {
  const char* dir = std::getenv("BENCH_BOOK_DIR");
  return dir && *dir ? QString::fromLocal8Bit(dir) : QStringLiteral(BENCH_DATA_DIR);
}
