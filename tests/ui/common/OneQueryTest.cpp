// The one-column lookup frame driven through its widgets: opening, paging,
// search, picking, clearing and adding.
#include <gtest/gtest.h>

#include "LookupHost.h"
#include "UiFixture.h"
#include "core/Globals.h"
#include "platform/grid/GridView.h"
#include "ui/common/DisplaySettings.h"
#include "ui/common/LookupEditors.h"

namespace {

using Host = uitest::LookupHost<ui::TFrm_AA_OneQuery>;
using uitest::Inserts;

// Fills the department table with 33 rows, 32 of them in use (useflag 0): 31 numbered ones and one
// with a quote in its name. At 30 rows a page that makes a full page and a second one of two rows,
// the numbers the tests below count on.
class OneQueryTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    QStringList rows;
    // Numbers are padded to two digits, e.g. 1 gives "1,'部门01','BM01',0". The search cases rely on
    // it: "部门0" finds 01 to 09 only.
    for (int i = 1; i <= 31; ++i)
      rows << QStringLiteral("%1,'部门%2','BM%2',0").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    // Row 32 is the one not in use and must never be listed. The doubled quote in row 33 is SQL's
    // way of writing one, so the stored name is O'Brien部.
    rows << "32,'停用部门','TYBM',1"
         << "33,'O''Brien部','OBRIEN',0";
    Exec(
        Inserts(QStringLiteral("aa_department"), QStringLiteral("departmentid,name,namecode,useflag"), rows));
  }
};

// Records what "新增" asks of the editor registered for a table, and saves rows into the frame's list.
struct FakeEditor : ui::LookupEditorFactory {
  QList<ui::LookupAddRequest> requests;
  std::function<void(const ui::LookupAddRequest&)> onOpen;
  void OpenForAdd(const ui::LookupAddRequest& request) override {
    // The request is recorded before the callback runs, so a test finds it whatever the callback
    // does.
    requests << request;
    if (onOpen) onOpen(request);
  }
};

// Dropping the box down raises InitPopup, which opens the frame for the table, and DropDown
// returns once no load is pending. The checks therefore see the finished state: the search edit
// writable and the progress indicator gone.
TEST_F(OneQueryTest, OpeningListsTheFirstPageOfRowsInUse) {
  Host host(QStringLiteral("aa_department"), QStringLiteral("departmentid"));
  ASSERT_TRUE(host.DropDown());
  EXPECT_TRUE(host.box->DroppedDown());
  const QStringList names = host.Names();
  ASSERT_EQ(names.size(), 30);
  EXPECT_EQ(names.first(), QStringLiteral("部门01"));
  EXPECT_EQ(names.last(), QStringLiteral("部门30"));
  EXPECT_EQ(host.PageLabel(), QStringLiteral("第1/2[32]页"));  // 31 + O'Brien, not the inactive one
  EXPECT_FALSE(host.Button("SpBtFirst")->isEnabled());
  EXPECT_TRUE(host.Button("SpBtNext")->isEnabled());
  EXPECT_TRUE(host.Button("SpBtAll")->isEnabled());
  EXPECT_FALSE(host.Search()->isReadOnly());
  EXPECT_FALSE(host.Find<QWidget>("AID_PopData")->isVisible());
  EXPECT_EQ(host.frame->cxGrid1->DataController().GetSelectedCount(), 1) << "first row selected";
}

