// The wait overlay: placement, panel sizing, input blocking, show counts,
// the "X" button, owners going away, the dot animation and the grid variant.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <optional>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "platform/ui/WaitPanel.h"
#include "platform/ui/WaitVeil.h"
#include "platform/ui/WorkerHost.h"

namespace {

using namespace plat::ui;

// Drives the wait overlay through ShowWaitOverlay, ShowWaitProgress and the grid variant, then
// reads the result back from WaitOverlay's LatestVeil, LatestPanel and Over. The fixture shows a
// main window holding one tab window, and beside it a dialog with a button that counts its clicks,
// so a cover over the main window can be told from one over the dialog. Shows and hides are paired
// by owner, so a hide has to name the widget its show named. The caption ends in six dots, the
// longest state of the dot animation, so the first tick wraps it to one dot.
const QString kLoading = QStringLiteral("正在加载数据，请稍候......");

class WaitOverlayTest : public ::testing::Test {
 protected:
  // The dialog has to be exposed before a test body runs, because the mouse tests send their
  // clicks through its windowHandle(). A failed ASSERT here makes gtest skip the body, while
  // TearDown still runs.
  void SetUp() override {
    main = new QMainWindow;
    host = new MdiHost;
    main->setCentralWidget(host);
    main->resize(1000, 700);
    main->show();
    tab = new QWidget;
    tab->setWindowTitle(QStringLiteral("收入查询"));
    host->AddChild(tab, QSize(400, 300));
    host->AddWindowTab();

    dialog = new QDialog;
    dialog->resize(600, 400);
    button = new QPushButton(QStringLiteral("保存"), dialog);
    button->setGeometry(20, 20, 100, 30);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  }

  // A test may already have destroyed the dialog; its QPointer is null then and the delete does
  // nothing. The host has no delete of its own because it is the central widget and goes with the
  // main window.
  void TearDown() override {
    delete dialog.data();
    delete main.data();
  }

  QPointer<QMainWindow> main;
  MdiHost* host = nullptr;
  // A QPointer because one test deletes the tab window itself; a raw pointer would dangle after
  // that.
  QPointer<QWidget> tab;
  QPointer<QDialog> dialog;
  QPushButton* button = nullptr;
  // Raised by the button's clicked signal, so it shows whether a click or the space key got
  // through to the dialog.
  int clicks = 0;
};

// An overlay for the tab window is parented to the main window, while the dialog and the main
// window carry their own. The hide passes the owner and not the covered window. LatestVeil must be
// null afterwards, which is more than hidden: the "X" button leaves a veil that is hidden but
// still there.
TEST_F(WaitOverlayTest, CoversTheMainWindowForATabWindowAndItselfOtherwise) {
  struct Case {
    const char* name;
    QWidget* owner;
    QWidget* covered;
  };
  for (const Case& c :
       {Case{"tab window", tab, main}, Case{"dialog", dialog, dialog}, Case{"main", main, main}}) {
    SCOPED_TRACE(c.name);
    ShowWaitOverlay(c.owner, true, kLoading);
    WaitVeil* veil = WaitOverlay::LatestVeil();
    ASSERT_NE(veil, nullptr);
    EXPECT_EQ(veil->parentWidget(), c.covered);
    EXPECT_EQ(veil->geometry(), c.covered->rect());
    EXPECT_FALSE(veil->isHidden());
    EXPECT_EQ(WaitOverlay::LatestPanel()->Content(), kLoading);
    ShowWaitOverlay(c.owner, false, QString());
    EXPECT_EQ(WaitOverlay::LatestVeil(), nullptr);
    EXPECT_EQ(WaitOverlay::Over(c.covered), nullptr);
  }
}

// PanelSizeFor starts from 450 x 180 and applies a height rule, then a width rule. The reduced
// height comes from integer division in the order written: 182 / 5 is 36 and 36 * 4 is 144,
// whereas 182 * 4 / 5 would give 145. A client of 451 x 182 is the smallest one listed that keeps
// the full panel; at a width of 450 the panel already drops to 360.
TEST_F(WaitOverlayTest, PanelShrinksForASmallOwner) {
  struct Case {
    QSize client;
    QSize panel;
  };
  const Case cases[] = {
      {{1000, 800}, {450, 180}},  // room enough
      {{451, 182}, {450, 180}},   // exactly the designed window
      {{500, 100}, {450, 50}},    // lower: half the client height
      {{450, 600}, {360, 144}},   // narrower: four fifths of the width, height 182 / 5 * 4
      {{300, 100}, {240, 144}},   // both: the width rule runs second and sets the height again
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WaitOverlay::PanelSizeFor(c.client), c.panel) << c.client.width() << "x" << c.client.height();
  }

