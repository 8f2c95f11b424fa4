// The start page: amounts as the settings write them, today's counters over a
// factory data file with bills, the filled page, and the window's refresh.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include "ShellFixture.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/InstallSettings.h"
#include "data/UpdateGlobals.h"
#include "platform/base/AppException.h"
#include "platform/ui/ActivityIndicator.h"
#include "settings/SettingsValues.h"
#include "shell/StartPageBrowser.h"
#include "shell/StartPageData.h"
#include "shell/StartPageTemplate.h"
#include "shell/TFrm_XT_Welcome.h"
#include "shell/VersionCheck.h"
#include "support/ErrorLogFile.h"

namespace {

using namespace shell;

// One amount with its settings and the three texts expected for it: part -1 is the whole, 0 the
// piece before the point, 1 the piece from the point on.
struct AmountCase {
  double value;
  int decimals;
  int separators;
  const char* whole;
  const char* integerPart;
  const char* fraction;
};

// In each row the whole text equals the integer part followed by the fraction, which is what lets
// a page show them in two styles. The sign stays with the integer part even when that is zero:
// -0.25 gives "-0" and ".25". Rounding comes before the split, so 1234.56 with no decimals gives
// "1,235" and an empty fraction.
TEST(FormatAmountTest, PatternsAndParts) {
  // The rows with 7 and -1 decimals have no fixed count of places: at most four are shown and none
  // is padded, so 1234.123456 ends in ".1235" and 0.5 becomes ".5" with an empty integer part.
  const AmountCase cases[] = {
      {1234567.891, 2, 1, "1,234,567.89", "1,234,567", ".89"},
      {1234.56, 0, 1, "1,235", "1,235", ""},
      {-0.25, 2, 0, "-0.25", "-0", ".25"},
      {-1234.5, 2, 1, "-1,234.50", "-1,234", ".50"},
      {0, 2, 1, "0.00", "0", ".00"},
      {12345.6, 2, 1, "12,345.60", "12,345", ".60"},
      {0.5, 7, 1, ".5", "", ".5"},
      {0.5, 7, 0, ".5", "", ".5"},
      {1234.123456, -1, 1, "1,234.1235", "1,234", ".1235"},
      {2.5, 3, 0, "2.500", "2", ".500"},
      {7, 4, 1, "7.0000", "7", ".0000"},
  };
  for (const AmountCase& c : cases) {
    // Names the row in a failure, for example "2.500000 d3".
    const std::string label = std::to_string(c.value) + " d" + std::to_string(c.decimals);
    EXPECT_EQ(FormatAmount(c.value, -1, c.decimals, c.separators), QString::fromUtf8(c.whole)) << label;
    EXPECT_EQ(FormatAmount(c.value, 0, c.decimals, c.separators), QString::fromUtf8(c.integerPart)) << label;
    EXPECT_EQ(FormatAmount(c.value, 1, c.decimals, c.separators), QString::fromUtf8(c.fraction)) << label;
  }
}

class StartPageTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Set after the base SetUp, which resets the settings values; the expected texts below rely on
    // two decimals and separators.
    settings::AmountDecimals = 2;
    settings::AmountThousandsSep = 1;
  }
  // Bills around today (the fixture's clock stands at 2024-03-05).
  void InsertBills() {
    // Each bill tests one condition. Bills 1 to 3 are today's income, the third negative; 4
    // differs in its state, 5 and 6 lie one day to either side, and 7 has the other bill type.
    // Changing an amount or a date here changes the figures expected in more than one test.
    ExecData({
        "insert into ss_sale(saleid,billtype,billstate,billdate,t_amt,useflag) "
        "values(1,0,0,'2024-03-05',1000.5,0)",
        "insert into ss_sale(saleid,billtype,billstate,billdate,t_amt,useflag) "
        "values(2,0,0,'2024-03-05',11345.1,0)",
        "insert into ss_sale(saleid,billtype,billstate,billdate,t_amt,useflag) "
        "values(3,0,0,'2024-03-05',-200,1)",
        "insert into ss_sale(saleid,billtype,billstate,billdate,t_amt,useflag) "
        "values(4,0,2,'2024-03-05',999,0)",
        "insert into ss_sale(saleid,billtype,billstate,billdate,t_amt,useflag) "
        "values(5,0,0,'2024-03-04',50,0)",
        "insert into ss_sale(saleid,billtype,billstate,billdate,t_amt,useflag) "
        "values(6,0,0,'2024-03-06',60,0)",
        "insert into ss_sale(saleid,billtype,billstate,billdate,t_amt,useflag) "
        "values(7,1,0,'2024-03-05',88.8,0)",
    });
  }
};