TEST_F(OneQueryTest, PagingThroughAndListingAll) {
  Host host(QStringLiteral("aa_department"), QStringLiteral("departmentid"));
  ASSERT_TRUE(host.DropDown());
  ASSERT_TRUE(host.Click("SpBtNext"));
  // Rows come in departmentid order, so page 2 holds ids 31 and 33; id 32 is left out because it
  // is not in use.
  EXPECT_EQ(host.Names(), QStringList({"部门31", "O'Brien部"}));
  EXPECT_EQ(host.PageLabel(), QStringLiteral("第2/2[32]页"));
  EXPECT_TRUE(host.Button("SpBtPrior")->isEnabled());
  EXPECT_FALSE(host.Button("SpBtLast")->isEnabled());
  ASSERT_TRUE(host.Click("SpBtFirst"));
  EXPECT_EQ(host.Names().size(), 30);
  ASSERT_TRUE(host.Click("SpBtLast"));
  EXPECT_EQ(host.Names().size(), 2);
  ASSERT_TRUE(host.Click("SpBtAll"));
  // Listing all drops the paging, not the condition: 32 rows, still without the one not in use.
  EXPECT_EQ(host.Names().size(), 32);
  EXPECT_EQ(host.PageLabel(), QStringLiteral("第1/1[32]页"));
  for (const char* b : {"SpBtFirst", "SpBtPrior", "SpBtNext", "SpBtLast", "SpBtAll"})
    EXPECT_FALSE(host.Button(b)->isEnabled()) << b;
  // The next keystroke goes back to pages.
  ASSERT_TRUE(host.Type(QStringLiteral("部")));
  EXPECT_EQ(host.PageLabel(), QStringLiteral("第1/2[32]页"));
}

TEST_F(OneQueryTest, SearchOnNameAndMnemonicCode) {
  Host host(QStringLiteral("aa_department"), QStringLiteral("departmentid"));
  ASSERT_TRUE(host.DropDown());
  // The cases run in order on one open frame. "bm1" finds BM10 to BM19 whatever the case of its
  // letters, "TYBM" matches only the row not in use, and the text with quotes and "or" is searched
  // for literally, so it finds nothing instead of everything.
  const std::pair<const char*, QStringList> cases[] = {
      {"部门0", {"部门01", "部门02", "部门03", "部门04", "部门05", "部门06", "部门07", "部门08", "部门09"}},
      {"bm1",
       {"部门10", "部门11", "部门12", "部门13", "部门14", "部门15", "部门16", "部门17", "部门18", "部门19"}},
      {"'", {"O'Brien部"}},
      {"TYBM", {}},
      {"x' or '1'='1", {}},
  };
  for (const auto& [text, expected] : cases) {
    ASSERT_TRUE(host.Type(QString::fromUtf8(text)));
    EXPECT_EQ(host.Names(), expected) << text;
  }
  // This is the state the last case left, an empty result; a case with hits added at the end would
  // break these two checks.
  EXPECT_EQ(host.PageLabel(), QStringLiteral("第0/0[0]页"));
  EXPECT_FALSE(host.Find<QLabel>("LB_Total")->isEnabled());
  EXPECT_TRUE(LogEntries().isEmpty()) << "every search was a valid statement";
  // A double click in the search edit empties it and lists everything again.
  uitest::DoubleClick(host.Search(), host.Search()->rect().center());
  ASSERT_TRUE(host.Settle());
  EXPECT_TRUE(host.Search()->text().isEmpty());
  EXPECT_EQ(host.Names().size(), 30);
}

TEST_F(OneQueryTest, PickingByEnterArrowsAndDoubleClick) {
  Host host(QStringLiteral("aa_department"), QStringLiteral("departmentid"));
  ASSERT_TRUE(host.DropDown());
  // "部门2" leaves the ten rows 部门20 to 部门29 with the first selected. Down, down, up moves 20, 21,
  // 22, 21, and Enter picks 部门21 while the focus stays in the search edit.
  ASSERT_TRUE(host.Type(QStringLiteral("部门2")));
  host.Key(Qt::Key_Down);
  host.Key(Qt::Key_Down);
  host.Key(Qt::Key_Up);
  host.Key(Qt::Key_Return);
  EXPECT_EQ(host.box->Text(), QStringLiteral("部门21"));
  // The tag carries the key of the picked row, here departmentid 21, beside the name shown as
  // text.
  EXPECT_EQ(host.box->Tag(), 21);
  EXPECT_FALSE(host.box->DroppedDown());
  // The name is four characters long, so the caret stands at its end.
  EXPECT_EQ(host.box->Edit()->cursorPosition(), 4);

  ASSERT_TRUE(host.DropDown());
  EXPECT_TRUE(host.Search()->text().isEmpty()) << "each opening starts a new search";
  plat::ui::DataGrid* grid = host.frame->cxGrid1;
  // The new opening lists the full first page again, so the row at index 2 is 部门03 with key 3.
  const QModelIndex third = grid->DataController().IndexOfRow(2);
  // The double click goes to a position in the viewport, so the row must be scrolled into view
  // before its rectangle is taken.
  grid->MainView()->scrollTo(third);
  const QRect cell = grid->MainView()->visualRect(grid->MainView()->model()->index(2, 1));
  uitest::DoubleClick(grid->MainView()->viewport(), cell.center());
  EXPECT_EQ(host.box->Text(), QStringLiteral("部门03"));
  EXPECT_EQ(host.box->Tag(), 3);
}