  // The same rules seen on a real window. The panel is 144 high in a dialog of 100, so it is
  // placed at (100 - 144) / 2 = -22 and reaches past the top and bottom edges; x is (300 - 240) /
  // 2 = 30.
  dialog->resize(300, 100);
  ShowWaitOverlay(dialog, true, kLoading);
  WaitPanel* panel = WaitOverlay::LatestPanel();
  EXPECT_EQ(panel->size(), QSize(240, 144));
  EXPECT_EQ(panel->pos(), QPoint(30, -22));  // centred, rounded toward zero
  ShowWaitOverlay(dialog, false, QString());
}

// The shrinking rules do not apply to a tab window's overlay: the main window is 420 wide, under
// the 451 limit, and the panel still measures 450 x 180. After the resize to 900 x 640 it is
// centred at (225, 230).
TEST_F(WaitOverlayTest, TabWindowOverlayKeepsTheDesignedPanelAndFollowsResizes) {
  main->resize(420, 300);
  ShowWaitOverlay(tab, true, kLoading);
  WaitVeil* veil = WaitOverlay::LatestVeil();
  EXPECT_EQ(WaitOverlay::LatestPanel()->size(), QSize(450, 180));
  main->resize(900, 640);
  // No events are processed between the resize and this check, so the veil has to follow within
  // the resize call itself.
  EXPECT_EQ(veil->geometry(), main->rect());
  EXPECT_EQ(WaitOverlay::LatestPanel()->pos(), QPoint((900 - 450) / 2, (640 - 180) / 2));
  ShowWaitOverlay(tab, false, QString());
}

// The clicks go to the native window and Qt picks the widget under the point, so the veil lying on
// top can take them; a click sent to the button directly would bypass it. The keys are sent
// straight to the button, so they have to be stopped by something other than the veil's position.
TEST_F(WaitOverlayTest, SwallowsClicksKeysAndShortcutsWhileShown) {
  bool f5 = false;
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), dialog);
  QObject::connect(shortcut, &QShortcut::activated, [&] { f5 = true; });
  button->setFocus();
  const QPoint buttonInWindow = button->mapTo(dialog, button->rect().center());

  ShowWaitOverlay(dialog, true, kLoading);
  QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, buttonInWindow);
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_F5);
  // Escape closes a QDialog by default, so a dialog that is still visible shows that this key was
  // swallowed too.
  QTest::keyClick(button, Qt::Key_Escape);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(f5);
  EXPECT_TRUE(dialog->isVisible());

  // The same input has to work once the overlay is gone, which proves that the zero above came
  // from the block and not from misdirected events. Space is not repeated, so the count of 1
  // belongs to the mouse click.
  ShowWaitOverlay(dialog, false, QString());
  QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, buttonInWindow);
  QTest::keyClick(button, Qt::Key_F5);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(f5);
  QTest::keyClick(button, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
}

// The block belongs to the covered window and not to the application. The dialog has no parent, so
// covering the main window leaves its button usable, and the space key counts one click.
TEST_F(WaitOverlayTest, KeysStillReachAnotherWindowWhileTheMainWindowIsCovered) {
  ShowWaitOverlay(main, true, kLoading);
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(clicks, 1);
  ShowWaitOverlay(main, false, QString());
}

TEST_F(WaitOverlayTest, ShowsAreCountedPerOwnerAndHideWithoutShowChangesNothing) {
  // A hide without a show must not be stored as a debt. If it counted as -1, the two shows below
  // would leave 1 and the first hide would already remove the overlay that the ASSERT needs.
  ShowWaitOverlay(dialog, false, QString());
  EXPECT_EQ(WaitOverlay::Over(dialog), nullptr);

  ShowWaitOverlay(dialog, true, QStringLiteral("正在保存数据，请稍候......"));
  ShowWaitOverlay(dialog, true, kLoading);
  EXPECT_EQ(WaitOverlay::LatestPanel()->Content(), kLoading);  // the newer text
  ShowWaitOverlay(dialog, false, QString());
  ASSERT_NE(WaitOverlay::Over(dialog), nullptr);
  EXPECT_FALSE(WaitOverlay::LatestVeil()->isHidden());
  ShowWaitOverlay(dialog, false, QString());
  EXPECT_EQ(WaitOverlay::Over(dialog), nullptr);

  // A second tab window shares the overlay over the main window.
  auto* other = new QWidget;
  other->setWindowTitle(QStringLiteral("支出查询"));
  host->AddChild(other);
  ShowWaitOverlay(tab, true, kLoading);
  ShowWaitOverlay(other, true, kLoading);
  // One show from each tab window adds up to 2 on the shared overlay. The second hide of tab must
  // not lower the count again: 2 - 1 - 1 would be 0 and would uncover the main window while the
  // other tab window still waits.
  EXPECT_EQ(WaitOverlay::Over(main)->ShowCount(), 2);
  ShowWaitOverlay(tab, false, QString());
  ShowWaitOverlay(tab, false, QString());  // a second hide of the same owner is no hide of the other
  ASSERT_NE(WaitOverlay::Over(main), nullptr);
  ShowWaitOverlay(other, false, QString());
  EXPECT_EQ(WaitOverlay::Over(main), nullptr);
}

