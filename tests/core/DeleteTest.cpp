/*
 * Runs core::DeleteWithReferenceCheck over a table of cases and compares three things after each
 * call: the returned message, the rows still stored and the number of error-log entries. An empty
 * message means success, even if no row matched. A refusal because of a bill keeps the rows and
 * logs nothing, while a failed delete keeps the rows and logs one entry.
 */
#include <gtest/gtest.h>

#include "WriteFixture.h"
#include "core/DeleteWithReferenceCheck.h"
#include "core/Globals.h"

namespace coretest {
namespace {

struct DeleteCase {
  const char* label;
  const char* table;
  const char* condition;
  const char* result;
  const char* check;  // rows left afterwards
  const char* rows;   // joined by ";"
  int logLines;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.label; }

class DeleteTest : public WriteTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, DeletesOrRefusesAsOneStep) {
  const DeleteCase& c = GetParam();
  EXPECT_EQ(core::DeleteWithReferenceCheck(QString::fromUtf8(c.table), QString::fromUtf8(c.condition)),
            QString::fromUtf8(c.result));
  // Remaining keys become one string: 1 and 3 give "1;3", an emptied table gives "".
  EXPECT_EQ(Rows(QString::fromUtf8(c.check)).join(QLatin1Char(';')), QString::fromUtf8(c.rows));
  const QStringList log = LogEntries();
  // Has to stop the test on a mismatch, because log[0] below needs an entry.
  ASSERT_EQ(log.size(), c.logLines);
  if (c.logLines) {
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("[2024-03-05 14:07:31] [A_10003] [0_-1_0] ")));
  }
}

const char* const kCompanies = "select companyid from aa_company order by 1";
const char* const kDepartments = "select departmentid from aa_department order by 1";

// companyid=1 is refused under aa_company but deleted under AA_COMPANY: the check compares the
// name exactly, while SQLite ignores its case. An empty condition empties aa_department but fails
// for aa_company.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteTest,
    ::testing::Values(
        DeleteCase{"OneRowByKey", "aa_department", "departmentid=2", "", kDepartments, "1;3", 0},
        DeleteCase{"NoRowMatches", "aa_department", "departmentid=99", "", kDepartments, "1;2;3", 0},
        DeleteCase{"EmptyConditionDeletesAll", "aa_department", "", "", kDepartments, "", 0},
        DeleteCase{"NamedByAVoidedIncomeBill", "aa_company", "companyid=1",
                   "该往来单位已被收入单【SR-1】引用，不能删除！", kCompanies, "1;2;3;4", 0},
        DeleteCase{"NamedByAnExpenseBill", "aa_company", "companyid=2",
                   "该往来单位已被支出单【ZC-1】引用，不能删除！", kCompanies, "1;2;3;4", 0},
        DeleteCase{"BillWithoutCode", "aa_company", "companyid=3", "该往来单位已被支出单【】引用，不能删除！",
                   kCompanies, "1;2;3;4", 0},
        DeleteCase{"NamedByAnInvoiceOnly", "aa_company", "companyid=4", "", kCompanies, "1;2;3", 0},
        DeleteCase{"OtherLetterCaseGetsNoCheck", "AA_COMPANY", "companyid=1", "", kCompanies, "2;3;4", 0},
        DeleteCase{"CounterpartiesNeedACondition", "aa_company", "", "删除失败！", kCompanies, "1;2;3;4", 1},
        DeleteCase{"RejectedCondition", "aa_department", "nosuchcol=1", "删除失败！", kDepartments, "1;2;3",
                   1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(WriteTest, DeleteOnAnUnreachableDatabaseFails) {
  // Redirects just the code under test; Rows still goes through m_def, so the count of 3 comes
  // from the real database.
  core::DbPoolName = QStringLiteral("no-such-definition");
  EXPECT_EQ(core::DeleteWithReferenceCheck(QStringLiteral("aa_department"), QStringLiteral("departmentid=1")),
            QStringLiteral("删除失败！"));
  EXPECT_EQ(LogEntries().size(), 1);
  EXPECT_EQ(Rows(QStringLiteral("select count(*) from aa_department")), QStringList{QStringLiteral("3")});
}

}  // namespace
}  // namespace coretest
