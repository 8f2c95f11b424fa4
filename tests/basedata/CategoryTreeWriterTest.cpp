// Level codes, node insert, node update and node delete of the category tables.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "DepartmentFixture.h"
#include "basedata/CategoryNodeWriter.h"

namespace {

using basedata::CategoryNodeInsert;
using basedata::InsertNewNode;
using basedata::NextLevelCode;

// A level code is the parent's code plus two digits counted 0-9, then a-z. The first child gets 01
// and the last zz, so a parent has room for 36 * 36 - 1 = 1295 codes.
TEST(CategoryLevelCodeTest, SuccessorsCountUpSecondDigitFastest) {
  struct Case {
    const char* parent;
    const char* greatest;
    const char* next;  // nullptr: the parent is full
  };
  // The carry shows in "0z", which becomes "10", and in "0a9z", where z wraps to 0 and 9 moves on
  // to a, giving "0aa0". The parent's part is left as it is.
  const Case cases[] = {
      {"", "", "01"},         {"", "01", "02"},    {"", "09", "0a"},   {"", "0z", "10"},
      {"", "zy", "zz"},       {"", "zz", nullptr}, {"0a", "", "0a01"}, {"0a", "0a0z", "0a10"},
      {"0a", "0a9z", "0aa0"}, {"", "0A", "00"},  // a character outside the digits is followed by "0"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + "/" + c.greatest);
    const std::optional<QString> next =
        NextLevelCode(QString::fromLatin1(c.parent), QString::fromLatin1(c.greatest));
    if (c.next == nullptr) {
      EXPECT_FALSE(next.has_value());
    } else {
      ASSERT_TRUE(next.has_value());
      EXPECT_EQ(*next, QString::fromLatin1(c.next));
    }
  }
}

class CategoryTreeWriterTest : public deptest::BaseDataTest {
 protected:
  // Inserts one category and hands back the message of InsertNewNode, empty on success. An empty
  // code leaves the choice of tablecode to the insert; key, when given, receives the new row's
  // key.
  QString Add(const QString& name, int parentId, const QString& code = QString(), int* key = nullptr) {
    CategoryNodeInsert node;
    node.table = QStringLiteral("aa_companytype");
    node.keyField = QStringLiteral("companytypeid");
    node.name = name;
    node.namecode = name;
    node.parentId = parentId;
    node.code = code;
    return InsertNewNode(node, key);
  }
  // Sorted by key, so the lists compare in the order of insertion.
  QStringList Nodes(const QString& where = QStringLiteral("1=1")) {
    return Rows(
        QStringLiteral("select companytypeid,name,parentid,tablecode,levelcode from aa_companytype where ") +
        where + QStringLiteral(" order by companytypeid"));
  }
};

TEST_F(CategoryTreeWriterTest, NodesGetLevelCodesUnderTheirParents) {
  int bank = 0;
  EXPECT_EQ(Add("Bank", -1, QString(), &bank), QString());
  EXPECT_EQ(Add("Shop", -1, "S'1"), QString());
  int child = 0;
  EXPECT_EQ(Add("Branch", bank, QString(), &child), QString());
  EXPECT_EQ(Add("Desk", child), QString());
  // Shop's typed code fills tablecode alone; its level code still counts on from Bank's 01 to 02.
  // The quote in S'1 must reach the table unchanged. Branch and Desk each add two digits to their
  // parent's code.
  EXPECT_EQ(Nodes(), QStringList({QStringLiteral("%1,Bank,-1,01,01").arg(bank),
                                  QStringLiteral("%1,Shop,-1,S'1,02").arg(bank + 1),
                                  QStringLiteral("%1,Branch,%2,0101,0101").arg(child).arg(bank),
                                  QStringLiteral("%1,Desk,%2,010101,010101").arg(child + 1).arg(child)}));

  // The greatest sibling deleted: its code is given again; a gap lower down is not.
  Exec({"delete from aa_companytype where name='Shop'"});
  // With Shop gone the greatest top-level code is 01 again, so Shop2 gets 02.
  EXPECT_EQ(Add("Shop2", -1), QString());
  EXPECT_EQ(Rows("select levelcode from aa_companytype where name='Shop2'"), QStringList({"02"}));
}

TEST_F(CategoryTreeWriterTest, HundredChildrenGetDistinctCodesThatSelectOnlyTheirSubtree) {
  int parent = 0;
  ASSERT_EQ(Add("Top", -1, QString(), &parent), QString());
  // A hundred children go past what two decimal digits can number, so the codes must run on into
  // letters.
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(Add(QStringLiteral("C%1").arg(i), parent), QString()) << i;
  int grandchild = 0;
  // The keys follow one another, so parent + 99 is the key of C99.
  ASSERT_EQ(Add("G", parent + 99, QString(), &grandchild), QString());
  // 102 rows are Top, its hundred children and G; as many distinct codes means no two share one.
  EXPECT_EQ(Rows("select count(distinct levelcode), count(*) from aa_companytype"), QStringList({"102,102"}));
  // 99 is 2 * 36 + 27, and digit 27 is r, so C99 ends in 2r and C100 in 2s. G, the first child of
  // C99, adds 01.
  EXPECT_EQ(Rows("select levelcode from aa_companytype where name in ('C99','C100','G') order by levelcode"),
            QStringList({"012r", "012r01", "012s"}));
  // A prefix selects the node and what hangs under it, nothing else.
  EXPECT_EQ(Rows("select name from aa_companytype where levelcode like '012r%' order by levelcode"),
            QStringList({"C99", "G"}));
}

TEST_F(CategoryTreeWriterTest, SessionsAddingUnderOneParentAtOnceNeverShareACode) {
  int parent = 0;
  ASSERT_EQ(Add("Top", -1, QString(), &parent), QString());
  std::vector<std::thread> sessions;
  for (int t = 0; t < 6; ++t) {
    // t and parent are captured by value, since t changes while the threads already run. Six
    // threads with five inserts each compete for the next code under one parent.
    sessions.emplace_back([this, t, parent] {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(Add(QStringLiteral("N%1_%2").arg(t).arg(i), parent), QString());
    });
  }
  // Every thread is joined before the count, which needs the finished inserts; destroying a
  // joinable std::thread would end the program.
  for (std::thread& s : sessions) s.join();
  // 31 is Top plus 6 * 5 nodes. tablecode is counted too, because an untyped code is filled from
  // the level code.
  EXPECT_EQ(Rows("select count(distinct levelcode), count(distinct tablecode), count(*) from aa_companytype"),
            QStringList({"31,31,31"}));
}

TEST_F(CategoryTreeWriterTest, RefusalsWriteNothing) {
  int parent = 0;
  ASSERT_EQ(Add("Top", -1, "T1", &parent), QString());
  struct Case {
    const char* what;
    int parentId;
    QString code;
    QString before;
    QString result;
  };
  // The cases share one database and their order matters: the trigger of the fourth is still there
  // in the fifth, whose overflow message therefore has to win over the blocked key counter. "t1"
  // against the stored "T1" shows that codes are compared without regard to case.
  const Case cases[] = {
      {"a typed code another node has", parent, "t1", "", QStringLiteral("编号重复，请重新输入！")},
      {"the duplicate code wins over the vanished parent", 777, "T1", "",
       QStringLiteral("编号重复，请重新输入！")},
      {"the parent was deleted meanwhile", 777, "", "",
       QStringLiteral("您所选择的隶属于(父项)已被其他用户删除，请重新选择！")},
      {"the key counter cannot move", parent, "",
       "create trigger t_lock before update on xt_tablekey begin select raise(abort,'locked'); end",
       QStringLiteral("保存失败！")},
      {"the top level holds zz, whatever code is typed", -1, "Z9",
       "insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
       "(50,'Full',-1,'F','zz')",
       QStringLiteral("节点溢出！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.before.isEmpty()) Exec({c.before});
    // Taken after the case's own statement, so the row 50 it inserts counts as already there and
    // not as something the refused insert wrote.
    const QStringList before = Nodes();
    EXPECT_EQ(Add("New", c.parentId, c.code), c.result);
    EXPECT_EQ(Nodes(), before);
  }
  EXPECT_EQ(Rows("select count(*) from xt_tablekey where tablename='aa_companytype'"), QStringList({"1"}));
}

TEST_F(CategoryTreeWriterTest, AnEmptyCodeIsNotTestedAgainstEmptyCodesAndStepsPastTypedOnes) {
  Exec(
      {"insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
       "(1,'A',-1,'','01')",
       "insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
       "(2,'B',-1,'kvtop2021','02')",
       "insert into aa_companytype (companytypeid,name,parentid,tablecode,levelcode) values "
       "(3,'C',-1,'03','0x')",
       "insert or replace into xt_tablekey (tablename,maxkey) values ('aa_companytype',3)"});
  // Rows with the empty code and the old placeholder code do not stop a node
  // without a typed code; its level code follows the greatest, "0x".
  EXPECT_EQ(Add("D", -1), QString());
  // A node that carries the next level code as its typed code is stepped past.
  Exec({"update aa_companytype set tablecode='0z' where companytypeid=1"});
  // The greatest level code is now D's 0y. Its successor 0z is A's typed code, so E moves on to 10
  // and gets it in both columns.
  EXPECT_EQ(Add("E", -1), QString());
  EXPECT_EQ(
      Rows(
          "select name,tablecode,levelcode from aa_companytype where companytypeid>3 order by companytypeid"),
      QStringList({"D,0y,0y", "E,10,10"}));
}

TEST_F(CategoryTreeWriterTest, UpdateChangesNameAndCodeOnly) {
  int a = 0;
  int b = 0;
  ASSERT_EQ(Add("A", -1, "CA", &a), QString());
  ASSERT_EQ(Add("B", -1, "CB", &b), QString());
  const QString table = QStringLiteral("aa_companytype");
  const QString key = QStringLiteral("companytypeid");
  // CB belongs to the other node, so the whole update is refused and A keeps its values.
  EXPECT_EQ(basedata::UpdateCategoryNode(table, key, a, "A", false, "CB", true),
            QStringLiteral("保存失败！编号重复！"));
  EXPECT_EQ(basedata::UpdateCategoryNode(table, key, a, QStringLiteral("现金"), true, "O'K", true),
            QString());
  // The mnemonic becomes XJ from the new name and the quote in O'K is stored as typed, while the
  // parent and the level code 01 stay.
  EXPECT_EQ(
      Rows(QStringLiteral(
               "select name,namecode,parentid,tablecode,levelcode from aa_companytype where companytypeid=%1")
               .arg(a)),
      QStringList({QStringLiteral("现金,XJ,-1,O'K,01")}));
  // Two nodes may both be left without a code.
  EXPECT_EQ(basedata::UpdateCategoryNode(table, key, a, QStringLiteral("现金"), false, "", true), QString());
  EXPECT_EQ(basedata::UpdateCategoryNode(table, key, b, "B", false, "", true), QString());
  // No row has key 999; the update has to report that instead of passing as a change of nothing.
  EXPECT_EQ(basedata::UpdateCategoryNode(table, key, 999, "X", true, "", false),
            QStringLiteral("保存失败！该资料不存在！"));
}

TEST_F(CategoryTreeWriterTest, DeleteRefusesANodeThatHasChildrenInTheTable) {
  int parent = 0;
  int child = 0;
  ASSERT_EQ(Add("P", -1, QString(), &parent), QString());
  ASSERT_EQ(Add("C", parent, QString(), &child), QString());
  const QString table = QStringLiteral("aa_companytype");
  const QString key = QStringLiteral("companytypeid");
  // The parent is refused while its child exists and goes once the child is gone, so a branch is
  // deleted from the leaves up.
  EXPECT_EQ(basedata::DeleteCategoryNode(table, key, parent), basedata::kCategoryHasChildren);
  EXPECT_EQ(basedata::DeleteCategoryNode(table, key, child), QString());
  EXPECT_EQ(basedata::DeleteCategoryNode(table, key, parent), QString());
  EXPECT_TRUE(Nodes().isEmpty());
}

}  // namespace
