/*
 * Fills the test database, on top of what the base fixture sets up, with a small set of linked
 * rows written as plain SQL with fixed ids, so tests can refer to rows by number.
 */
#include "WriteFixture.h"

namespace coretest {

void WriteTest::SetUp() {
  CoreTest::SetUp();
  // Order matters: companytypeid=2 is set on company 1 once both rows exist. Bills 1 to 3 name
  // companies 1 to 3 and the invoice names company 4, so each company is in use exactly once. Bill
  // 3 has an empty billcode.
  Exec({
      QStringLiteral(
          "insert into aa_company(companyid,tablecode,name) values(1,'DW001','甲公司'),(2,'DW002','乙公司'),"
          "(3,'DW003','丙公司'),(4,'DW004','丁公司')"),
      QStringLiteral("insert into ss_sale(saleid,billtype,billcode,companyid,billstate) values"
                     "(1,0,'SR-1',1,2),(2,1,'ZC-1',2,0),(3,1,'',3,0)"),
      QStringLiteral(
          "insert into ss_invoicebill(invoicebillid,billtype,billcode,companyid) values(1,0,'KP-1',4)"),
      QStringLiteral("insert into aa_department(departmentid,name,namecode) values(1,'财务部','CWB'),"
                     "(2,'销售部','XSB'),(3,'xtablecodex','X')"),
      QStringLiteral("insert into aa_companytype(companytypeid,name,tablecode,levelcode) values"
                     "(1,'类一','01','0'),(2,'类二','02','1')"),
      QStringLiteral("update aa_company set companytypeid=2 where companyid=1"),
      QStringLiteral("insert or ignore into pr_printcfg(printcfgid,stylename,flag) values"
                     "(1,'收入单样式1',0),(2,'支出单样式1',1)"),
      // Counters as the inserts through GetNextTableKey would have left them.
      QStringLiteral("update xt_tablekey set maxkey=4 where tablename='aa_company'"),
      QStringLiteral("update xt_tablekey set maxkey=3 where tablename in ('ss_sale','aa_department')"),
      QStringLiteral("update xt_tablekey set maxkey=2 where tablename='aa_companytype'"),
      QStringLiteral("update xt_tablekey set maxkey=1 where tablename='ss_invoicebill'"),
  });
}

}  // namespace coretest
