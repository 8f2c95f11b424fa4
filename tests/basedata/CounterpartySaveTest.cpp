// Storing counterparties: the duplicate rule the setting chooses, the
// generated code, the changed columns of an edit, and refusals and failures
// that leave the table as it was.
#include <gtest/gtest.h>

#include "DictionaryItemFixture.h"
#include "basedata/CounterpartySave.h"
#include "platform/dataset/MemTable.h"

namespace dictionarytest {
namespace {

using basedata::CounterpartySaveRequest;
using basedata::CounterpartyValues;
using basedata::SaveCounterparty;

// Calls the save function with hand-built requests against two seeded companies and checks the
// returned message, the stored rows, the key counter and the log. An empty result means success,
// and any other text is the refusal shown to the user. Update requests are built on top of insert
// requests and add the values loaded earlier, which the save compares with the new ones. Refusals
// and failures are checked by taking a snapshot of the whole table before the call and comparing
// it afterwards.
class CounterpartySaveTest : public DictionaryItemTest {
 protected:
  // The key counter starts at 2, the highest company id, so the next insert would normally take 3.
  // Company 1 has every compared column filled except the remark; company 2 has only its code,
  // name and flag.
  void SetUp() override {
    DictionaryItemTest::SetUp();
    Exec({"insert into aa_companytype(companytypeid,name,parentid,tablecode) values (7,'客户',-1,'01')",
          "insert into "
          "aa_company(companyid,tablecode,name,namecode,companytypeid,useflag,updateop,updatetime) "
          "values (1,'DW0001','Acme Ltd','AL',7,0,'张三','2024-01-02 08:00:00')",
          "insert into aa_company(companyid,tablecode,name,useflag) values (2,'DW0002','北方商行',0)",
          "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_company',2)"});
  }
  // repeatByName selects the duplicate rule: 1 tests the name, 0 tests the code.
  CounterpartySaveRequest Insert(const CounterpartyValues& shown, int repeatByName) {
    CounterpartySaveRequest r;
    r.saveAction = 1;
    r.repeatByName = repeatByName;
    r.operatorName = QStringLiteral("管理员");
    r.shown = shown;
    return r;
  }
  // Starts from an insert request and switches it to action 2. The difference between `was` and
  // `now` decides which columns are written and whether the duplicate rule applies, so `was`
  // should match the stored row.
  CounterpartySaveRequest Update(int id, const CounterpartyValues& was, const CounterpartyValues& now,
                                 int repeatByName) {
    CounterpartySaveRequest r = Insert(now, repeatByName);
    r.saveAction = 2;
    r.recordId = id;
    r.loaded = was;
    return r;
  }
  // A null category prints as 'null' so that it stays distinct from 0, while the other nullable
  // columns print null and empty text alike. The fixed order makes two snapshots comparable.
  QStringList Companies() {
    return Rows(
        "select companyid,tablecode,name,ifnull(namecode,''),ifnull(companytypeid,'null'),"
        "ifnull(remark,''),useflag,ifnull(startdate,''),ifnull(updatetime,''),ifnull(updateop,'') "
        "from aa_company order by companyid");
  }
  // Must mirror company 1 as seeded, because the update tests pass it as the loaded state. The
  // values are name, mnemonic code, company code, category, remark and stopped flag.
  static CounterpartyValues Acme() { return {"Acme Ltd", "AL", "DW0001", 7, "", false}; }
  plat::db::MemTable m_stored;
};

TEST_F(CounterpartySaveTest, InsertWithEmptyCodeGetsTheNextCodeAndReadsTheRowBack) {
  // A stored row with an empty code must not block an empty code box (it is
  // generated). It was written past the key counter: the key goes on past it.
  Exec({"insert into aa_company(companyid,tablecode,name,useflag) values (9,'','空编号',0)"});
  // Row 9 lies past the counter value 2, so the new row gets key 10. The code is numbered
  // separately and follows DW0002 as DW0003. The quotes in name and remark must be stored
  // unchanged.
  const QString result =
      SaveCounterparty(Insert({"O'Brien & Co", "OBC", "", 7, "备注'一", true}, 0), m_stored);
  ASSERT_EQ(result, QString());
  EXPECT_EQ(
      Rows("select "
           "companyid,tablecode,name,namecode,companytypeid,remark,useflag,startdate,updatetime,updateop "
           "from aa_company where companyid=10"),
      QStringList({"10,DW0003,O'Brien & Co,OBC,7,备注'一,1,2024-03-05,2024-03-05 14:07:31,管理员"}));
  // The counter jumps from 2 to 10, the key actually used, so that the next insert does not run
  // into row 9 again.
  EXPECT_EQ(Rows("select maxkey from xt_tablekey where tablename='aa_company'"), QStringList({"10"}));
  ASSERT_EQ(m_stored.RecordCount(), 1);
  EXPECT_EQ(m_stored.FieldByName("tablecode").AsString(), "DW0003");
  // The row read back also carries the category's name, which comes from aa_companytype.
  EXPECT_EQ(m_stored.FieldByName("by_companytype").AsString(), "客户");
  EXPECT_EQ(m_stored.FieldByName("companyid").AsInteger(), 10);
}

TEST_F(CounterpartySaveTest, InsertWithoutCategoryLeavesTheColumnOut) {
  ASSERT_EQ(SaveCounterparty(Insert({"南方", "", "X-1", 0, "", false}, 0), m_stored), QString());
  // An insert without a category ends with 0 in the column, while clearing the category in an
  // update stores null. The empty mnemonic code and remark are stored as null.
  EXPECT_EQ(
      Rows(
          "select ifnull(companytypeid,'null'),ifnull(namecode,'null'),ifnull(remark,'null') from aa_company "
          "where tablecode='X-1'"),
      QStringList({"0,null,null"}));
}

TEST_F(CounterpartySaveTest, DuplicateRulesOnInsert) {
  struct Case {
    const char* what;
    int repeatByName;
    CounterpartyValues shown;
    QString expected;
  };
  // Both rules ignore letter case, and each tests only its own column: under the name rule, a
  // second DW0001 is accepted.
  const Case cases[] = {
      {"name rule, same name in other case", 1, {"ACME LTD", "", "NEW1", 0, "", false}, "单位名称重复！"},
      {"name rule, same code passes", 1, {"新公司", "", "DW0001", 0, "", false}, ""},
      {"code rule, same code in other case", 0, {"又一家", "", "dw0002", 0, "", false}, "单位编号重复！"},
      {"code rule, same name passes", 0, {"北方商行", "", "DW0100", 0, "", false}, ""},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because accepted cases add rows to the same table.
    const QStringList before = Companies();
    const QString result = SaveCounterparty(Insert(c.shown, c.repeatByName), m_stored);
    EXPECT_EQ(result, c.expected) << c.what;
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(Companies(), before) << c.what;
    }
  }
  // Two of the four cases are accepted, so the counter goes from 2 to 4.
  EXPECT_EQ(Rows("select maxkey from xt_tablekey where tablename='aa_company'"), QStringList({"4"}))
      << "refused inserts take no key";
}

TEST_F(CounterpartySaveTest, UpdateWritesOnlyChangedColumnsAndAlwaysTheStamp) {
  CounterpartyValues now = Acme();
  now.remark = "新备注";
  now.typeId = 0;
  now.stopped = true;
  ASSERT_EQ(SaveCounterparty(Update(1, Acme(), now, 0), m_stored), QString());
  // Category 0 is written as null, and the start date stays empty because an update that stops a
  // company does not fill it in.
  EXPECT_EQ(Companies().first(), "1,DW0001,Acme Ltd,AL,null,新备注,1,,2024-03-05 14:07:31,管理员");
  EXPECT_EQ(m_stored.FieldByName("remark").AsString(), "新备注");

  // Nothing changed: still stored with a new stamp.
  Exec({"update aa_company set updateop='x' where companyid=2"});
  // Runs under the name rule, so it also shows that a row does not count as a duplicate of itself.
  const CounterpartyValues north{"北方商行", "", "DW0002", 0, "", false};
  EXPECT_EQ(SaveCounterparty(Update(2, north, north, 1), m_stored), QString());
  EXPECT_EQ(Rows("select updateop from aa_company where companyid=2"), QStringList({"管理员"}));
}

TEST_F(CounterpartySaveTest, UpdateRefusals) {
  struct Case {
    const char* what;
    int id;
    int repeatByName;
    CounterpartyValues now;
    QString expected;
  };
  const CounterpartyValues acme = Acme();
  // The order matters: the third case gives company 1 the name of company 2, and the fourth needs
  // that shared name to show that an unchanged name is not tested even under the name rule.
  const Case cases[] = {
      {"code rule, another row's code",
       1,
       0,
       {"Acme Ltd", "AL", "dw0002", 7, "", false},
       "保存失败！编号重复！"},
      {"name rule, another row's name",
       1,
       1,
       {"北方商行", "AL", "DW0001", 7, "", false},
       "保存失败！名称重复！"},
      {"code rule, a shared name is not tested", 1, 0, {"北方商行", "AL", "DW0001", 7, "", false}, ""},
      {"unchanged rule column is never a duplicate", 1, 1, {"北方商行", "AL", "DW0009", 7, "", false}, ""},
      {"row deleted meanwhile",
       99,
       0,
       {"Acme Ltd", "AL", "DW0077", 7, "", false},
       "保存失败！该资料不存在！"},
  };
  for (const Case& c : cases) {
    const QStringList before = Companies();
    // Each case compares with the row as it is now stored.
    CounterpartyValues was = acme;
    // Accepted cases change company 1, so its current name and code are read again. Splitting at
    // the comma works because none of the names used here contains one.
    const QStringList row = Rows("select name,tablecode from aa_company where companyid=1");
    was.name = row.first().section(',', 0, 0);
    was.code = row.first().section(',', 1, 1);
    EXPECT_EQ(SaveCounterparty(Update(c.id, was, c.now, c.repeatByName), m_stored), c.expected) << c.what;
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(Companies(), before) << c.what;
    }
  }
}

