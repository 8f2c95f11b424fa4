// The ribbon: the main window's layout of tabs, groups and commands, commands
// reached by name, enabling, and the overlay over the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "platform/ui/Ribbon.h"
#include "platform/ui/WaitOverlaySteps.h"

namespace {

using namespace plat::ui;

// Describes a ribbon as plain data, builds it through the public calls and compares the result
// with the same data. Tabs hold numbered groups, and a group's entries are either buttons or
// drop-downs written in one string. Build() turns these entries into commands and adds the
// application menu, which is not part of the table. The tests then look commands up by name,
// trigger and disable them, and click a real button with and without the wait overlay.
struct Group {
  QStringList names;
};
struct Tab {
  QString caption;
  QList<Group> groups;
};

// The main window's ribbon; a name "X>a,b" is a drop-down X holding a and b.
const QList<Tab>& MainLayout() {
  // Built once on first use, so the returned reference stays valid while Build() and the tests
  // walk through it.
  static const QList<Tab> layout = {
      {"基础数据",
       {{{"B_B_BaseList"}},
        {{"B_B_DepartmentList", "B_B_StaffList"}},
        {{"B_B_CustomerType", "B_B_CustomerList", "B_B_CustomerInput"}},
        {{"B_B_Close1"}}}},
      {"业务",
       {{{"B_Y_Input_SR", "B_Y_Input_ZC"}},
        {{"B_Y_SRKD", "B_Y_SRCX"}},
        {{"B_Y_ZCKD", "B_Y_ZCCX"}},
        {{"B_Y_KPDJ", "B_Y_KPCX"}},
        {{"B_Y_SPDJ", "B_Y_SPCX"}}}},
      {"统计",
       {{{"B_T_JZHZTJ"}},
        {{"B_T_SZMXZ", "B_T_FPMXZ", "B_T_SZYDT"}},
        {{"B_T_SZLBTJ", "B_T_SZZHTJ", "B_T_YGTJ", "B_T_WLDWTJ", "B_T_BMTJ", "B_T_YWXMTJ"}}}},
      {"工具",
       {{{"B_T_Wdsz", "B_T_Dypz"}},
        {{"dxBarSubItem2>B_T_Bfpz,B_T_Sdbf,B_T_Bfrz", "B_T_Hfsj", "B_T_Yssj", "B_T_Xfsj", "B_T_Cshsj"}},
        {{"dxBarSubItem1>B_T_Sxzjz,B_T_Sxspm,B_T_Sxdnsj"}},
        {{"B_T_Azml", "B_T_Cwrz", "B_T_Jsq"}}}},
      {"窗口", {{{"B_C_Cd", "B_C_Pp", "B_C_Pltb", "B_C_Qbgb", "B_C_Qbzxh"}}}},
      {"帮助", {{{"B_M_Update", "B_M_Zswj"}}, {{"B_M_URL"}}, {{"B_M_About"}}}},
  };
  return layout;
}

void Build(Ribbon& ribbon) {
  for (const Tab& tab : MainLayout()) {
    for (int g = 0; g < tab.groups.size(); ++g) {
      for (const QString& entry : tab.groups[g].names) {
        // For "dxBarSubItem1>B_T_Sxzjz,B_T_Sxspm,B_T_Sxdnsj", section 0 is the drop-down's name,
        // and everything from section 1 on is split at the commas into three menu commands.
        if (entry.contains('>')) {
          QMenu* menu =
              ribbon.AddDropDown(tab.caption, g, entry.section('>', 0, 0), entry.section('>', 0, 0));
          for (const QString& item : entry.section('>', 1).split(','))
            ribbon.AddMenuCommand(menu, item, item);
        } else {
          // The entry serves as both command name and caption, so the buttons show their names in
          // these tests.
          ribbon.AddButton(tab.caption, g, entry, entry);
        }
      }
    }
  }
  QMenu* app = ribbon.ApplicationMenu();
  ribbon.AddMenuCommand(app, "B_S_ConCfg", "公司信息");
  app->addSeparator();
  ribbon.AddMenuCommand(app, "B_S_SysSet", "系统设置");
}

TEST(RibbonTest, HoldsTheLayoutInOrderWithTheFirstTabActive) {
  Ribbon ribbon;
  Build(ribbon);
  QStringList captions;
  for (const Tab& tab : MainLayout()) captions << tab.caption;
  EXPECT_EQ(ribbon.TabCaptions(), captions);
  EXPECT_EQ(ribbon.CurrentTab(), 0);
  for (const Tab& tab : MainLayout()) {
    // Stops on a wrong group count, since the loop below asks the ribbon for every group in the
    // table.
    ASSERT_EQ(ribbon.GroupCount(tab.caption), tab.groups.size()) << tab.caption.toStdString();
    for (int g = 0; g < tab.groups.size(); ++g) {
      QStringList expected;
      // An entry without ">" comes back whole, so buttons and drop-downs are compared by the same
      // expression.
      for (const QString& entry : tab.groups[g].names) expected << entry.section('>', 0, 0);
      EXPECT_EQ(ribbon.GroupCommands(tab.caption, g), expected)
          << tab.caption.toStdString() << " group " << g;
    }
  }
  QAction* backup = ribbon.Command("dxBarSubItem2");
  // The drop-down is itself a command with a menu. Both pointers are asserted because the next
  // lines use them.
  ASSERT_NE(backup, nullptr);
  ASSERT_NE(backup->menu(), nullptr);
  QStringList items;
  // A menu command carries its name as the action's object name, which is what identifies it here.
  for (QAction* a : backup->menu()->actions()) items << a->objectName();
  EXPECT_EQ(items, QStringList({"B_T_Bfpz", "B_T_Sdbf", "B_T_Bfrz"}));
  EXPECT_EQ(ribbon.ButtonOf("dxBarSubItem2")->popupMode(), QToolButton::InstantPopup);
  EXPECT_EQ(ribbon.ApplicationButton()->text(), QStringLiteral("系统"));
  EXPECT_EQ(ribbon.ApplicationMenu()->actions().size(), 3);  // two commands and a separator
  EXPECT_EQ(ribbon.ButtonOf("B_B_BaseList")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_FALSE(ribbon.ButtonOf("B_B_BaseList")->icon().isNull());
}

TEST(RibbonTest, CommandsAreTriggeredByNameUnlessDisabled) {
  Ribbon ribbon;
  Build(ribbon);
  QStringList triggered;
  QObject::connect(&ribbon, &Ribbon::CommandTriggered, [&](const QString& name) { triggered << name; });
  EXPECT_TRUE(ribbon.Trigger("B_Y_SRKD"));
  EXPECT_TRUE(ribbon.Trigger("B_T_Sdbf"));    // inside a drop-down
  EXPECT_TRUE(ribbon.Trigger("B_S_SysSet"));  // in the application menu
  ribbon.SetCommandEnabled("B_Y_SRKD", false);
  // False means that nothing was triggered. The final list confirms it: neither the disabled nor
  // the unknown name reached the signal.
  EXPECT_FALSE(ribbon.Trigger("B_Y_SRKD"));
  EXPECT_FALSE(ribbon.ButtonOf("B_Y_SRKD")->isEnabled());
  EXPECT_FALSE(ribbon.Trigger("B_X_Unknown"));
  EXPECT_EQ(triggered, QStringList({"B_Y_SRKD", "B_T_Sdbf", "B_S_SysSet"}));
}

TEST(RibbonTest, OverlayOverTheMainWindowSwallowsClicksOnTheRibbon) {
  QMainWindow main;
  // Needs to be on the heap, because setMenuWidget() makes the main window its owner, which
  // deletes it.
  auto* ribbon = new Ribbon;
  Build(*ribbon);
  main.setMenuWidget(ribbon);
  main.setCentralWidget(new QWidget);
  main.resize(1000, 600);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  int clicks = 0;
  QObject::connect(ribbon->Command("B_B_BaseList"), &QAction::triggered, [&] { ++clicks; });
  QToolButton* button = ribbon->ButtonOf("B_B_BaseList");
  // The click goes to the top-level window, so the button's centre is converted to the main
  // window's coordinates.
  const QPoint at = button->mapTo(&main, button->rect().center());

  ShowWaitOverlay(&main, true, QStringLiteral("正在加载数据，请稍候......"));
  EXPECT_TRUE(button->isEnabled());  // the ribbon itself stays enabled
  // Sent to the native window so that Qt looks for the widget under the point and finds the
  // overlay. A click sent to the button directly would bypass it.
  QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_EQ(clicks, 0);
  ShowWaitOverlay(&main, false, QString());
  // The same click with the overlay gone must count. This proves that the point does hit the
  // button and that the earlier zero came from the overlay.
  QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
