// Storing dictionary entries: inserts with their duplicate checks per kind,
// updates of the changed columns only, and the failures that store nothing.
#include <gtest/gtest.h>

#include "DictionaryItemFixture.h"
#include "basedata/DictionaryItemSave.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "platform/dataset/MemTable.h"

namespace dictionarytest {
namespace {

using basedata::DictionaryItemSaveRequest;
using basedata::DictionaryItemValues;
using basedata::SaveDictionaryItem;

// Describes one dictionary kind by the texts a save request carries. Income and expense categories
// share table, key and label, so the caption alone tells them apart: through it a stored row gets
// typeflag 0 or 1.
struct Kind {
  const char16_t* caption;
  const char16_t* table;
  const char16_t* key;
  const char16_t* label;
};
const Kind kIncomeType{u"收入类别", u"aa_chargetype", u"chargetypeid", u"类别"};
const Kind kExpenseType{u"支出类别", u"aa_chargetype", u"chargetypeid", u"类别"};
const Kind kAccount{u"收支账户", u"aa_chargeaccount", u"chargeaccountid", u"账户"};
const Kind kIncomeRemark{u"收入备注", u"aa_remark", u"remarkid", u"备注"};
// The label differs from the income remark's although the table is the same; it opens the
// duplicate message, here 说明重复！ instead of 备注重复！.
const Kind kExpenseRemark{u"支出备注", u"aa_remark", u"remarkid", u"说明"};
const Kind kItem{u"业务项目", u"aa_chargeitem", u"chargeitemid", u"项目"};
const Kind kInvoiceType{u"发票类别", u"aa_invoicetype", u"invoicetypeid", u"类别"};

// Fills what an insert needs. The tests use saveAction 0 and 1 for inserts and 2 for updates; an
// update also needs recordId and loaded, which stay unset here and which Edit adds.
DictionaryItemSaveRequest Request(const Kind& kind, int saveAction, DictionaryItemValues shown) {
  DictionaryItemSaveRequest request;
  request.saveAction = saveAction;
  request.tableName = QString::fromUtf16(kind.table);
  request.nameField = QStringLiteral("name");
  request.keyField = QString::fromUtf16(kind.key);
  request.fieldLabel = QString::fromUtf16(kind.label);
  request.kindCaption = QString::fromUtf16(kind.caption);
  request.shown = std::move(shown);
  return request;
}

class DictionaryItemSaveTest : public DictionaryItemTest {
 protected:
  // Adds one expense remark (typeflag 1) with key 1 and moves the table's key counter to 1 as
  // well. The next remark saved then draws key 2; with the counter left behind, a drawn key could
  // meet the existing row.
  void SetUp() override {
    DictionaryItemTest::SetUp();
    // Factory rows: 收入类别 销售收入(1) 其他收入(2); 支出类别 日常费用(3) 采购支出(4) 其他支出(5);
    // 收支账户 现金 银行存款; 业务项目 日常业务; 发票类别 增值税普通发票 增值税专用发票.
    Exec({QStringLiteral("insert into aa_remark(remarkid,name,namecode,typeflag,defaultflag,useflag) "
                         "values(1,'运费','YF',1,0,0)"),
          QStringLiteral("update xt_tablekey set maxkey=1 where tablename='aa_remark'")});
  }
  // The last key drawn for a table, as text. A table without a counter row gives an empty string,
  // which toInt() later turns into 0.
  QString Counter(const QString& table) {
    return Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='%1'").arg(table)).value(0);
  }
  // The row as the editor loads it.
  void Load(const Kind& kind, int id, plat::db::MemTable& target) {
    const QString key = QString::fromUtf16(kind.key);
    core::OpenQueryToMemTable(&target, QString::fromUtf16(kind.table), QStringLiteral("*"), key + " asc", key,
                              key + "=" + QString::number(id));
  }
  // Loads the row into the caller's table and snapshots it as the state the save compares with.
  // The same table is then passed as the save's target, so a successful save replaces its row,
  // while a refusal must leave the loaded one.
  DictionaryItemSaveRequest Edit(const Kind& kind, int id, plat::db::MemTable& loaded,
                                 DictionaryItemValues shown) {
    Load(kind, id, loaded);
    DictionaryItemSaveRequest request = Request(kind, 2, std::move(shown));
    request.recordId = id;
    request.loaded = basedata::LoadedDictionaryItem(loaded);
    return request;
  }
  static QString RowText(plat::db::MemTable& table) {
    if (!table.Active() || table.IsEmpty()) return QStringLiteral("<none>");
    QStringList values;
    for (int i = 0; i < table.FieldCount(); ++i) values << table.Fields(i).AsString();
    return values.join(',');
  }
};

// The cases share one database and build on each other. Categories start with keys 1 to 5, so 日常费用
// becomes 6; the refused 其他收入 draws nothing and abc gets 7; ABC is refused against that abc, and
// 销售收入 gets 8. Moving or removing a case changes the expected keys after it.
TEST_F(DictionaryItemSaveTest, InsertChecksTheNameWithinItsKind) {
  struct Case {
    const char* name;
    Kind kind;
    QString entry;
    QString result;
    QString stored;  // the row as read back ("" when refused)
  };
  const Case cases[] = {
      {"income category may carry an expense name", kIncomeType, "日常费用", "", "6,日常费用,RCFY,0,1,0"},
      {"second income category of one name", kIncomeType, "其他收入", "类别重复！", ""},
      {"names compare without letter case", kExpenseType, "abc", "", "7,abc,RCFY,1,1,0"},
      {"ABC after abc", kExpenseType, "ABC", "类别重复！", ""},
      {"expense category of an income name", kExpenseType, "销售收入", "", "8,销售收入,RCFY,1,1,0"},
      {"income remark of an expense remark's text", kIncomeRemark, "运费", "", "2,运费,RCFY,0,1,0"},
      {"expense remark twice", kExpenseRemark, "运费", "说明重复！", ""},
      {"account", kAccount, "现金", "账户重复！", ""},
      {"business item", kItem, "日常业务", "项目重复！", ""},
      {"invoice category", kInvoiceType, "增值税专用发票", "类别重复！", ""},
      {"quote in the name", kAccount, "O'Neil的账户", "", "3,O'Neil的账户,RCFY,1,0,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString table = QString::fromUtf16(c.kind.table);
    const QString counterBefore = Counter(table);
    // A new table for each case: a row left from an earlier insert would hide a refusal that
    // wrongly reads something back.
    plat::db::MemTable stored;
    const QString result =
        SaveDictionaryItem(Request(c.kind, 1, {c.entry, QStringLiteral("RCFY"), true, false}), stored);
    EXPECT_EQ(result, c.result);
    if (c.result.isEmpty()) {
      EXPECT_EQ(RowText(stored), c.stored);
      EXPECT_EQ(Counter(table), QString::number(counterBefore.toInt() + 1));
    } else {
      EXPECT_EQ(RowText(stored), QStringLiteral("<none>")) << "a refusal reads nothing back";
      EXPECT_EQ(Counter(table), counterBefore) << "a refusal draws no key";
    }
  }
  // The mnemonic code takes part in no check; every row of one kind stays unique by name.
  EXPECT_EQ(Rows("select typeflag,count(*) from aa_chargetype group by typeflag,name having count(*)>1"),
            QStringList());
  // The same text stands once per typeflag: the row from SetUp is the expense remark, the one with
  // key 2 came from the income case.
  EXPECT_EQ(Rows("select name,typeflag from aa_remark order by remarkid"), QStringList({"运费,1", "运费,0"}));
  // A duplicate is an answer for the operator and not an error, so the log stays empty.
  EXPECT_EQ(LogEntries(), QStringList());
}

// Row 2 is carried from case to case. The refused second case still expects useflag 1, because the
// first case stored it, and the last case expects the row as the fourth left it. Mixed is an
// income category (typeflag 0), so mixed collides with it once letter case is ignored.
TEST_F(DictionaryItemSaveTest, UpdateWritesOnlyWhatChanged) {
  // 其他收入 (2): name, code, default and stop flags as stored.
  Exec({"update aa_chargetype set namecode='QTSR',defaultflag=0,useflag=0 where chargetypeid=2",
        "insert into aa_chargetype(chargetypeid,name,namecode,typeflag) values(6,'Mixed',"
        "'M',0)"});
  struct Case {
    const char* name;
    DictionaryItemValues shown;
    QString result;
    QString stored;  // the row 2 afterwards
  };
  const Case cases[] = {
      {"stop flag only", {"其他收入", "QTSR", false, true}, "", "2,其他收入,QTSR,0,0,1"},
      {"name taken by an income category",
       {"销售收入", "QTSR", false, true},
       "保存失败！名称重复！",
       "2,其他收入,QTSR,0,0,1"},
      {"name of an expense category", {"日常费用", "QTSR", false, true}, "", "2,日常费用,QTSR,0,0,1"},
      {"name and flags", {"投资收益", "TZSY", true, false}, "", "2,投资收益,TZSY,0,1,0"},
      {"another row's name in other letter case",
       {"mixed", "TZSY", true, false},
       "保存失败！名称重复！",
       "2,投资收益,TZSY,0,1,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::db::MemTable loaded;
    // The text must be taken before the save, which may overwrite the table. Edit loads the same
    // row again afterwards, so this extra load doesn't affect the request.
    const QString before = [&] {
      Load(kIncomeType, 2, loaded);
      return RowText(loaded);
    }();
    const QString result = SaveDictionaryItem(Edit(kIncomeType, 2, loaded, c.shown), loaded);
    EXPECT_EQ(result, c.result);
    // The columns are listed in table order, so one expected string serves both this query and
    // RowText on the working copy.
    EXPECT_EQ(Rows("select chargetypeid,name,namecode,typeflag,defaultflag,useflag from aa_chargetype "
                   "where chargetypeid=2"),
              QStringList{c.stored});
    // Stored: the working copy holds the row as stored; refused: as loaded.
    EXPECT_EQ(RowText(loaded), c.result.isEmpty() ? c.stored : before);
  }
  // The default flag of another row stays: several defaults may exist.
  EXPECT_EQ(Rows("select chargetypeid from aa_chargetype where defaultflag=1 and typeflag=0 order by 1"),
            QStringList({"1", "2"}));
  EXPECT_EQ(LogEntries(), QStringList());
}

// The other item is 日常业务, so the clash can come from nothing but the entry's own row. An unchanged
// name is no obstacle, as the case that changes just the stop flag shows; a name that differs in
// letter case counts as changed and then meets itself.
TEST_F(DictionaryItemSaveTest, LetterCaseRenameOfTheSameEntryIsRefused) {
  Exec({"insert into aa_chargeitem(chargeitemid,name,namecode) values(2,'abc','ABC')"});
  plat::db::MemTable loaded;
  EXPECT_EQ(SaveDictionaryItem(Edit(kItem, 2, loaded, {"ABC", "ABC", false, false}), loaded),
            QStringLiteral("保存失败！名称重复！"));
  EXPECT_EQ(Rows("select name from aa_chargeitem where chargeitemid=2"), QStringList{"abc"});
}

// The shown values equal the stored ones, so the answer is "no", distinct from the empty string
// that means saved. The request has to be built before the pool name is spoiled, because Edit
// reads the database. The empty log supports the result: a failed opening would leave an entry.
TEST_F(DictionaryItemSaveTest, NothingChangedRunsNothing) {
  plat::db::MemTable loaded;
  DictionaryItemSaveRequest request = Edit(kAccount, 1, loaded, {"现金", "XJ", true, false});
  // A save that reached the database would now fail.
  core::DbPoolName = QStringLiteral("no-such-definition");
  EXPECT_EQ(SaveDictionaryItem(request, loaded), QStringLiteral("no"));
  EXPECT_EQ(RowText(loaded), QStringLiteral("1,现金,XJ,1,0,0,0"));
  EXPECT_EQ(LogEntries(), QStringList());
}

// The request keeps a snapshot of a row that is deleted before the save. The update must neither
// recreate it, hence the count of 1, nor clear the working copy.
TEST_F(DictionaryItemSaveTest, EntryDeletedMeanwhileIsReported) {
  plat::db::MemTable loaded;
  DictionaryItemSaveRequest request = Edit(kInvoiceType, 2, loaded, {"专票", "ZP", false, false});
  Exec({"delete from aa_invoicetype where invoicetypeid=2"});
  EXPECT_EQ(SaveDictionaryItem(request, loaded), QStringLiteral("保存失败！该资料不存在！"));
  EXPECT_EQ(Rows("select count(*) from aa_invoicetype"), QStringList{"1"});
  EXPECT_EQ(RowText(loaded), QStringLiteral("2,增值税专用发票,ZZSZYFP,0,0"));
}

// Triggers make SQLite abort the statement itself, so the failure comes after the checks have
// passed. The saves fail in the order insert, update, insert, update, and the log is read by that
// order at the end.
TEST_F(DictionaryItemSaveTest, FailuresStoreNothingAndAreLogged) {
  // An insert that fails after its key was drawn.
  Exec({"create trigger no_items before insert on aa_chargeitem begin select raise(abort,'disk full'); end"});
  plat::db::MemTable stored;
  EXPECT_EQ(SaveDictionaryItem(Request(kItem, 0, {"咨询", "ZX", false, false}), stored),
            QStringLiteral("保存失败！"));
  EXPECT_EQ(Rows("select count(*) from aa_chargeitem"), QStringList{"1"});
  EXPECT_EQ(Counter("aa_chargeitem"), QStringLiteral("1")) << "the drawn key is rolled back";
  EXPECT_EQ(RowText(stored), QStringLiteral("<none>"));

  // An update whose statement fails keeps the row and the working copy.
  Exec(
      {"create trigger no_changes before update on aa_chargeaccount begin select raise(abort,'locked'); "
       "end"});
  plat::db::MemTable loaded;
  EXPECT_EQ(SaveDictionaryItem(Edit(kAccount, 2, loaded, {"银行", "YH", false, false}), loaded),
            QStringLiteral("保存失败！"));
  EXPECT_EQ(Rows("select name from aa_chargeaccount where chargeaccountid=2"), QStringList{"银行存款"});
  EXPECT_EQ(RowText(loaded), QStringLiteral("2,银行存款,YHCK,0,0,0,0"));

  // The data file cannot be opened.
  DictionaryItemSaveRequest edit = Edit(kAccount, 2, loaded, {"银行", "YH", false, false});
  // From here on nothing can be loaded, which is why the update request was prepared beforehand.
  core::DbPoolName = QStringLiteral("no-such-definition");
  EXPECT_EQ(SaveDictionaryItem(Request(kAccount, 1, {"备用金", "BYJ", false, false}), stored),
            QStringLiteral("保存失败！"));
  EXPECT_EQ(SaveDictionaryItem(edit, loaded), QStringLiteral("保存失败！"));

  const QStringList log = LogEntries();
  // ASSERT rather than EXPECT, since the lines below index the list. Inserts log [A_10001] and
  // updates [A_10002].
  ASSERT_EQ(log.size(), 4);
  EXPECT_TRUE(log[0].contains("[A_10001]") && log[0].contains("disk full")) << log[0].toStdString();
  EXPECT_TRUE(log[1].contains("[A_10002]") && log[1].contains("locked")) << log[1].toStdString();
  EXPECT_TRUE(log[2].contains("[A_10001]"));
  EXPECT_TRUE(log[3].contains("[A_10002]"));
}

// Request sets no loaded snapshot, so there is nothing to compare with. This raises an exception
// instead of returning a message. The row keeps defaultflag 1, although the request asks for
// false.
TEST_F(DictionaryItemSaveTest, UpdateWithoutALoadedEntryRaises) {
  DictionaryItemSaveRequest request = Request(kAccount, 2, {"现金", "XJ", false, false});
  request.recordId = 1;
  plat::db::MemTable stored;
  EXPECT_THROW(SaveDictionaryItem(request, stored), std::exception);
  EXPECT_EQ(Rows("select name,defaultflag from aa_chargeaccount where chargeaccountid=1"),
            QStringList{"现金,1"});
}

}  // namespace
}  // namespace dictionarytest
