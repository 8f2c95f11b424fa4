// A list window's load worker: the grid locked behind the overlay while the
// query fills it from the worker, then released at its first row; a failing
// query still releases it; a window closed meanwhile takes no late step.
#include <gtest/gtest.h>

#include <QPointer>
#include <QVBoxLayout>
#include <atomic>
#include <latch>
#include <stdexcept>

#include "UiFixture.h"
#include "core/PagedQuery.h"
#include "core/TableInstall.h"
#include "platform/dataset/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WorkerHost.h"
#include "ui/common/ListLoad.h"
#include "ui/common/TableHandBack.h"

namespace {

// A small list window with the parts a load needs: a grid, its table and the worker count from
// WorkerHost. StartLoadList starts LoadListThread on a worker, which hands QueryList to
// RunListLoadBody as the query step.
class ListWindow : public QWidget, public plat::ui::WorkerHost {
 public:
  ListWindow() {
    cxGrid1 = new plat::ui::DataGrid(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxGrid1);
    cxGrid1->SetDataSet(&FDM_Master1);
    cxGrid1->AddColumn(uitest::TextColumn(QStringLiteral("name"), QStringLiteral("名称"), 120));
    resize(600, 400);
    show();
  }
  // The grid points at FDM_Master1, a member that is destroyed before QWidget deletes its
  // children. Deleting the grid here makes it go while its table still exists.
  ~ListWindow() override { delete cxGrid1; }

  void StartLoadList() { plat::ui::TMyAnonymousProcedure(this, &ListWindow::LoadListThread).Start(); }
  void LoadListThread(plat::ui::HandBack& back) {
    ui::RunListLoadBody(
        back, this, cxGrid1, [this](plat::ui::HandBack& b) { QueryList(b); },
        QStringLiteral("正在加载数据，请稍候......"), plat::ui::GridAfterHide::SelectFirstRow);
  }
  void QueryList(plat::ui::HandBack& back) {
    // Widget state is read in a posted step, not on the worker. It is posted ahead of the query
    // and the throw, so a failing run records both flags too.
    back.Post([this] {
      lockedDuringQuery = cxGrid1->Updating();
      coveredDuringQuery = plat::ui::WaitOverlay::Over(this) != nullptr;
    });
    // Runs on the worker, so a test can block here while the window goes on handling events. Set
    // it, like fail, before StartLoadList.
    if (beforeQuery) beforeQuery();
    if (fail) throw std::runtime_error("query failed");
    core::OpenPagedQuery(&FDM_Master1, 1, QStringLiteral("aa_department"), QStringLiteral("*"),
                         QStringLiteral("departmentid asc"), QStringLiteral("departmentid"), 1, QString());
  }

  plat::ui::DataGrid* cxGrid1;
  plat::db::MemTable FDM_Master1;
  bool fail = false;
  std::atomic<bool> lockedDuringQuery{false};
  std::atomic<bool> coveredDuringQuery{false};
  std::function<void()> beforeQuery;
};

class ListLoadTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::InstallTableHandBack();
    Exec(uitest::Inserts(QStringLiteral("aa_department"), QStringLiteral("departmentid,name"),
                         {"1,'财务部'", "2,'销售部'", "3,'采购部'"}));
  }
  // The hand-back is set through a free function and would outlive the fixture, so an empty one
  // replaces it.
  void TearDown() override {
    core::SetTableHandBack({});
    UiTest::TearDown();
  }
};

TEST_F(ListLoadTest, GridLockedBehindTheOverlayThenAtItsFirstRow) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing query" : "query");
    ListWindow window;
    window.fail = fail;
    window.StartLoadList();
    ASSERT_TRUE(WaitFor([&] { return window.ActiveWorkers() == 0; }));
    EXPECT_TRUE(window.lockedDuringQuery.load());
    EXPECT_TRUE(window.coveredDuringQuery.load());
    EXPECT_FALSE(window.cxGrid1->Updating());
    EXPECT_EQ(plat::ui::WaitOverlay::Over(&window), nullptr);
    // The failing run throws before OpenPagedQuery, so its table stays empty and there is no first
    // row to select. The other run loads the three rows from SetUp and selects one.
    EXPECT_EQ(window.FDM_Master1.RecordCount(), fail ? 0 : 3);
    EXPECT_EQ(window.cxGrid1->DataController().GetSelectedCount(), fail ? 0 : 1);
  }
}

// The latch keeps the worker inside its query until the window has been released. The window is on
// the heap because ReleaseWindow disposes of it, and the QPointer turns null at that moment.
TEST_F(ListLoadTest, WindowClosedDuringTheQueryTakesNoLateStep) {
  auto* window = new ListWindow;
  QPointer<ListWindow> alive(window);
  std::latch closed(1);
  window->beforeQuery = [&closed] { closed.wait(); };
  window->StartLoadList();
  // The flag is set by the posted step, so the load is under way and the overlay is up before the
  // window is closed.
  ASSERT_TRUE(WaitFor([&] { return window->coveredDuringQuery.load(); }));
  plat::ui::ReleaseWindow(window);  // the operator closes the tab
  // Counting down only after the release makes the rest of the load run against a closed window;
  // without it the worker would never end.
  closed.count_down();
  EXPECT_TRUE(WaitFor([&] { return alive.isNull(); })) << "released once its worker ended";
}

}  // namespace