// The "X" hides the veil but keeps the overlay and its pending show, so LatestVeil is not null and
// the owner's hide still has something to end. Input blocking follows the veil's visibility and
// not its existence.
TEST_F(WaitOverlayTest, CloseButtonHidesTheOverlayUntilTheHideFreesIt) {
  ShowWaitOverlay(dialog, true, kLoading);
  WaitPanel* panel = WaitOverlay::LatestPanel();
  QTest::mouseClick(panel->SpeedButton1(), Qt::LeftButton);
  ASSERT_NE(WaitOverlay::LatestVeil(), nullptr);
  EXPECT_TRUE(WaitOverlay::LatestVeil()->isHidden());
  QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                    button->mapTo(dialog, button->rect().center()));
  EXPECT_EQ(clicks, 1);  // the window is usable again
  ShowWaitOverlay(dialog, false, QString());
  EXPECT_EQ(WaitOverlay::LatestVeil(), nullptr);
}

// Work that reports its progress cannot be dismissed: the "X" goes (and a
// click that reaches it anyway does nothing), a veil hidden by an earlier "X"
// comes back with the bar, and only the owner's hide ends it.
TEST_F(WaitOverlayTest, ProgressShowsABarAndCannotBeDismissed) {
  // The "X" is used first so that the progress report has a hidden veil to bring back.
  ShowWaitOverlay(dialog, true, kLoading);
  WaitPanel* panel = WaitOverlay::LatestPanel();
  QTest::mouseClick(panel->SpeedButton1(), Qt::LeftButton);
  ASSERT_TRUE(WaitOverlay::LatestVeil()->isHidden());

  // The panel pointer was taken before the "X", so the checks that follow also need the progress
  // report to reuse that panel instead of building a new one.
  ShowWaitProgress(dialog, QStringLiteral("正在复制数据（1/25）"), 420);
  EXPECT_FALSE(WaitOverlay::LatestVeil()->isHidden());
  EXPECT_TRUE(panel->PB_Progress()->isVisible());
  EXPECT_EQ(panel->PB_Progress()->value(), 420);
  EXPECT_EQ(panel->ProgressStep(), QStringLiteral("正在复制数据（1/25）"));
  EXPECT_FALSE(panel->SpeedButton1()->isVisible());
  // QAbstractButton::click() does not need a visible button, so hiding the "X" would not be enough
  // by itself to keep the overlay up.
  panel->SpeedButton1()->click();
  EXPECT_FALSE(WaitOverlay::LatestVeil()->isHidden());
  EXPECT_TRUE(WaitOverlay::BlocksInput(button));
  QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                    button->mapTo(dialog, button->rect().center()));
  EXPECT_EQ(clicks, 0);

  ShowWaitOverlay(dialog, false, QString());
  EXPECT_EQ(WaitOverlay::LatestVeil(), nullptr);
  EXPECT_FALSE(WaitOverlay::BlocksInput(button));
  ShowWaitProgress(dialog, QStringLiteral("正在复制数据（2/25）"), 500);  // no show: nothing
  EXPECT_EQ(WaitOverlay::LatestVeil(), nullptr);
}

