// The start-up values: version text and connection-definition names, the list
// SQL fragments run against the factory database, and where the data folder is
// and how a first start fills it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "AppFixture.h"
#include "app/AppPaths.h"
#include "app/StartupGlobals.h"
#include "core/Globals.h"
#include "platform/fs/Files.h"
#include "support/TempAppDir.h"

namespace apptest {
namespace {

// Checks the naming rule twice: with a fixed time and id, where the exact text is known, and after
// a real start, where only length and pattern can be checked.
TEST(StartupGlobals, VersionTextAndPoolNamesFollowTheirRules) {
  EXPECT_EQ(core::VersionText(), QStringLiteral("26.1"));
  EXPECT_EQ(core::ApplicationTitle(), QStringLiteral("Zoravin出纳记账管理软件26.1"));
  // The prefix is date, time with milliseconds, and the first 19 characters of the 32-character
  // id: 3:04:05.006 on 2 January 2026 gives 20260102_030405006, and the id is cut after its second
  // 012.
  EXPECT_EQ(app::PoolNamePrefix(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)),
                                QStringLiteral("0123456789ABCDEF0123456789ABCDEF")),
            QStringLiteral("20260102_030405006_0123456789ABCDEF012"));

  app::InitStartupGlobals(QStringLiteral("/data/root"));
  // Copied now because the second InitStartupGlobals call below replaces the global, and the two
  // values are compared at the end.
  const QString first = core::DbPoolName;
  EXPECT_EQ(core::AppBaseDir.Get(), QStringLiteral("/data/root"));
  // 38 characters of prefix (8 + 1 + 9 + 1 + 19) and 21 of _Pool_Clt_DBName_26.1.
  EXPECT_EQ(first.size(), 59);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}_\\d{9}_[0-9A-F]{19}_Pool_Clt_DBName_26\\.1$"))
                  .match(first)
                  .hasMatch())
      << first.toStdString();
  // One start uses a single prefix for its three names; only the part from _Pool_ on tells them
  // apart.
  const QString prefix = first.left(first.indexOf(QStringLiteral("_Pool_")));
  EXPECT_EQ(core::GridCfgPoolName.Get(), prefix + QStringLiteral("_Pool_Clt_GridCfg_26.1"));
  EXPECT_EQ(core::UpdateCfgPoolName.Get(), prefix + QStringLiteral("_Pool_Clt_UpdateCfg_26.1"));
  EXPECT_EQ(core::ListPageSize.load(), 30);
  EXPECT_TRUE(core::FirstLoginPending && core::FirstCompanyInfoPending);
  EXPECT_EQ(core::AttachImageSizeL.load(), 256);
  EXPECT_EQ(core::AttachImageSizeS.load(), 64);
  EXPECT_EQ(core::AttachImageSizeM.load(), 90);

  // Every start gets new names, even within the same millisecond.
  app::InitStartupGlobals(QStringLiteral("/data/root"));
  // The timestamps of two quick starts can be equal, so the difference has to come from the 19 hex
  // digits.
  EXPECT_NE(core::DbPoolName.Get(), first);
}

// ---- list fragments -----------------------------------------------------------------------

class ListFragmentTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    OpenPool();
    // Each table gets one fully linked row and one with gaps: company 12 has category 0, which
    // matches no category, and sale 32 has invoice 0, which matches no invoice. Billtype 0 and 1
    // put the same amount into opposite columns, so both signs are covered.
    Exec({QStringLiteral("insert into aa_companytype(companytypeid,name,levelcode) values(7,'客户','001')"),
          QStringLiteral("insert into aa_company(companyid,name,companytypeid) values(11,'甲公司',7),"
                         "(12,'乙公司',0)"),
          QStringLiteral(
              "insert into ss_invoicebill(invoicebillid,billtype,billcode,companyid,billdate,actdate,"
              "fplb_name,fplb_no,t_amt,yj_amt,wj_amt,tk_amt) values"
              "(21,0,'KP-1',11,'2024-03-01','2024-03-02','专票','No1',100,60,40,5),"
              "(22,1,'SP-1',12,'2024-03-03',NULL,NULL,NULL,30,10,20,2)"),
          QStringLiteral("insert into ss_sale(saleid,billtype,billcode,companyid,t_amt,invoicebillid) values"
                         "(31,0,'SR-1',11,100,21),(32,1,'ZC-1',12,40,0)")});
  }
  // Runs the fragments directly, without a subquery around them, so the order text may use the
  // table alias a that the from fragment defines.
  QStringList Select(const QString& fields, const QString& from, const QString& order) {
    return Rows(QStringLiteral("select ") + fields + QStringLiteral(" from ") + from +
                QStringLiteral(" where 1=1 order by ") + order);
  }
};