TEST_F(StartPageTest, CountersTakeTodaysNormalBillsOnly) {
  plat::db::MemTable work;
  // With no bills yet, the SQL sum is null; the counters must still come out as plain zeros.
  TodayCounters none = CountTodayBills(work);
  EXPECT_EQ(none.incomeCount, 0);
  EXPECT_EQ(none.incomeAmount, 0.0);

  InsertBills();
  const TodayCounters counters = CountTodayBills(work);
  EXPECT_EQ(counters.incomeCount, 3);  // the refund counts, the void bill and other days do not
  // 1000.5 + 11345.1 - 200 from bills 1, 2 and 3.
  EXPECT_DOUBLE_EQ(counters.incomeAmount, 12145.6);
  EXPECT_EQ(counters.expenseCount, 1);
  EXPECT_DOUBLE_EQ(counters.expenseAmount, 88.8);
}

// Counted after every change of a bill, today's figures take one statement
// that the period index answers alone: no row of the table is read.
TEST_F(StartPageTest, CountersAreOneStatementOnThePeriodIndex) {
  const QStringList plan = DataRows("explain query plan select " + TodayCountersFields() +
                                    " from ss_sale a where " + TodayBillsFilter(QDate(2024, 3, 5)));
  // A single plan row means a single step: no second lookup and no separate sort.
  ASSERT_EQ(plan.size(), 1) << plan.join(" | ").toStdString();
  // COVERING says that the index holds all the columns the statement needs, so adding a field
  // outside it breaks this test. The wording is SQLite's own and may change with the library
  // although the plan is as good as before. SQLite also prints > and < for inclusive bounds, so
  // the text does not tell which kind the filter uses.
  EXPECT_TRUE(plan[0].contains(
      "SEARCH TABLE ss_sale AS a USING COVERING INDEX ix_ss_sale_state_bill (billstate=? AND billdate>? "
      "AND billdate<?)"))
      << plan[0].toStdString();
}

TEST_F(StartPageTest, AggregateQueryOverNoRowsGivesOneRowAndAFailureIsLoggedWithItsStatement) {
  plat::db::MemTable target;
  // An aggregate without grouping gives one row even over an empty table, with a count of 0 and a
  // null sum. The last argument is the filter, left empty here.
  ASSERT_TRUE(OpenAggregateQuery("count(1) as T_Cnt,sum(t_amt) as T_Amt", "ss_sale a", target, ""));
  ASSERT_EQ(target.RecordCount(), 1);
  EXPECT_EQ(target.FieldByName("T_Cnt").AsInteger(), 0);
  EXPECT_TRUE(target.FieldByName("T_Amt").IsNull());

  EXPECT_FALSE(OpenAggregateQuery("count(1) as T_Cnt", "ss_gone a", target, "billstate=0"));
  // After a failure the target is closed, so rows of the query before cannot be taken for the
  // answer.
  EXPECT_FALSE(target.Active());
  // Takes the real table away to make the count itself fail. Unlike OpenAggregateQuery, which
  // returns false, CountTodayBills throws, so a failure cannot pass for a day without bills.
  ExecData({"alter table ss_sale rename to ss_sale_gone"});
  EXPECT_THROW(CountTodayBills(target), plat::AppException);
  const QStringList log = LogEntries();
  ASSERT_GE(log.size(), 1);
  // The first entry belongs to the ss_gone query, which failed first. Its end shows how the
  // fields, table and filter were put together into one statement.
  EXPECT_TRUE(log[0].contains("[A_10000]") &&
              log[0].endsWith("(select count(1) as T_Cnt from ss_gone a where billstate=0)"))
      << log[0].toStdString();
}

TEST_F(StartPageTest, FilledPageShowsCountersAndAnEscapedReleaseTitle) {
  data::NewVersionTitle = QStringLiteral("<a href=\"x.html\">新</a>");
  // The counters are given as income count, income amount, expense count, expense amount.
  QString page = FillNavigatorPage(NavigatorPageTemplate(), kVersionNewer, {3, 12345.6, 0, 0});
  EXPECT_FALSE(page.contains('$'));
  // The amount is split at the point into two spans, so 12345.6 appears as " 12,345" and ".60 ".
  EXPECT_TRUE(
      page.contains("<span class=\"Warn_Green\"> 12,345</span><span class=\"Warn_Green_S\">.60 </span>"));
  EXPECT_TRUE(page.contains("<span class=\"Warn_Green\"> 3 </span>"));
  EXPECT_TRUE(page.contains("<span class=\"Warn_Red\"> 0</span><span class=\"Warn_Red_S\">.00 </span>"));
  EXPECT_TRUE(page.contains("发现新版本"));
  EXPECT_TRUE(page.contains("V26.1(Build&lt;a href=&quot;x.html&quot;&gt;新&lt;/a&gt;)"));
  EXPECT_FALSE(page.contains("<a href=\"x.html\">"));

  // The setting is read at each filling. Without decimals the fraction's span stays in the page
  // and holds just a space.
  settings::AmountDecimals = 0;
  page = FillNavigatorPage(NavigatorPageTemplate(), kVersionUnknown, {0, 0, 0, 0});
  EXPECT_TRUE(page.contains("<span class=\"Warn_Green\"> 0</span><span class=\"Warn_Green_S\"> </span>"));
  EXPECT_TRUE(page.contains("最新版本") && page.contains("未知"));
}

