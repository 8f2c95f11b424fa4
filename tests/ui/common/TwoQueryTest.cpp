// The two-column lookup frame: columns, search fields, the add button by host
// and table, and the pick of counterparties, staff and invoices.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "LookupHost.h"
#include "UiFixture.h"
#include "platform/grid/BandHeaderView.h"
#include "platform/grid/GridView.h"
#include "ui/common/DisplaySettings.h"
#include "ui/common/LookupEditors.h"

namespace {

using TwoQueryHost = uitest::LookupHost<ui::TFrm_AA_TwoQuery>;
using uitest::Inserts;

// The login picker cases append gly_flag to this list, which brings a fourth column.
// department_name is fetched too but gets no column in the cases below.
const QString kStaffFields = QStringLiteral("staffid,tablecode,name,namecode,department_name");

// Stands in for the real add windows: it counts the requests and opens nothing, so a test can tell
// whether a click on the add button got through.
struct NoEditor : ui::LookupEditorFactory {
  int opened = 0;
  void OpenForAdd(const ui::LookupAddRequest&) override { ++opened; }
};

class TwoQueryTest : public uitest::UiTest {
 protected:
  // The base SetUp comes first because the inserts need the program's data file. Each table is
  // seeded with rows that a filter or search must leave out, next to rows it must find.
  void SetUp() override {
    UiTest::SetUp();
    // Company 4 has useflag 1, which marks it as out of use; the search test expects it never to
    // be offered.
    Exec(Inserts(QStringLiteral("aa_company"), QStringLiteral("companyid,tablecode,name,namecode,useflag"),
                 {"1,'DW001','北京华联商厦','BJHLSS',0", "2,'DW002','上海电力','SHDL',0",
                  "3,'AB-77','广州酒家','GZJJ',0", "4,'DW004','已停用单位','YTYDW',1"}));
    // Ids start at 2 because staff 1 is the administrator already in the factory file. Both rows
    // have jbr_flag 1, but the second has loginflag 0 and so drops out of the login picker.
    Exec(Inserts(QStringLiteral("aa_staff"),
                 QStringLiteral(
                     "staffid,tablecode,name,namecode,phone,adr,remark,useflag,loginflag,jbr_flag,gly_flag"),
                 {"2,'YG002','张三','ZS','13800001111','人民路1号','',0,1,1,0",
                  "3,'YG003','李四','LS','','','出纳',0,0,1,0"}));
    // Under the filter billstate=0, billtype=0 and companyid=1 just the first bill is left: the
    // second fails on billstate 2, the third on billtype 1.
    Exec(Inserts(
        QStringLiteral("ss_invoicebill"),
        QStringLiteral("invoicebillid,billcode,billdate,t_amt,wj_amt,fplb_no,billstate,billtype,companyid"),
        {"1,'KP-001','2024-03-01',1234.5,100,'NO.8848',0,0,1", "2,'KP-002','2024-03-02',50,0,'NO.1',2,0,1",
         "3,'KP-003','2024-03-03',70,70,'NO.2',0,1,1"}));
    // The three tables share one editor object, so its counter adds up requests from whichever
    // table was clicked.
    for (const char* table : {"aa_company", "aa_staff", "ss_invoicebill"})
      ui::LookupEditors::Register(QString::fromLatin1(table), m_editor);
  }

  QStringList Captions(const TwoQueryHost& host) {
    QStringList captions;
    for (const plat::ui::GridColumn& c : host.frame->cxGrid1->Columns()) captions << c.caption;
    return captions;
  }

