// The ribbon by keyboard alone on the main window: Alt or F10 to its tabs,
// arrows and Enter to a command, Alt and a tab's letter, Esc back, and the
// shortcut a command has shown in its tooltip.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ShellFixture.h"
#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/Ribbon.h"
#include "shell/TFrm_Main.h"

namespace {

using shell::TFrm_Main;

class RibbonKeysTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterStubForms(0);
    m_main = StartMainWindow();
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
  }
  void TearDown() override {
    m_main.reset();
    ShellTest::TearDown();
  }
  // Where the keys go: the widget with the focus, else the main window.
  QWidget* Target() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus : m_main.get();
  }
  void Press(Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    for (int i = 0; i < times; ++i) QTest::keyClick(Target(), key, modifiers);
  }
  plat::ui::Ribbon& Ribbon() const { return *m_main->dxRibbon1; }
  QTabBar* Tabs() const { return Ribbon().findChild<QTabBar*>(QStringLiteral("RibbonTabs")); }
  QString FocusedCommand() const {
    auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget());
    return button != nullptr ? button->objectName() : QString();
  }

  shelltest::MainWindowPtr m_main;
};

struct KeyPath {
  const char* command;
  Qt::Key open;  // Alt alone or F10
  int tabsRight;
  int commandsRight;
  const char* form;
};

TEST_F(RibbonKeysTest, EveryCommandOfTheTabsRunsFromTheKeyboard) {
  const KeyPath paths[] = {
      {"B_Y_KPDJ", Qt::Key_F10, 1, 6, "TFrm_SS_InvoiceInfo1"},
      {"B_Y_SPDJ", Qt::Key_Alt, 1, 8, "TFrm_SS_InvoiceInfo1"},
      {"B_Y_Input_SR", Qt::Key_F10, 1, 0, "TFrm_AA_InputData1"},
      {"B_Y_Input_ZC", Qt::Key_Alt, 1, 1, "TFrm_AA_InputData1"},
      {"B_B_CustomerInput", Qt::Key_F10, 0, 5, "TFrm_AA_InputData1"},
      {"B_T_SZYDT", Qt::Key_Alt, 2, 3, "TFrm_RE_SaleDetail9"},
      {"B_T_YWXMTJ", Qt::Key_F10, 2, 9, "TFrm_RE_SaleDetail4"},
  };
  for (const KeyPath& path : paths) {
    SCOPED_TRACE(path.command);
    Ribbon().SetCurrentTab(0);
    const qsizetype before = m_runs.size();
    Press(path.open);
    ASSERT_EQ(QApplication::focusWidget(), Tabs());
    Press(Qt::Key_Right, path.tabsRight);
    Press(Qt::Key_Down);
    Press(Qt::Key_Right, path.commandsRight);
    ASSERT_EQ(FocusedCommand(), QString::fromLatin1(path.command));
    Press(Qt::Key_Return);
    WaitForWorkers();
    ASSERT_EQ(m_runs.size(), before + 1);
    EXPECT_EQ(m_runs.last().form, QString::fromLatin1(path.form));
    EXPECT_FALSE(Ribbon().isAncestorOf(QApplication::focusWidget()));  // as a menu gives the focus back
    // A tab window the command opened stays in front with the focus.
    if (TabCaptions(*m_main).size() > 1) {
      ASSERT_NE(m_main->MdiHost1->ActiveChild(), nullptr);
      EXPECT_EQ(m_main->MdiHost1->ActiveChild()->Caption(), TabCaptions(*m_main).last());
      EXPECT_TRUE(m_main->MdiHost1->ActiveChild()->isAncestorOf(QApplication::focusWidget()));
    }
    m_main->MdiHost1->CloseAll();
    QCoreApplication::processEvents();
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
  }
  // 开票登记 and 收票登记 open the invoice dialog in its two modes.
  ASSERT_GE(m_runs.size(), 2);
  EXPECT_NE(m_runs[0].members, m_runs[1].members);
}

TEST_F(RibbonKeysTest, ArrowsStopAtTheEndsAndUpAndEscLeadBack) {
  QWidget* start = QApplication::focusWidget();
  Press(Qt::Key_F10);
  Press(Qt::Key_Right, 10);  // past the last tab
  EXPECT_EQ(Ribbon().CurrentTab(), Ribbon().TabCaptions().size() - 1);
  Press(Qt::Key_Left, 10);  // past the first tab: the application button
  EXPECT_EQ(Ribbon().CurrentTab(), 0);
  EXPECT_EQ(QApplication::focusWidget(), Ribbon().ApplicationButton());
  Press(Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), Tabs());
  Press(Qt::Key_Return);
  EXPECT_EQ(FocusedCommand(), QStringLiteral("B_B_BaseList"));
  Press(Qt::Key_Left);
  EXPECT_EQ(FocusedCommand(), QStringLiteral("B_B_BaseList"));
  Press(Qt::Key_Right, 20);
  EXPECT_EQ(FocusedCommand(), QStringLiteral("B_B_Close1"));
  Press(Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), Tabs());
  Press(Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), start);
  // F10 and Alt alone give the focus back as well.
  Press(Qt::Key_F10);
  Press(Qt::Key_Down);
  Press(Qt::Key_F10);
  EXPECT_EQ(QApplication::focusWidget(), start);
  Press(Qt::Key_Alt);
  EXPECT_EQ(QApplication::focusWidget(), Tabs());
  Press(Qt::Key_Alt);
  EXPECT_EQ(QApplication::focusWidget(), start);
  EXPECT_TRUE(m_runs.isEmpty());
}