// The box starts with an old text and tag so that leaving it untouched would show. With no row to
// pick, Enter empties the text, or keeps what was typed when autoSaveBillBoxData is set; the tag
// becomes 0 either way, as no key belongs to typed text.
TEST_F(OneQueryTest, EmptyListHandsOverNothingOrTheTypedText) {
  Host host(QStringLiteral("aa_department"), QStringLiteral("departmentid"));
  host.box->SetText(QStringLiteral("旧值"));
  host.box->SetTag(5);
  for (const bool keepTyped : {false, true}) {
    // keepTyped is captured by value because the source is kept and called later, when the frame
    // asks for the settings.
    ui::SetDisplaySettingsSource([keepTyped] {
      ui::DisplaySettings s;
      s.autoSaveBillBoxData = keepTyped;
      return s;
    });
    ASSERT_TRUE(host.DropDown());
    ASSERT_TRUE(host.Type(QStringLiteral("新部门")));
    host.Key(Qt::Key_Return);
    EXPECT_EQ(host.box->Text(), keepTyped ? QStringLiteral("新部门") : QString());
    EXPECT_EQ(host.box->Tag(), 0);
  }
}

// Both buttons close the drop-down. Closing leaves text and tag as they were, while clearing
// resets both, so no key is left behind without its name.
TEST_F(OneQueryTest, ClearEmptiesTheBoxAndCloseKeepsIt) {
  Host host(QStringLiteral("aa_department"), QStringLiteral("departmentid"));
  host.box->SetText(QStringLiteral("部门05"));
  host.box->SetTag(5);
  ASSERT_TRUE(host.DropDown());
  ASSERT_TRUE(host.Click("SpBtClose"));
  EXPECT_FALSE(host.box->DroppedDown());
  EXPECT_EQ(host.box->Tag(), 5);
  ASSERT_TRUE(host.DropDown());
  ASSERT_TRUE(host.Click("SpBtClear"));
  EXPECT_FALSE(host.box->DroppedDown());
  EXPECT_TRUE(host.box->Text().isEmpty());
  EXPECT_EQ(host.box->Tag(), 0);
}

TEST_F(OneQueryTest, CategoryFilterAndDictionaryCaptions) {
  struct Case {
    QString table, key, filter;
    QStringList names;
    QString caption, kind;
  };
  // The order matters: one host serves all cases and ItemCaption and ItemKind persist between
  // openings, so the unfiltered category case expects the captions of the account case before it.
  // The names are rows already in the test database, as this fixture inserts only departments.
  const Case cases[] = {
      {"aa_chargetype", "chargetypeid", " typeflag=0", {"销售收入", "其他收入"}, "类别", "收入类别"},
      {"aa_chargetype",
       "chargetypeid",
       " typeflag=1",
       {"日常费用", "采购支出", "其他支出"},
       "类别",
       "支出类别"},
      {"aa_chargeaccount", "chargeaccountid", "", {"现金", "银行存款"}, "账户", "收支账户"},
      // No type filter (the category report): both kinds, captions as the last opening left them.
      {"aa_chargetype",
       "chargetypeid",
       "",
       {"销售收入", "其他收入", "日常费用", "采购支出", "其他支出"},
       "账户",
       "收支账户"},
      {"aa_chargeitem", "chargeitemid", "", {"日常业务"}, "项目", "业务项目"},
      {"aa_invoicetype", "invoicetypeid", "", {"增值税普通发票", "增值税专用发票"}, "类别", "发票类别"},
  };
  Host host{QString(), QString()};
  for (const Case& c : cases) {
    host.SetTable(c.table, c.key);
    host.SetFilter(c.filter);
    ASSERT_TRUE(host.DropDown());
    EXPECT_EQ(host.Names(), c.names) << c.table.toStdString() << c.filter.toStdString();
    EXPECT_EQ(host.frame->ItemCaption, c.caption);
    EXPECT_EQ(host.frame->ItemKind, c.kind);
    // Closing makes the next case a fresh opening, which passes the new table, key and filter to
    // the frame.
    host.box->ClosePopup();
  }
}