TEST_F(CounterpartySaveTest, FailedWritesAreLoggedAndLeaveNothing) {
  // The numbering rule is gone: the generated code cannot be made.
  Exec({"delete from xt_billconfig where billconfigid=2"});
  const QStringList before = Companies();
  // The empty code forces one to be generated, which needs the deleted rule.
  EXPECT_EQ(SaveCounterparty(Insert({"新公司", "", "", 0, "", false}, 0), m_stored), "保存失败！");
  EXPECT_EQ(Companies(), before);
  // The failed insert must not use up a key either, so the counter is still 2.
  EXPECT_EQ(Rows("select maxkey from xt_tablekey where tablename='aa_company'"), QStringList({"2"}));
  ASSERT_EQ(LogEntries().size(), 1);
  EXPECT_TRUE(LogEntries().first().contains("[A_10001]"));

  // From here on every update of the table is aborted. The trigger's own text does not reach the
  // user, who gets the general failure message; the log marks the failed update with A_10002,
  // where the failed insert had A_10001.
  Exec({"create trigger t_fail before update on aa_company begin select raise(abort,'disk full'); end"});
  EXPECT_EQ(SaveCounterparty(Update(1, Acme(), {"Acme Ltd", "AL", "DW0001", 7, "x", false}, 0), m_stored),
            "保存失败！");
  EXPECT_EQ(Companies(), before);
  ASSERT_EQ(LogEntries().size(), 2);
  EXPECT_TRUE(LogEntries().last().contains("[A_10002]"));
}

}  // namespace
}  // namespace dictionarytest