TEST_F(ListFragmentTest, BillListCarriesIncomeExpenseCounterpartyAndInvoiceColumns) {
  const QString fields = QStringLiteral(
      "a.saleid,by_s_t_amt,by_f_t_amt,by_c_t_amt,by_companyname,by_companytype,by_fp_billdate,by_fp_billcode,"
      "by_fp_actdate,by_fplb_name,by_fplb_no,by_fp_t_amt,by_fp_yj_amt,by_fp_wj_amt");
  // The subquery makes the computed by_ columns selectable by name. Sale 31 is billtype 0, so its
  // 100 is income and the difference is 100 - 0; sale 32 is billtype 1, so 0 - 40 gives -40.
  // Without an invoice the text columns stay null but the amounts become 0, and the sale is still
  // listed.
  EXPECT_EQ(
      Rows(QStringLiteral("select ") + fields + QStringLiteral(" from (select ") + core::SaleListFields +
           QStringLiteral(" from ") + core::SaleListFrom + QStringLiteral(") a order by a.saleid asc")),
      QStringList({"31|100|0|100|甲公司|客户|2024-03-01|KP-1|2024-03-02|专票|No1|100|60|40",
                   "32|0|40|-40|乙公司|<null>|<null>|<null>|<null>|<null>|<null>|0|0|0"}));
  // The whole select list runs as the lists use it.
  EXPECT_EQ(Select(core::SaleListFields, core::SaleListFrom, QStringLiteral("a.saleid asc")).size(), 2);
}

TEST_F(ListFragmentTest, InvoiceListCarriesTheSignedDifferences) {
  const QString fields = QStringLiteral(
      "invoicebillid,by_companyname,by_companytype,by_s_kp_amt,by_f_kp_amt,by_c_kp_amt,by_ys_amt,by_yf_amt,"
      "by_ysf_c_amt,by_ws_amt,by_wf_amt,by_wsf_c_amt,by_s_tk_amt,by_f_tk_amt,by_tk_c_amt");
  // The first three differences are the by_s or by_ys/by_ws column minus its counterpart, such as
  // 0 - 30 = -30 for invoice 22. by_tk_c_amt runs the other way: invoice 21 gives 0 - 5 = -5 and
  // invoice 22 gives 2 - 0 = 2.
  EXPECT_EQ(Rows(QStringLiteral("select ") + fields + QStringLiteral(" from (select ") +
                 core::InvoiceListFields + QStringLiteral(" from ") + core::InvoiceListFrom +
                 QStringLiteral(") a order by invoicebillid asc")),
            QStringList({"21|甲公司|客户|100|0|100|60|0|60|40|0|40|5|0|-5",
                         "22|乙公司|<null>|0|30|-30|0|10|-10|0|20|-20|0|2|2"}));
}

TEST_F(ListFragmentTest, CounterpartyListCarriesTheCategory) {
  // mid(4) drops the first four characters of the fragment and a.companyid takes their place, so
  // this check depends on how CompanyListFields begins.
  EXPECT_EQ(Select(QStringLiteral("a.companyid,") + core::CompanyListFields.mid(4), core::CompanyListFrom,
                   QStringLiteral("a.companyid asc"))
                .size(),
            2);
  // levelcode comes from the category row, so company 12, which has none, shows null there as well
  // but keeps its line.
  EXPECT_EQ(Rows(QStringLiteral("select companyid,levelcode,by_companytype from (select ") +
                 core::CompanyListFields + QStringLiteral(" from ") + core::CompanyListFrom +
                 QStringLiteral(") order by companyid")),
            QStringList({"11|001|客户", "12|<null>|<null>"}));
}