// Covers both ways an owner can go. A plain delete has to drop its shows at once. ReleaseWindow
// may destroy the dialog later, so the overlay has to be gone before the wait for the dialog
// begins.
TEST_F(WaitOverlayTest, OwnerThatGoesAwayTakesItsShowsWithIt) {
  ShowWaitOverlay(tab, true, kLoading);
  ASSERT_NE(WaitOverlay::Over(main), nullptr);
  delete tab.data();
  EXPECT_EQ(WaitOverlay::Over(main), nullptr);

  ShowWaitOverlay(dialog, true, kLoading);
  ReleaseWindow(dialog);
  EXPECT_EQ(WaitOverlay::Over(dialog), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
  ShowWaitOverlay(main, false, QString());  // nothing left to hide
}

// Ticks are called by hand, so the test does not wait for the 500 ms timer. Two ticks from six
// dots give one and then two dots; after the hide and the new show, one tick gives a single dot,
// where a step carried over from the first run would give three.
TEST_F(WaitOverlayTest, FreshShowRestartsTheAnimation) {
  ShowWaitOverlay(dialog, true, kLoading);
  WaitPanel* panel = WaitOverlay::LatestPanel();
  EXPECT_TRUE(panel->Timer_Run()->isActive());
  EXPECT_EQ(panel->Timer_Run()->interval(), 500);
  EXPECT_TRUE(panel->AID_Content()->Animate());
  panel->Timer_RunTimer();
  panel->Timer_RunTimer();
  EXPECT_EQ(panel->Content(), QStringLiteral("正在加载数据，请稍候.."));
  ShowWaitOverlay(dialog, false, QString());
  ShowWaitOverlay(dialog, true, kLoading);
  WaitOverlay::LatestPanel()->Timer_RunTimer();
  EXPECT_EQ(WaitOverlay::LatestPanel()->Content(), QStringLiteral("正在加载数据，请稍候."));
  ShowWaitOverlay(dialog, false, QString());
}

TEST(WaitPanelDots, RunFromOneToSixDotsAndStartAgain) {
  WaitPanel panel;
  panel.SetContent(kLoading);
  panel.StartWaitAnimation();
  QStringList seen;
  for (int i = 0; i < 8; ++i) {
    panel.Timer_RunTimer();
    // Cuts off the fixed text so that just the dots remain. The starting caption with six dots is
    // not recorded: eight ticks give 1 to 6 and then 1 and 2, which crosses the wrap once.
    seen << panel.Content().mid(QStringLiteral("正在加载数据，请稍候").size());
  }
  EXPECT_EQ(seen, QStringList({".", "..", "...", "....", ".....", "......", ".", ".."}));
}

// AdvanceDots removes the dots anywhere in the caption before it appends the new run, so "v1.5"
// turns into "v15". When no text is left after that, it returns nullopt, meaning the caption stays
// as it is.
TEST(WaitPanelDots, CaptionsWithoutTextStayAndInnerDotsGo) {
  struct Case {
    QString caption;
    std::optional<QString> next;
  };
  const Case cases[] = {
      {QStringLiteral("请稍候"), QStringLiteral("请稍候.")},
      {QStringLiteral("v1.5 升级"), QStringLiteral("v15 升级.")},
      {QStringLiteral("......"), std::nullopt},
      {QString(), std::nullopt},
  };
  for (const Case& c : cases) {
    QString suffix;
    EXPECT_EQ(WaitPanel::AdvanceDots(c.caption, suffix), c.next) << c.caption.toStdString();
  }
}

// Records what the overlay does to a grid.
class FakeGrid : public LockableGrid {
 public:
  void BeginUpdate() override { calls << "begin"; }
  void EndUpdate() override { calls << "end"; }
  // Not recorded, so the expected lists do not depend on how often the overlay asks for the row
  // count.
  int RowCount() const override { return rows; }
  void FocusFirstRow() override { calls << "first"; }
  // Holds the calls in order, so a test can check that the grid is unlocked before its focus
  // moves.
  QStringList calls;
  int rows = 0;
};

// The show brings "begin" and the hide brings "end"; "first" follows only with SelectFirstRow and
// at least one row. With 0 rows there is no first row to focus, so the list ends at "end".
TEST_F(WaitOverlayTest, GridVariantLocksTheGridAndGoesBackToTheFirstRowWhenAsked) {
  struct Case {
    const char* name;
    int rows;
    GridAfterHide after;
    QStringList calls;
  };
  const Case cases[] = {
      {"rows, select first", 3, GridAfterHide::SelectFirstRow, {"begin", "end", "first"}},
      {"empty result", 0, GridAfterHide::SelectFirstRow, {"begin", "end"}},
      {"keep position", 3, GridAfterHide::KeepPosition, {"begin", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGrid grid;
    grid.rows = c.rows;
    ShowWaitOverlayForGrid(tab, &grid, true, kLoading, c.after);
    EXPECT_NE(WaitOverlay::Over(main), nullptr);
    ShowWaitOverlayForGrid(tab, &grid, false, QString(), c.after);
    EXPECT_EQ(WaitOverlay::Over(main), nullptr);
    EXPECT_EQ(grid.calls, c.calls);
  }
  // Unlike the plain overlay, a hide without a show still acts on the grid: it ends the update and
  // goes to the first row. A LockableGrid therefore has to accept an EndUpdate that had no
  // BeginUpdate.
  FakeGrid unshown;
  unshown.rows = 1;
  ShowWaitOverlayForGrid(tab, &unshown, false, QString(), GridAfterHide::SelectFirstRow);
  EXPECT_EQ(unshown.calls, QStringList({"end", "first"}));
}

}  // namespace