// The width is the larger of 400 and the box's own: 200 gives 400, 520 gives 520. OpenOnly is used
// so that the drop-down itself has no say in the measured width.
TEST_F(OneQueryTest, PanelIs400WideUnlessTheBoxIsWider) {
  Host host(QStringLiteral("aa_department"), QStringLiteral("departmentid"));
  for (const auto& [box, panel] : {std::pair{200, 400}, std::pair{400, 400}, std::pair{520, 520}}) {
    host.box->resize(box, 24);
    ASSERT_TRUE(host.OpenOnly());
    EXPECT_EQ(host.panel->width(), panel) << "box " << box;
  }
}

// The button's visibility is decided at each opening, hence the close and second drop-down around
// the registration. The first half holds only while no editor is registered for this table.
TEST_F(OneQueryTest, AddIsOfferedOnlyWhereAnEditorIsRegistered) {
  Host host(QStringLiteral("aa_department"), QStringLiteral("departmentid"));
  ASSERT_TRUE(host.DropDown());
  EXPECT_TRUE(host.Button("SpBtAdd")->isHidden());
  host.box->ClosePopup();

  auto editor = std::make_shared<FakeEditor>();
  ui::LookupEditors::Register(QStringLiteral("aa_department"), editor);
  ASSERT_TRUE(host.DropDown());
  EXPECT_FALSE(host.Button("SpBtAdd")->isHidden());
}

TEST_F(OneQueryTest, AddNeedsTheTablesRight) {
  const std::pair<const char*, const char*> cases[] = {
      {"aa_department", "部门目录"},
      {"aa_chargeitem", "系统字典"},
  };
  for (const auto& [table, module] : cases) {
    ui::LookupEditors::Register(QString::fromLatin1(table), std::make_shared<FakeEditor>());
    // The key name is derived from the table: mid(3) drops "aa_" and "id" is added, so
    // aa_chargeitem gives chargeitemid.
    Host host(QString::fromLatin1(table), QString::fromLatin1(table).mid(3) + QStringLiteral("id"));
    LogInAsClerk(QStringLiteral("0100102-0100104"));
    ASSERT_TRUE(host.DropDown());
    // The expected prompt must be in place before the click that raises it. Its text names the
    // module whose right is missing: departments have their own, charge items come under the
    // dictionary.
    Prompts().ExpectInfo(
        QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->") +
        QString::fromUtf8(module) + QStringLiteral("中添加【新增】权限！"));
    host.frame->SpBtAddClick();
    EXPECT_TRUE(host.box->DroppedDown()) << "a refusal changes nothing";
  }
}