TEST_F(StartPageTest, WindowFetchesTheCountersAndWritesThePage) {
  // The bills must be there before the window is built, because its constructor starts the refresh
  // that counts them.
  InsertBills();
  TFrm_XT_Welcome page(nullptr);
  EXPECT_EQ(page.windowTitle(), QStringLiteral("导航窗口"));
  // The refresh started with the window; another one is turned away meanwhile.
  EXPECT_TRUE(page.RefreshRunning());
  EXPECT_FALSE(page.StartPageRefresh());
  WaitForWorkers();
  EXPECT_FALSE(page.RefreshRunning());
  EXPECT_FALSE(page.AID_Tree->isVisible());

  QFile file(TFrm_XT_Welcome::PagePath());
  // Opened without text mode, so the line ends arrive as they stand in the file and the check for
  // "\r\n" means something on Windows too.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.contains("charset=utf-8"));
  EXPECT_TRUE(bytes.contains("\r\n"));
  // Plain text drops the markup, so the two spans of an amount read as one number again.
  const QString shown = page.CppWebBrowser1->document()->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("今日收入金额 12,145.60"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("今日收入单数 3 ")));
  EXPECT_TRUE(shown.contains(QStringLiteral("今日支出金额 88.80")));
  EXPECT_TRUE(shown.contains(QStringLiteral("最新版本未知")));  // no update service answered

  // A new bill shows after a click on "系统提醒".
  ExecData({"insert into ss_sale(saleid,billtype,billstate,billdate,t_amt) values(8,1,0,'2024-03-05',11.2)"});
  // Calls the handler directly with an address that ends in the link's name. Bill 7 and the new
  // bill 8 make the two expense bills expected below.
  page.CppWebBrowser1BeforeNavigate2(QStringLiteral("file:///x/Navigator/ShowForm_XTTX"));
  WaitForWorkers();
  EXPECT_TRUE(page.CppWebBrowser1->document()->toPlainText().contains(QStringLiteral("今日支出单数 2 ")));
}

// A data folder filled by hand with the database files only: the start page
// gets its style and script from the install folder; a file of its own stays.
TEST_F(StartPageTest, AStartPageWithoutItsStyleAndScriptGetsThemFromTheInstallFolder) {
  const QString folder = QFileInfo(TFrm_XT_Welcome::PagePath()).absolutePath();
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile own(folder + QStringLiteral("/navigator.js"));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("// mine\n");
  own.close();
  // Built only after the folder is prepared, as the refresh it starts is what puts the missing
  // files back.
  TFrm_XT_Welcome page(nullptr);
  WaitForWorkers();
  const auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  };
  const QString installed = data::InstallDataDir() + QStringLiteral("/Navigator/navigator.css");
  // Needed for the comparison that follows: if both files were absent, both would read as
  // "(missing)" and count as equal.
  ASSERT_TRUE(QFile::exists(installed));
  EXPECT_EQ(read(folder + QStringLiteral("/navigator.css")), read(installed));
  EXPECT_EQ(read(folder + QStringLiteral("/navigator.js")), QByteArray("// mine\n"));
  EXPECT_TRUE(QFile::exists(TFrm_XT_Welcome::PagePath()));
}

// A page that cannot be written (here a folder stands at its name) is told in
// the error log with its path; the window keeps what it showed.
TEST_F(StartPageTest, APageThatCannotBeWrittenIsLogged) {
  const QString path = TFrm_XT_Welcome::PagePath();
  // The file has to go first, since a folder cannot be made at a name a file already holds.
  QFile::remove(path);
  ASSERT_TRUE(QDir().mkpath(path));
  TFrm_XT_Welcome page(nullptr);
  WaitForWorkers();
  QStringList lines;
  const QDir logs(core::ErrorLogFolder());
  for (const QString& name : logs.entryList({QStringLiteral("*.txt")}, QDir::Files))
    lines += testsupport::ErrorLogLines(logs.filePath(name));
  // Only lines with this tag are searched for the path, so another entry that happens to mention
  // it does not satisfy the test.
  EXPECT_TRUE(lines.filter(QStringLiteral("Welcome_10000")).join(QLatin1Char('\n')).contains(path))
      << lines.join(QLatin1Char('\n')).toStdString();
  // A failed write must still end the refresh; otherwise later ones would be turned away.
  EXPECT_FALSE(page.RefreshRunning());
}

// The size of the drawn picture depends on the name asked for: 48 pixels square for the icon, 32
// for the arrow. The pixel at (24, 24) is the icon's middle, and its not being transparent shows
// that something was painted.
TEST_F(StartPageTest, MissingPicturesAreDrawnInstead) {
  const QPixmap icon = StartPageBrowser::StandInPicture("images/srkd.png");
  const QPixmap arrow = StartPageBrowser::StandInPicture("images/b_arrow_top.png");
  EXPECT_EQ(icon.size(), QSize(48, 48));
  EXPECT_EQ(arrow.size(), QSize(32, 32));
  EXPECT_NE(icon.toImage().pixelColor(24, 24), QColor(Qt::transparent));
}

}  // namespace
