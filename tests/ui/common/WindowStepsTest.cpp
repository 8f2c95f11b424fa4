// The overlay switch of the list windows, the wait window, and the tab bookkeeping.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "UiFixture.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WaitPanel.h"
#include "ui/common/MessageSteps.h"
#include "ui/common/OverlaySteps.h"
#include "ui/common/TFrm_WaitLoading1.h"

namespace {

using plat::db::FieldKind;

// A small list window with a one-column grid over a memory table, shown at once because the
// overlay is laid over a live window.
struct StepsListWindow : QWidget {
  StepsListWindow() {
    grid = new plat::ui::DataGrid(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    data.SetStructure({{"name", FieldKind::String}});
    grid->SetDataSet(&data);
    grid->AddColumn(uitest::TextColumn(QStringLiteral("name"), QStringLiteral("名称"), 100));
    resize(500, 400);
    show();
  }
  // Members are destroyed before the QWidget base deletes its children, so without this the grid
  // would outlive the table it points to.
  ~StepsListWindow() override { delete grid; }
  // Declares the structure again, appends the rows and opens the table. Fill(0) gives an open
  // table without rows.
  void Fill(int rows) {
    data.SetStructure({{"name", FieldKind::String}});
    for (int i = 0; i < rows; ++i) data.AppendLoadedRow({QStringLiteral("行%1").arg(i)});
    data.OpenLoaded();
  }
  plat::ui::DataGrid* grid;
  plat::db::MemTable data;
};

// The grid must stay locked while rows arrive and be released on hide. The first row is selected
// when keepPosition is 0 and there is a row: 3 rows with 0 select it, 3 rows with 1 do not, and an
// empty table has none to select.
TEST(ListOverlay, GridLockedFromShowToHideThenBackToTheFirstRow) {
  struct Case {
    int rows;
    int keepPosition;
    bool firstRowSelected;
  };
  for (const Case& c : {Case{3, 0, true}, Case{3, 1, false}, Case{0, 0, false}}) {
    StepsListWindow window;
    ui::ShowWaitOverlayForGrid(&window, window.grid, true, QStringLiteral("正在加载数据，请稍候......"),
                               ui::GridAfterHideOf(c.keepPosition));
    EXPECT_TRUE(window.grid->Updating());
    ASSERT_NE(plat::ui::WaitOverlay::Over(&window), nullptr);
    window.Fill(c.rows);  // what the worker's query does meanwhile
    ui::ShowWaitOverlayForGrid(&window, window.grid, false, QString(), ui::GridAfterHideOf(c.keepPosition));
    EXPECT_FALSE(window.grid->Updating());
    EXPECT_EQ(plat::ui::WaitOverlay::Over(&window), nullptr);
    EXPECT_EQ(window.grid->DataController().GetSelectedCount() == 1, c.firstRowSelected)
        << c.rows << " rows, keep " << c.keepPosition;
  }
}

// A hide with no show before it must not leave the grid locked, and it still moves the focus to
// row 0.
TEST(ListOverlay, HideWithoutShowOnlyReleasesTheGrid) {
  StepsListWindow window;
  window.Fill(2);
  ui::ShowWaitOverlayForGrid(&window, window.grid, false, QString(), ui::GridAfterHide::SelectFirstRow);
  EXPECT_FALSE(window.grid->Updating());
  EXPECT_EQ(window.grid->DataController().FocusedRowIndex(), 0);
}

TEST(WaitWindow, NamesTextsAndTheCloseButton) {
  QWidget owner;
  owner.resize(800, 600);
  owner.show();
  // The owner is the parent and deletes the window at the end of the test.
  auto* wait = new ui::TFrm_WaitLoading1(&owner);
  wait->show();
  EXPECT_EQ(wait->objectName(), QStringLiteral("Frm_WaitLoading1"));
  EXPECT_EQ(wait->geometry(), owner.rect());
  plat::ui::WaitPanel* panel = wait->findChild<plat::ui::WaitPanel*>(QStringLiteral("GridPanel1"));
  ASSERT_EQ(panel, wait->GridPanel1());
  // Half of the space left over on each side: (800 - 450) / 2 = 175 and (600 - 180) / 2 = 210.
  // After the resize to 1000 by 500 the same sum gives 275 and 160.
  EXPECT_EQ(panel->geometry(), QRect(175, 210, 450, 180)) << "centred";
  EXPECT_EQ(wait->findChild<QLabel*>(QStringLiteral("LB_Content"))->text(),
            QStringLiteral("正在加载数据，请稍候......"));
  EXPECT_TRUE(wait->findChild<plat::ui::ActivityIndicator*>(QStringLiteral("AID_Content"))->Animate());
  EXPECT_TRUE(panel->Timer_Run()->isActive());
  owner.resize(1000, 500);
  EXPECT_EQ(panel->geometry().topLeft(), QPoint(275, 160)) << "stays centred";
  auto* close = wait->findChild<QToolButton*>(QStringLiteral("SpeedButton1"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("X"));
  close->click();
  // Closing hides the window and leaves the object in place, so it can still be queried here.
  EXPECT_TRUE(wait->isHidden());
}

struct TabWindow : QWidget {
  explicit TabWindow(const QString& caption) { setWindowTitle(caption); }
};

// Two tabs share a caption on purpose, to show that the first match is the one acted on.
TEST(TabSync, FirstTabWithTheCaptionIsSelectedOrRemoved) {
  QWidget main;
  auto* host = new plat::ui::MdiHost(&main);
  auto* layout = new QVBoxLayout(&main);
  layout->addWidget(host);
  main.resize(900, 600);
  main.show();
  for (const char* caption : {"收入查询", "往来单位目录", "收入查询", "员工目录"}) {
    host->AddChild(new TabWindow(QString::fromUtf8(caption)));
    host->AddWindowTab();
  }
  // True selects the tab with the caption, false removes it. The caption added second sits at
  // index 1.
  ui::SyncMdiTab(QStringLiteral("往来单位目录"), true);
  EXPECT_EQ(host->TabBar()->currentIndex(), 1);
  ui::SyncMdiTab(QStringLiteral("收入查询"), false);
  // The duplicate at index 0 is gone and its twin, formerly at index 2, remains.
  EXPECT_EQ(host->TabCaptions(), QStringList({"往来单位目录", "收入查询", "员工目录"}));
  // A caption that no tab carries is ignored in both modes, so the count stays at 3.
  ui::SyncMdiTab(QStringLiteral("改过的标题"), false);
  ui::SyncMdiTab(QStringLiteral("改过的标题"), true);
  EXPECT_EQ(host->TabCaptions().size(), 3);
}

}  // namespace