TEST_F(OneQueryTest, AddedRowCanBePickedAtOnce) {
  auto editor = std::make_shared<FakeEditor>();
  // The callback writes straight into the data set behind the frame's grid, so the new row shows
  // without another load.
  editor->onOpen = [](const ui::LookupAddRequest& request) {
    // What an editor's 保存新增 does: append the saved row to the frame's list.
    plat::db::MemTable& list = *request.listView->DataSet();
    list.Append();
    list.FieldByName("chargetypeid").SetAsInteger(40);
    list.FieldByName("name").SetAsString(request.presetName);
    list.Post();
  };
  ui::LookupEditors::Register(QStringLiteral("aa_chargetype"), editor);
  Host host(QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"), QStringLiteral("*"),
            QStringLiteral(" typeflag=1"));
  ASSERT_TRUE(host.DropDown());
  // No expense category has this name, so the search empties the list first. The typed text also
  // becomes the preset name of the request.
  ASSERT_TRUE(host.Type(QStringLiteral("房租")));
  host.frame->SpBtAddClick();
  ASSERT_EQ(editor->requests.size(), 1);
  const ui::LookupAddRequest& r = editor->requests[0];
  EXPECT_EQ(r.owner, host.frame);
  EXPECT_EQ(r.listView, host.frame->cxGrid1);
  EXPECT_EQ(r.presetName, QStringLiteral("房租"));
  EXPECT_EQ(r.tableName, QStringLiteral("aa_chargetype"));
  EXPECT_EQ(r.keyFieldName, QStringLiteral("chargetypeid"));
  EXPECT_EQ(r.nameFieldName, QStringLiteral("name"));
  EXPECT_EQ(r.itemCaption, QStringLiteral("类别"));
  EXPECT_EQ(r.itemKind, QStringLiteral("支出类别"));
  // Back in the list, with the new row.
  ASSERT_TRUE(host.box->DroppedDown());
  // The list was empty after the search, so the appended row is the only one and Enter picks it,
  // putting its key 40 into the tag.
  EXPECT_EQ(host.Names(), QStringList({"房租"}));
  host.Key(Qt::Key_Return);
  EXPECT_EQ(host.box->Text(), QStringLiteral("房租"));
  EXPECT_EQ(host.box->Tag(), 40);
}

TEST_F(OneQueryTest, FailingLoadIsLoggedAndLeavesAnEmptyList) {
  // The table is dropped before the host opens, so the very first load fails. DropDown still
  // returns true, since it only waits until no load is pending.
  Exec({QStringLiteral("drop table aa_department")});
  Host host(QStringLiteral("aa_department"), QStringLiteral("departmentid"));
  ASSERT_TRUE(host.DropDown());
  EXPECT_FALSE(host.frame->FDM_Pop.Active());
  EXPECT_EQ(host.PageLabel(), QStringLiteral("第0/0[0]页"));
  EXPECT_FALSE(host.Search()->isReadOnly()) << "the busy state is cleared";
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[A_10000]")));
  // The logged statement shows how the load is put together: the base condition " 1=1" brings its
  // own leading space, hence the two spaces after "where", and the useflag test follows it.
  EXPECT_TRUE(log[0].contains(
      QStringLiteral("(select * from aa_department a where  1=1 and a.useflag=0 order by departmentid asc")))
      << log[0].toStdString();
  // With the data set closed there is no row to pick, and Enter has to leave the box empty.
  host.Key(Qt::Key_Return);
  EXPECT_TRUE(host.box->Text().isEmpty());
}

// LookupCondition is static, so this needs neither window nor database. The second argument adds
// the useflag test, and a non-empty filter follows after " and ". The filter is taken as it is, so
// its own leading space gives two spaces in the second case; an empty one adds nothing, not even
// the "and".
TEST(LookupCondition, SameConditionForEveryLoad) {
  EXPECT_EQ(ui::LookupFrame::LookupCondition(QStringLiteral(" 1=1"), true, QString()),
            QStringLiteral(" 1=1 and a.useflag=0"));
  EXPECT_EQ(ui::LookupFrame::LookupCondition(QStringLiteral(" 1=1"), true, QStringLiteral(" typeflag=1")),
            QStringLiteral(" 1=1 and a.useflag=0 and  typeflag=1"));
  EXPECT_EQ(ui::LookupFrame::LookupCondition(QStringLiteral(" 1=1"), false, QStringLiteral("billstate=0")),
            QStringLiteral(" 1=1 and billstate=0"));
}

}  // namespace
