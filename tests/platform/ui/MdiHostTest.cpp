// Tab windows keyed by caption: one tab per window, tabs and windows brought
// forward together, tabs removed with their windows, and the window commands.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMdiArea>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <semaphore>

#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WorkerHost.h"

namespace {

using namespace plat::ui;

// Drives a shown MdiHost through one repeated sequence: look for an open caption, otherwise build
// a form, add it as a child and then add its tab. The tests read the tab strip and the MDI area
// separately, so a tab and a window that drift apart are noticed. Windows are closed through the
// frame, the form, the tab's button and the host's own commands, and the pinned caption set on the
// host must survive those commands. Closed windows are deleted later, so the tests that check this
// keep QPointers and let the event loop run.
const QString kStartPage = QStringLiteral("导航窗口");

// Stands for the content of a tab. It can veto its own close, either through refuseClose or
// because WorkerHost does not allow it.
class Form : public QWidget, public WorkerHost {
 public:
  explicit Form(const QString& caption) { setWindowTitle(caption); }
  bool refuseClose = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // CloseAllowed() is asked only when refuseClose is false. Ignoring the event keeps the window
    // open and makes close() return false.
    if (refuseClose || !CloseAllowed()) {
      event->ignore();
    } else {
      event->accept();
    }
  }
};

class MdiHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = new MdiHost;
    host->SetPinnedCaption(kStartPage);
    host->resize(900, 600);
    host->show();
  }
  // The QPointer reads as null if the host has already been destroyed, and deleting null does
  // nothing.
  void TearDown() override { delete host.data(); }

  // Opens a tab window as the ribbon commands do: reuse by caption, else create and add its tab.
  Form* Open(const QString& caption) {
    // A null result means an existing window was reused, so a caller that uses the returned form
    // must pass a caption that is not open yet. AddWindowTab() takes no caption, which is why the
    // child is added before it.
    if (host->ActivateOpenWindow(caption)) return nullptr;
    auto* form = new Form(caption);
    host->AddChild(form, QSize(300, 200));
    host->AddWindowTab();
    return form;
  }

  // With no tabs the index is -1, for which tabText() gives an empty string.
  QString CurrentTab() const { return host->TabBar()->tabText(host->TabBar()->currentIndex()); }
  QString CurrentWindow() const {
    // The area may have no current window, and the caption is then empty rather than a null
    // access.
    QMdiSubWindow* w = host->Area()->currentSubWindow();
    return w != nullptr ? w->widget()->windowTitle() : QString();
  }

  QPointer<MdiHost> host;
};

TEST_F(MdiHostTest, OneTabPerWindowAndClosingOneLeavesTheOthers) {
  Open(kStartPage);
  Form* income = Open(QStringLiteral("收入查询"));
  Open(QStringLiteral("支出查询"));
  EXPECT_EQ(host->TabCaptions(), QStringList({kStartPage, "收入查询", "支出查询"}));
  EXPECT_EQ(CurrentTab(), QStringLiteral("支出查询"));

  // The form's parent is its MDI frame, so this closes from the outside, whereas other tests close
  // the form itself.
  income->parentWidget()->close();  // the window's own close box
  EXPECT_EQ(host->TabCaptions(), QStringList({kStartPage, "支出查询"}));
  EXPECT_EQ(host->Children().size(), 2);
}

TEST_F(MdiHostTest, OpeningAnOpenCaptionAgainBringsItForward) {
  Form* income = Open(QStringLiteral("收入查询"));
  Open(QStringLiteral("支出查询"));
  // Minimised and behind another window, so reopening has to restore it as well as activate it.
  income->parentWidget()->showMinimized();

  EXPECT_EQ(Open(QStringLiteral("收入查询")), nullptr);  // no second window
  EXPECT_EQ(host->Children().size(), 2);
  EXPECT_EQ(CurrentTab(), QStringLiteral("收入查询"));
  EXPECT_EQ(CurrentWindow(), QStringLiteral("收入查询"));
  EXPECT_TRUE(income->parentWidget()->isMaximized());  // a minimised one comes back maximised
  EXPECT_FALSE(host->ActivateOpenWindow(QStringLiteral("收票查询")));
}

TEST_F(MdiHostTest, SelectingATabOrAWindowBringsTheOtherAlong) {
  Open(QStringLiteral("收入查询"));
  Form* expense = Open(QStringLiteral("支出查询"));
  host->TabBar()->setCurrentIndex(0);
  EXPECT_EQ(CurrentWindow(), QStringLiteral("收入查询"));
  // The area activates frames, not forms, hence the cast of the form's parent.
  host->Area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(expense->parentWidget()));
  EXPECT_EQ(CurrentTab(), QStringLiteral("支出查询"));
}

TEST_F(MdiHostTest, SyncMdiTabTakesTheFirstTabOfACaptionAndIgnoresUnknownOnes) {
  Open(QStringLiteral("收入查询"));
  // Tabs added straight to the strip have no window behind them, so the lookup by caption is
  // tested on the strip alone.
  host->TabBar()->addTab(QStringLiteral("收入查询"));  // a second tab of the same caption
  host->TabBar()->addTab(QStringLiteral("开票查询"));
  host->SyncMdiTab(QStringLiteral("收入查询"), true);
  EXPECT_EQ(host->TabBar()->currentIndex(), 0);
  // True selects a tab and false removes one. Of the three tabs only the first match at index 0
  // goes, leaving the duplicate and the third.
  host->SyncMdiTab(QStringLiteral("收入查询"), false);
  EXPECT_EQ(host->TabCaptions(), QStringList({"收入查询", "开票查询"}));
  host->SyncMdiTab(QStringLiteral("收票查询"), false);
  host->SyncMdiTab(QStringLiteral("收票查询"), true);
  EXPECT_EQ(host->TabCaptions(), QStringList({"收入查询", "开票查询"}));
}