  std::shared_ptr<NoEditor> m_editor = std::make_shared<NoEditor>();
};

// Opens the frame as five different hosts do and compares columns, panel width and add button. The
// button does not depend on the table alone: staff filtered by jbr_flag offer it, staff filtered
// by loginflag do not.
TEST_F(TwoQueryTest, ColumnsWidthAndAddButtonByHost) {
  struct Case {
    const char* name;
    QString table, key, fields, filter;
    QStringList captions;
    int width;
    bool add;
  };
  // The condition 9=9 holds for every row, so the login and report operator filters match the same
  // staff. Their cases differ in the extra gly_flag field and the column it brings.
  const Case cases[] = {
      {"counterparty",
       "aa_company",
       "companyid",
       "*",
       "",
       {"往来单位编号", "往来单位名称", "助记码"},
       600,
       true},
      {"agent",
       "aa_staff",
       "staffid",
       kStaffFields,
       "jbr_flag=1",
       {"员工编号", "员工姓名", "助记码"},
       400,
       true},
      {"login",
       "aa_staff",
       "staffid",
       kStaffFields + ",gly_flag",
       "loginflag=1 and 9=9",
       {"员工编号", "员工姓名", "助记码", "管理员"},
       400,
       false},
      {"report operator",
       "aa_staff",
       "staffid",
       kStaffFields,
       "loginflag=1",
       {"员工编号", "员工姓名", "助记码"},
       400,
       false},
      {"linked invoice",
       "ss_invoicebill",
       "invoicebillid",
       "*",
       " billstate=0 and billtype=0 and companyid=1",
       {"发票单号", "开票日期", "开票金额", "未收付金额", "发票类别", "发票号码"},
       600,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoQueryHost host(c.table, c.key, c.fields, c.filter);
    ASSERT_TRUE(host.OpenOnly());
    EXPECT_EQ(Captions(host), c.captions);
    EXPECT_EQ(host.panel->width(), c.width);
    // isHidden reads the button's own hidden state, whereas isVisible would also be false whenever
    // a parent is not on screen.
    EXPECT_EQ(!host.Button("SpBtAdd")->isHidden(), c.add);
  }
}

TEST_F(TwoQueryTest, ColumnsShowTheirCaptionsAndShareTheDropDownByContent) {
  // One name is made much longer than the others before the frame loads, so that sizing by content
  // has a clear widest column.
  Exec({"update aa_company set name='北京华联商厦股份有限公司第一百货分公司' where companyid=1"});
  TwoQueryHost host(QStringLiteral("aa_company"), QStringLiteral("companyid"));
  ASSERT_TRUE(host.DropDown());
  plat::ui::DataGrid* grid = host.frame->cxGrid1;
  EXPECT_FALSE(grid->MainHeader()->isHidden());
  QHeaderView* header = grid->MainHeader();
  const QAbstractItemModel* model = grid->MainView()->model();
  QStringList captions;
  int total = 0;
  int name = -1;
  // Section 0 is left out of the captions and the sum, and so are hidden sections; the visible
  // rest must fill the viewport to within 2 pixels.
  for (int section = 1; section < header->count(); ++section) {
    if (header->isSectionHidden(section)) continue;
    captions << model->headerData(section, Qt::Horizontal).toString();
    total += header->sectionSize(section);
    if (captions.last() == QStringLiteral("往来单位名称")) name = section;
  }
  EXPECT_EQ(captions, QStringList({"往来单位编号", "往来单位名称", "助记码"}));
  // The whole width is used, and the long name gets the widest column, wide enough to read.
  EXPECT_NEAR(total, grid->MainView()->viewport()->width(), 2);
  // name is still -1 if the caption was not found, and the assert stops the test before that value
  // is used as a section index.
  ASSERT_GE(name, 1);
  // Measuring with the view's own font keeps the check independent of the fonts installed on the
  // machine.
  const int longName = grid->MainView()->fontMetrics().horizontalAdvance(
      QStringLiteral("北京华联商厦股份有限公司第一百货分公司"));
  EXPECT_GE(header->sectionSize(name), longName);
  for (int section = 1; section < header->count(); ++section) {
    if (section != name && !header->isSectionHidden(section)) {
      EXPECT_LT(header->sectionSize(section), header->sectionSize(name));
    }
  }
}

TEST_F(TwoQueryTest, LoginPickerShowsTheAdministratorFlag) {
  TwoQueryHost host(QStringLiteral("aa_staff"), QStringLiteral("staffid"), kStaffFields + ",gly_flag",
                    QStringLiteral("loginflag=1 and 9=9"));
  ASSERT_TRUE(host.DropDown());
  // The administrator comes from the factory file and the other name from SetUp; staff 3 has
  // loginflag 0 and is missing.
  EXPECT_EQ(host.Names(), QStringList({"管理员", "张三"}));
  EXPECT_EQ(host.frame->cxGrid1->Columns().last().kind, plat::ui::ColumnEditorKind::CheckBox);
}

TEST_F(TwoQueryTest, InvoicesOfferEveryStateTheFilterAllowsInAmountFormat) {
  // Set before the host exists, so the columns are built with one decimal, giving "#,##0.0" below.
  // The fixture's TearDown resets the source for the next test.
  ui::SetDisplaySettingsSource([] {
    ui::DisplaySettings s;
    s.amountDecimals = 1;
    return s;
  });
  TwoQueryHost host(QStringLiteral("ss_invoicebill"), QStringLiteral("invoicebillid"), QStringLiteral("*"),
                    QStringLiteral(" billstate=0 and billtype=0 and companyid=1"));
  ASSERT_TRUE(host.DropDown());
  EXPECT_EQ(host.Names(QStringLiteral("billcode")), QStringList({"KP-001"}));
  const auto& columns = host.frame->cxGrid1->Columns();
  // Index 2 is the invoice amount, following the caption order checked in the first test.
  EXPECT_EQ(columns[2].kind, plat::ui::ColumnEditorKind::Currency);
  EXPECT_EQ(columns[2].displayFormat, QStringLiteral("#,##0.0"));
  EXPECT_EQ(columns[0].kind, plat::ui::ColumnEditorKind::Text);
  ASSERT_TRUE(host.Type(QStringLiteral("8848")));  // the invoice number
  host.Key(Qt::Key_Return);
  // The search hit fplb_no, yet the box receives the billcode as text and the invoicebillid as
  // tag.
  EXPECT_EQ(host.box->Text(), QStringLiteral("KP-001"));
  EXPECT_EQ(host.box->Tag(), 1);
}

// Each case types a fragment into a fresh host. "ab-" finds AB-77 and "shdl" finds SHDL, so case
// is ignored, and "1111" matches the end of a phone number, so a hit need not be at the start.
TEST_F(TwoQueryTest, SearchFieldsPerTable) {
  struct Case {
    QString table, key, fields, search;
    QStringList names;
  };
  const Case cases[] = {
      {"aa_company", "companyid", "*", "ab-", {"广州酒家"}},   // code
      {"aa_company", "companyid", "*", "shdl", {"上海电力"}},  // mnemonic code
      {"aa_company", "companyid", "*", "停用", {}},            // not in use
      {"aa_staff", "staffid", "*", "1111", {"张三"}},          // phone
      {"aa_staff", "staffid", "*", "人民路", {"张三"}},        // address
      {"aa_staff", "staffid", "*", "出纳", {"李四"}},          // remark
      {"aa_staff", "staffid", "*", "YG00", {"管理员", "张三", "李四"}},
  };
  for (const Case& c : cases) {
    TwoQueryHost host(c.table, c.key, c.fields);
    ASSERT_TRUE(host.DropDown());
    ASSERT_TRUE(host.Type(c.search));
    EXPECT_EQ(host.Names(), c.names) << c.table.toStdString() << " / " << c.search.toStdString();
  }
}

// With autoSaveBillBoxData on, text that matches no row stays in the box for companies and is
// emptied for staff. The tag is 0 in both cases, as no record was picked.
TEST_F(TwoQueryTest, TypedTextIsKeptForCounterpartiesButNeverForStaff) {
  ui::SetDisplaySettingsSource([] {
    ui::DisplaySettings s;
    s.autoSaveBillBoxData = true;
    return s;
  });
  const std::pair<const char*, const char*> cases[] = {{"aa_company", "新单位"}, {"aa_staff", ""}};
  for (const auto& [table, kept] : cases) {
    // The key is derived from the table name: dropping the first three characters of aa_company
    // and adding "id" gives companyid.
    TwoQueryHost host(QString::fromLatin1(table), QString::fromLatin1(table).mid(3) + QStringLiteral("id"));
    ASSERT_TRUE(host.DropDown());
    ASSERT_TRUE(host.Type(QStringLiteral("新单位")));
    host.Key(Qt::Key_Return);
    EXPECT_EQ(host.box->Text(), QString::fromUtf8(kept)) << table;
    EXPECT_EQ(host.box->Tag(), 0);
  }
}

// The clerk is given one right, which lets the staff click reach the editor. The company click
// must end in the prompt instead, leaving the shared counter at 1.
TEST_F(TwoQueryTest, AddRightsOfCounterpartiesAndStaff) {
  LogInAsClerk(QStringLiteral("0100303"));
  TwoQueryHost staff(QStringLiteral("aa_staff"), QStringLiteral("staffid"), kStaffFields,
                     QStringLiteral("jbr_flag=1"));
  ASSERT_TRUE(staff.DropDown());
  staff.frame->SpBtAddClick();
  EXPECT_EQ(m_editor->opened, 1);
  staff.box->ClosePopup();

  TwoQueryHost company(QStringLiteral("aa_company"), QStringLiteral("companyid"));
  ASSERT_TRUE(company.DropDown());
  // The prompt is announced before the click, because a prompt that was not scripted fails the
  // test.
  Prompts().ExpectInfo(
      QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n"
                     "建议：请联系管理员在基础数据->员工资料->往来单位目录中添加【新增】权限！"));
  company.frame->SpBtAddClick();
  EXPECT_EQ(m_editor->opened, 1);
}

}  // namespace
