// Detail rows of a save: the staff record's rights, the settings rows, the
// numbering of row keys over the tables, rows skipped or malformed, and the
// operation-log text the totals give.
#include <QJsonArray>

#include "EngineFixture.h"
#include "platform/dataset/MemTable.h"
#include "records/MasterFields.h"
#include "records/SaveCompletionStep.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"
#include "records/SaveRun.h"

namespace enginetest {
namespace {

using plat::db::FieldKind;
using plat::db::MemTable;
using records::ExecuteSave;
using records::SaveReply;
using records::SaveRequestBuilder;

using DetailTest = EngineTest;

// Each row is "key|staffid|code", the form Rows() returns, so a query result can be fed straight
// back in. All three cells must be present. The rows count as loaded, not as new, so a save sends
// only what is changed afterwards.
void LoadRights(MemTable& t, const QStringList& rows) {
  t.SetStructure({{"authoritydetailid", FieldKind::Integer},
                  {"staffid", FieldKind::Integer},
                  {"tablecode", FieldKind::String}});
  for (const QString& row : rows) {
    const QStringList cells = row.split(QLatin1Char('|'));
    t.AppendLoadedRow({cells[0].toInt(), cells[1].toInt(), cells[2]});
  }
  t.OpenLoaded();
}

// Leaves authoritydetailid and staffid unset. The save gives the row its own key and the key of
// the staff record.
void AddRight(MemTable& t, const QString& code) {
  t.Append();
  t.FieldByName("tablecode").SetAsString(code);
  t.Post();
}

// A staff edit without master change, with raw detail keys put in by hand.
QJsonObject StaffDetailRequest(const QJsonObject& details) {
  QJsonObject request = SaveRequestBuilder::Staff()
                            .Update(1, QString(), QStringLiteral("YG001"))
                            .CheckCondition("staffid<0")
                            .Build();
  // insert() replaces a key that the builder has already written, so the raw details win over the
  // built request.
  for (auto it = details.begin(); it != details.end(); ++it) request.insert(it.key(), it.value());
  return request;
}

// Five elements are required: the column list, the values as SQL text (hence the quotes around the
// code), two that do not affect the rows these tests expect, and the name of the key column that
// the save fills with the next key.
QJsonArray InsertRow(const QString& code) {
  return {QStringLiteral("tablecode"), QStringLiteral("'%1'").arg(code),
          QStringLiteral("authoritydetailid=0"), QString(), QStringLiteral("authoritydetailid")};
}

TEST_F(DetailTest, StaffRightsAreSavedWithTheStaffRow) {
  MemTable rights;
  LoadRights(rights, {});
  AddRight(rights, QStringLiteral("0100101"));
  AddRight(rights, QStringLiteral("0100102"));
  records::MasterFields staff;
  staff.Add(QStringLiteral("name"), QStringLiteral("王五"));
  const SaveReply added =
      ExecuteSave(SaveRequestBuilder::Staff()
                      .Insert(staff.FieldList(), staff.ValueList(), QStringLiteral("YG010"))
                      .CheckCondition(SaveRequestBuilder::CodeCondition("tablecode", "YG010"))
                      .AddDetailTable(&rights, "xt_authoritydetail", "authoritydetailid")
                      .Build());
  ASSERT_EQ(added.msg, QString());
  // The factory data already holds staff 1, so the new record gets 2, and both rights must carry
  // that number as their staffid.
  EXPECT_EQ(added.m_pkid, 2);
  EXPECT_EQ(Rows("select authoritydetailid,staffid,tablecode from xt_authoritydetail order by 1"),
            (QStringList{"1|2|0100101", "2|2|0100102"}));

  // The editor reloads its rights, removes one and adds one; the name changes.
  LoadRights(rights, Rows("select authoritydetailid,staffid,tablecode from xt_authoritydetail order by 1"));
  // Row 1 is deleted, row 2 is left alone and the added row is new. The new row gets key 3,
  // because the counter already stands at 2 and the key of a deleted row is not used again.
  rights.First();
  rights.Delete();
  AddRight(rights, QStringLiteral("0100201"));
  const SaveReply edited =
      ExecuteSave(SaveRequestBuilder::Staff()
                      .Update(2, QStringLiteral("name='王五五'"), QStringLiteral("YG010"))
                      .CheckCondition("staffid<0")
                      .AddDetailTable(&rights, "xt_authoritydetail", "authoritydetailid")
                      .Build());
  ASSERT_EQ(edited.msg, QString());
  EXPECT_EQ(Rows("select authoritydetailid,staffid,tablecode from xt_authoritydetail order by 1"),
            (QStringList{"2|2|0100102", "3|2|0100201"}));
  EXPECT_EQ(Scalar("select name from aa_staff where staffid=2"), QStringLiteral("王五五"));
  // Staff saves leave no operation-log row, whether they insert or edit.
  EXPECT_EQ(Count("xt_log"), 0);
}

TEST_F(DetailTest, SettingsRowsAreLoggedAsSettingsChanges) {
  MemTable accounts;
  accounts.SetStructure({{"accountsetid", FieldKind::Integer},
                         {"cfgkey", FieldKind::String},
                         {"cfgvalues", FieldKind::String}});
  // Both rows are loaded but only the first is edited. The second must come out of the save with
  // its old value and must not appear in the log text.
  accounts.AppendLoadedRow({1, QStringLiteral("pagesize"), QStringLiteral("30")});
  accounts.AppendLoadedRow({3, QStringLiteral("amtminus"), QStringLiteral("0")});
  accounts.OpenLoaded();
  accounts.First();
  accounts.Edit();
  accounts.FieldByName("cfgvalues").SetAsString(QStringLiteral("50"));
  accounts.Post();
  MemTable rules;
  rules.SetStructure({{"billconfigid", FieldKind::Integer}, {"billmark", FieldKind::String}});
  rules.AppendLoadedRow({4, QStringLiteral("SR")});
  rules.OpenLoaded();
  rules.Edit();
  rules.FieldByName("billmark").SetAsString(QStringLiteral("收"));
  rules.Post();

  const SaveReply reply = ExecuteSave(SaveRequestBuilder::Settings()
                                          .AddDetailTable(&accounts, "xt_accountset", "accountsetid")
                                          .AddDetailTable(&rules, "xt_billconfig", "billconfigid")
                                          .Build());
  EXPECT_EQ(reply.msg, QString());
  // A settings save has no master row, so a successful reply still carries key 0.
  EXPECT_EQ(reply.m_pkid, 0);
  EXPECT_EQ(Rows("select cfgkey,cfgvalues from xt_accountset where accountsetid in (1,3) order by 1"),
            (QStringList{"amtminus|0", "pagesize|50"}));
  EXPECT_EQ(Scalar("select billmark from xt_billconfig where billconfigid=4"), QStringLiteral("收"));
  // Both tables share one log row. Each change is shown as old → new under a readable label, and
  // the tail "||0|100" is an empty billcode, billid 0 and logflag 100.
  EXPECT_EQ(Rows("select opcontent,billcode,billid,logflag from xt_log"),
            QStringList{QStringLiteral(
                "【修改】系统设置、编号设置：列表每页行数：30 → 50；收入单 单据单号：SR → 收||0|100")});
}

TEST_F(DetailTest, RowKeysRunOnOverTablesAndMissingRowsAreSkipped) {
  // insertdata is numbered through all the tables, not per table. Table 0 takes rows 0 and 1,
  // table 1 takes none, and table 2 with its count of 3 takes rows 2 to 4. Counts may be numbers
  // or numeric text, and a count of -1 does nothing.
  const QJsonObject details{
      {"d_tbcnt", "3"},
      {"detailtbname0", "xt_authoritydetail"},
      {"delcnt0", 0},
      {"insertcnt0", 2},
      {"editcnt0", 0},
      {"detailtbname1", "xt_authoritydetail"},
      {"delcnt1", -1},
      {"insertcnt1", "0"},
      {"editcnt1", 0},
      {"detailtbname2", "xt_authoritydetail"},
      {"delcnt2", 0},
      {"insertcnt2", 3},
      {"editcnt2", 2},
      {"insertdata0", InsertRow("A")},
      {"insertdata1", InsertRow("B")},
      // insertdata2 missing: skipped without a key; insertdata3 a text, not an array: skipped.
      {"insertdata3", "tablecode"},
      {"insertdata4", QJsonArray{"tablecode", "'E'", "k=0", "", "authoritydetailid", "sixth ignored"}},
      {"editdata0", QJsonArray{"tablecode='A2'", "x", "y", "authoritydetailid=1"}},
      {"editdata1", QJsonArray{"tablecode='none'", "x", "y", "authoritydetailid=99"}},
  };
  const SaveReply reply = ExecuteSave(StaffDetailRequest(details));
  ASSERT_EQ(reply.msg, QString());
  // A, B and E get keys 1, 2 and 3, as the two skipped rows use up none. The edit listed under
  // table 2 reaches row 1, which table 0 inserted in the same save. The edit of key 99 matches no
  // row and is not an error.
  EXPECT_EQ(Rows("select authoritydetailid,staffid,tablecode from xt_authoritydetail order by 1"),
            (QStringList{"1|1|A2", "2|1|B", "3|1|E"}));
  EXPECT_EQ(MaxKey("xt_authoritydetail"), 3);
}

TEST_F(DetailTest, FlagWithoutMasterKeyInsertsOnlyTheRowsOwnColumns) {
  QJsonObject request = StaffDetailRequest({
      {"d_tbcnt", 1},
      {"detailtbname0", "xt_authoritydetail"},
      {"delcnt0", 0},
      {"insertcnt0", 1},
      {"editcnt0", 0},
      {"insertdata0", QJsonArray{"staffid,tablecode", "7,'Z'", "", "", "authoritydetailid"}},
  });
  // With this flag the save adds no master key to the row. The staffid 7 written in the row itself
  // is therefore stored, not the 1 of the request, while the row's own key is still assigned.
  request.insert("billflag", "205");
  ASSERT_EQ(ExecuteSave(request).msg, QString());
  EXPECT_EQ(Rows("select authoritydetailid,staffid,tablecode from xt_authoritydetail"), QStringList{"1|7|Z"});
}

TEST_F(DetailTest, BrokenDetailPartFailsTheWholeSave) {
  // A row inserted by plain SQL does not move the counter, so it is raised to 5 by hand. The next
  // key handed out is then 6.
  Exec({QStringLiteral(
            "insert into xt_authoritydetail(authoritydetailid,staffid,tablecode) values(5,1,'KEEP')"),
        QStringLiteral("update xt_tablekey set maxkey=5 where tablename='xt_authoritydetail'")});
  // A complete detail part except for d_tbcnt, which each case adds together with the one thing
  // that breaks it.
  const QJsonObject good{{"detailtbname0", "xt_authoritydetail"},
                         {"delcnt0", 1},
                         {"insertcnt0", 1},
                         {"editcnt0", 0},
                         {"deldata0", QJsonArray{"authoritydetailid=5"}},
                         {"insertdata0", InsertRow("NEW")}};
  struct Case {
    const char* name;
    QJsonObject changes;
  };
  const Case cases[] = {
      {"second table named by d_tbcnt is missing", {{"d_tbcnt", 2}}},
      {"count is not a number", {{"d_tbcnt", 1}, {"editcnt0", "two"}}},
      {"insert row with four elements",
       {{"d_tbcnt", 1}, {"insertdata0", QJsonArray{"tablecode", "'x'", "", ""}}}},
      {"delete row without condition", {{"d_tbcnt", 1}, {"deldata0", QJsonArray{}}}},
      {"statement the database refuses",
       {{"d_tbcnt", 1}, {"insertdata0", QJsonArray{"nosuch", "1", "", "", "authoritydetailid"}}}},
      {"insert into a table that does not exist", {{"d_tbcnt", 1}, {"detailtbname0", "nosuch"}}},
  };
  int lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject details = good;
    for (auto it = c.changes.begin(); it != c.changes.end(); ++it) details.insert(it.key(), it.value());
    const SaveReply reply = ExecuteSave(StaffDetailRequest(details));
    EXPECT_EQ(reply.msg, QStringLiteral("保存失败！"));
    EXPECT_EQ(reply.m_pkid, 0);
    // The request normally deletes row 5 and inserts another. Finding KEEP alone, with the counter
    // still at 5, shows that neither the rows nor the key taken for the insert outlast the
    // failure.
    EXPECT_EQ(Rows("select authoritydetailid,tablecode from xt_authoritydetail"), QStringList{"5|KEEP"});
    EXPECT_EQ(MaxKey("xt_authoritydetail"), 5);
    // The error log is not cleared between cases, so the expected size grows by exactly one entry
    // per failed save.
    ++lines;
    EXPECT_EQ(LogEntries().size(), lines);
  }
  for (const QString& entry : LogEntries())
    EXPECT_TRUE(entry.contains("[B_10013] [0_-1_0] ")) << entry.toStdString();