// ---- the data folder -----------------------------------------------------------------------

TEST(AppPaths, DataFolderRule) {
  QTemporaryDir dir;
  const QString portable = dir.filePath(QStringLiteral("portable"));
  const QString installed = dir.filePath(QStringLiteral("installed"));
  QDir().mkpath(portable);
  QDir().mkpath(installed);
  // An empty config.ini is enough: its presence is the only difference between the two program
  // folders.
  QFile config(portable + QStringLiteral("/config.ini"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.close();
  const QString home = dir.filePath(QStringLiteral("home"));

  // The explicit folder wins even over a portable one, and its trailing slash is removed.
  EXPECT_EQ(app::ResolveAppBaseDir(dir.filePath(QStringLiteral("env/")), portable, home),
            dir.filePath(QStringLiteral("env")));
  EXPECT_EQ(app::ResolveAppBaseDir(QString(), portable, home), portable);
  EXPECT_EQ(app::ResolveAppBaseDir(QString(), installed, home), home + QStringLiteral("/zoravin-cashier"));
  // With config.ini still present, a folder that cannot be written falls back to the home folder.
  QFile::setPermissions(portable, QFile::ReadOwner | QFile::ExeOwner);
  if (!QFileInfo(portable).isWritable()) {  // root writes everywhere
    EXPECT_EQ(app::ResolveAppBaseDir(QString(), portable, home), home + QStringLiteral("/zoravin-cashier"));
  }
  // Write permission is given back so that the temporary folder can be deleted with its contents.
  QFile::setPermissions(portable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(AppPaths, FirstStartSeedsOnlyAnEmptyFolder) {
  QTemporaryDir dir;
  const QString install = dir.filePath(QStringLiteral("install"));
  // Neither data nor data/new exists yet, so seeding has to create the whole path.
  const QString base = dir.filePath(QStringLiteral("data/new"));
  QDir().mkpath(install + QStringLiteral("/Print_bak"));
  for (const QString& name :
       {testsupport::DataFileName(), testsupport::GridFileName(), testsupport::UpdateFileName(),
        QStringLiteral("Print_bak/a.fr3"), QStringLiteral("install.ini")}) {
    // Each file holds its own name, so the comparison below also catches files copied under the
    // wrong name.
    plat::fs::WriteWholeFile(install + QLatin1Char('/') + name, name.toUtf8());
  }
  // Source name first, target name second: Print_bak in the installation arrives as Print in the
  // data folder.
  app::AddSeedEntry(QStringLiteral("Print_bak"), QStringLiteral("Print"));

  ASSERT_TRUE(app::SeedIfEmpty(install, base));
  for (const QString& name :
       {testsupport::DataFileName(), testsupport::GridFileName(), testsupport::UpdateFileName()}) {
    EXPECT_EQ(plat::fs::ReadWholeFile(base + QLatin1Char('/') + name), name.toUtf8());
  }
  EXPECT_TRUE(plat::fs::FileExists(base + QStringLiteral("/Print/a.fr3")));
  EXPECT_FALSE(QFile::exists(base + QStringLiteral("/install.ini")))
      << "installation settings stay where they are";

  // A folder that holds anything is never seeded again: a missing file stays missing.
  ASSERT_TRUE(QFile::remove(base + QLatin1Char('/') + testsupport::DataFileName()));
  // The two other databases and Print are still there, so the folder is not empty and the call
  // must return false without copying.
  EXPECT_FALSE(app::SeedIfEmpty(install, base));
  EXPECT_FALSE(QFile::exists(base + QLatin1Char('/') + testsupport::DataFileName()));
}

}  // namespace
}  // namespace apptest