TEST_F(RibbonKeysTest, AltAndATabsLetterBringsTheTabForward) {
  const std::pair<Qt::Key, QString> letters[] = {
      {Qt::Key_T, "统计"}, {Qt::Key_G, "工具"}, {Qt::Key_W, "窗口"},
      {Qt::Key_B, "帮助"}, {Qt::Key_Y, "业务"}, {Qt::Key_J, "基础数据"},
  };
  for (const auto& [key, caption] : letters) {
    SCOPED_TRACE(caption.toStdString());
    Press(key, 1, Qt::AltModifier);
    EXPECT_EQ(Ribbon().TabCaptions().value(Ribbon().CurrentTab()), caption);
    EXPECT_EQ(QApplication::focusWidget(), Tabs());
    Press(Qt::Key_Escape);
  }
}

// The ribbon's letters leave the windows inside the main window theirs: a tab
// window's 保存(&S) and 退出(&C) still answer Alt+S and Alt+C.
TEST_F(RibbonKeysTest, TheLettersOfTabWindowsButtonsStayTheirs) {
  auto* form = new QWidget;
  form->setWindowTitle(QStringLiteral("收入开单"));
  auto* layout = new QHBoxLayout(form);
  int saved = 0;
  int left = 0;
  auto* save = new QPushButton(QStringLiteral("保存(&S)"), form);
  auto* quit = new QPushButton(QStringLiteral("退出(&C)"), form);
  layout->addWidget(save);
  layout->addWidget(quit);
  QObject::connect(save, &QPushButton::clicked, [&] { ++saved; });
  QObject::connect(quit, &QPushButton::clicked, [&] { ++left; });
  m_main->MdiHost1->AddChild(form)->show();
  QCoreApplication::processEvents();
  save->setFocus();
  Press(Qt::Key_S, 1, Qt::AltModifier);
  Press(Qt::Key_C, 1, Qt::AltModifier);
  QTest::qWait(300);  // a button pressed by its letter clicks a moment later
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(left, 1);
  // The application button has a letter of its own: Alt+X opens its menu.
  bool menu = false;
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    menu = popup == Ribbon().ApplicationMenu();
    if (popup != nullptr) popup->close();
  });
  Press(Qt::Key_X, 1, Qt::AltModifier);
  QTest::qWait(300);
  EXPECT_TRUE(menu);
}

TEST_F(RibbonKeysTest, ADropDownOpensItsMenuAndTheMenuRunsItsCommand) {
  Press(Qt::Key_F10);
  Press(Qt::Key_Right, 3);  // 工具
  Press(Qt::Key_Down);
  Press(Qt::Key_Right, 2);
  ASSERT_EQ(FocusedCommand(), QStringLiteral("dxBarSubItem2"));
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    shown = menu != nullptr && menu->objectName() == QLatin1String("dxBarSubItem2_menu");
    if (menu == nullptr) return;
    QTest::keyClick(menu, Qt::Key_Down);  // 备份配置
    QTest::keyClick(menu, Qt::Key_Return);
  });
  Press(Qt::Key_Return);
  WaitForWorkers();
  EXPECT_TRUE(shown);
  ASSERT_EQ(m_runs.size(), 1);
  EXPECT_EQ(m_runs[0].form, QStringLiteral("TFrm_Clt_BakCfg"));
}

TEST_F(RibbonKeysTest, ACommandWithAShortcutNamesItInItsTooltip) {
  EXPECT_EQ(Ribbon().Command(QStringLiteral("B_S_Lock"))->toolTip(), QStringLiteral("离开锁定 (F12)"));
  EXPECT_EQ(Ribbon().ButtonOf(QStringLiteral("B_Y_KPDJ"))->toolTip(), QStringLiteral("开票登记"));
  QAction* invoice = Ribbon().Command(QStringLiteral("B_Y_KPDJ"));
  invoice->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  EXPECT_EQ(Ribbon().ButtonOf(QStringLiteral("B_Y_KPDJ"))->toolTip(), QStringLiteral("开票登记 (Ctrl+K)"));
}

}  // namespace