TEST_F(MdiHostTest, RenamedWindowNoLongerFindsItsTab) {
  Form* income = Open(QStringLiteral("收入查询"));
  Open(QStringLiteral("支出查询"));
  // The tab keeps the caption it was added with, so a lookup by the new title finds nothing and
  // the current tab stays as it was.
  income->setWindowTitle(QStringLiteral("收入查询 - 已改名"));
  host->SyncMdiTab(QStringLiteral("收入查询 - 已改名"), true);
  EXPECT_EQ(CurrentTab(), QStringLiteral("支出查询"));
}

TEST_F(MdiHostTest, TabCloseButtonClosesTheActiveWindowAndTheWindowTakesItsTab) {
  Open(kStartPage);
  Form* income = Open(QStringLiteral("收入查询"));
  QTabBar* tabs = host->TabBar();
  QWidget* closeButton = tabs->tabButton(tabs->currentIndex(), QTabBar::RightSide);
  ASSERT_NE(closeButton, nullptr);
  EXPECT_EQ(tabs->tabButton(0, QTabBar::RightSide), nullptr);  // only on the active tab

  income->refuseClose = true;
  host->cxPageControl1CanClose();
  EXPECT_EQ(host->TabCaptions(), QStringList({kStartPage, "收入查询"}));  // the tab never goes by itself

  income->refuseClose = false;
  // Watches the form from before the click, since the plain pointer must not be used once the form
  // is deleted.
  QPointer<Form> gone(income);
  QTest::mouseClick(closeButton, Qt::LeftButton);
  EXPECT_EQ(host->TabCaptions(), QStringList({kStartPage}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000));

  // The start page stays.
  host->cxPageControl1CanClose();
  EXPECT_EQ(host->TabCaptions(), QStringList({kStartPage}));
  EXPECT_EQ(host->Children().size(), 1);
  // There is one button widget, and it moves to whichever tab becomes active, so the pointer taken
  // earlier is still the right one.
  EXPECT_EQ(tabs->tabButton(0, QTabBar::RightSide), closeButton);
}

TEST_F(MdiHostTest, AWindowThatClosesItselfTakesItsFrameAndTabAlong) {
  Open(kStartPage);
  Form* income = Open(QStringLiteral("收入开单"));
  QPointer<Form> form(income);
  // Form and frame are watched separately, because closing the form could otherwise leave an empty
  // frame behind.
  QPointer<QWidget> frame(income->parentWidget());

  income->refuseClose = true;  // the window may still say no
  EXPECT_FALSE(income->close());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(host->TabCaptions(), QStringList({kStartPage, "收入开单"}));

  income->refuseClose = false;  // its 退出 button or Esc
  EXPECT_TRUE(income->close());
  EXPECT_EQ(host->TabCaptions(), QStringList({kStartPage}));
  EXPECT_EQ(host->Children().size(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull() && frame.isNull(); }, 5000));
  // Children() is the host's list and subWindowList() is the area's own; both must have dropped
  // the frame.
  EXPECT_EQ(host->Area()->subWindowList().size(), 1);

  // The command opens a fresh window, not the empty frame.
  Form* again = Open(QStringLiteral("收入开单"));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(host->TabCaptions(), QStringList({kStartPage, "收入开单"}));
}

TEST_F(MdiHostTest, ClosedWindowWithARunningWorkerGoesWhenTheWorkerEnds) {
  Form* list = Open(QStringLiteral("员工目录"));
  QPointer<Form> form(list);
  QPointer<QWidget> frame(list->parentWidget());
  std::binary_semaphore finish{0};
  // The worker blocks on the semaphore, so it is certainly still running while the window is
  // closed below.
  TMyAnonymousProcedure(list, [&] { finish.acquire(); }).Start();

  frame->close();
  EXPECT_TRUE(host->TabCaptions().isEmpty());
  // Forces any deletion already queued to happen now. The form must survive it, although its tab
  // is already gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form.isNull());

  finish.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull() && frame.isNull(); }, 20000));
}

TEST_F(MdiHostTest, CloseAllAndMinimizeAllPassOverTheStartPage) {
  Open(kStartPage);
  Open(QStringLiteral("收入查询"));
  Open(QStringLiteral("支出查询"));

  host->MinimizeAll();
  for (MdiChildWindow* child : host->Children()) {
    // Both sides are booleans: a window is minimised exactly when it is not the start page.
    EXPECT_EQ(child->isMinimized(), child->Caption() != kStartPage) << child->Caption().toStdString();
  }
  EXPECT_EQ(CurrentTab(), kStartPage);
  host->ArrangeIcons();
  int x = 0;
  for (MdiChildWindow* child : host->Children()) {
    if (!child->isMinimized()) continue;
    // Minimised windows stand side by side from x = 0, so each begins at the sum of the widths
    // before it.
    EXPECT_EQ(child->x(), x);
    // QRect::bottom() is top + height - 1, so a window touching the lower edge of a viewport 500
    // high has bottom 499.
    EXPECT_EQ(child->geometry().bottom(), host->Area()->viewport()->height() - 1);
    x += child->width();
  }

  host->CloseAll();
  EXPECT_EQ(host->TabCaptions(), QStringList({kStartPage}));
  // Stops the test here on a wrong count, so first() is not called on an empty list.
  ASSERT_EQ(host->Children().size(), 1);
  EXPECT_EQ(host->Children().first()->Caption(), kStartPage);
}

}  // namespace