  // The unbroken request succeeds, so the failures above come from the changes made in each case.
  // The new row gets key 6, which the failed saves did not use up.
  QJsonObject details = good;
  details.insert("d_tbcnt", 1);
  ASSERT_EQ(ExecuteSave(StaffDetailRequest(details)).msg, QString());
  EXPECT_EQ(Rows("select authoritydetailid,tablecode from xt_authoritydetail"), QStringList{"6|NEW"});
}

TEST_F(DetailTest, LogTextFollowsTheMasterAndDetailTotals) {
  struct Case {
    int billflag;
    int updateflag;
    bool masterUpdated;
    int deleted, inserted, edited;
    QString text;
  };
  // A new bill gives one phrase whatever its detail totals are. Otherwise the master phrase comes
  // first, then delete, insert and edit, joined by "、". A total matters only as zero or not: 2
  // deleted rows still give a single phrase. Under billflag 100 the master and edit phrases name
  // the settings, while delete and insert keep the general wording.
  const Case cases[] = {
      {0, 1, false, 1, 1, 1, QStringLiteral("【新增】单据")},
      {0, 2, true, 0, 0, 0, QStringLiteral("【修改】主单据")},
      {0, 0, false, 0, 0, 0, QString()},
      {0, 0, false, 2, 1, 3, QStringLiteral("【删除】明细、【新增】明细、【修改】明细")},
      {100, 0, false, 0, 0, 4, QStringLiteral("【修改】系统设置、编号设置")},
      {100, 0, false, 1, 1, 1, QStringLiteral("【删除】明细、【新增】明细、【修改】系统设置、编号设置")},
      {100, 2, true, 0, 0, 1, QStringLiteral("【修改】系统设置、【修改】系统设置、编号设置")},
  };
  for (const Case& c : cases) {
    // Flags and totals are set by hand and no save is executed, so combinations can be tried
    // without preparing rows for them.
    QJsonObject request = SaveRequestBuilder::Bill(0).Build();
    request.insert("billflag", c.billflag);
    request.insert("updateflag", c.updateflag);
    records::SaveRun run(request, records::DefaultSaveServices());
    run.masterUpdated = c.masterUpdated;
    run.detailDeleteTotal = c.deleted;
    run.detailInsertTotal = c.inserted;
    run.detailEditTotal = c.edited;
    EXPECT_EQ(records::SaveLogText(run), c.text);
  }
}

}  // namespace
}  // namespace enginetest
