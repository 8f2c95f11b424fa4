// The column dialog as the operator uses it from a list window: it opens on
// the factory layout, stores an edited layout and reads it back, refuses a
// caption used twice, and restores the factory layout after a question.
#include <QAbstractItemModel>
#include <QPushButton>
#include <QTest>

#include "SettingsFixture.h"
#include "core/Globals.h"
#include "platform/dataset/MemTableModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridView.h"
#include "platform/grid/GroupingProxy.h"
#include "platform/ui/RunModal.h"
#include "shell/FormRegistry.h"
#include "tools/SettingsRegistration.h"
#include "tools/TFrm_Clt_GridCfg.h"

namespace {

using namespace tools;
using settingstest::SettingsTest;

// Own() and the inserted rows below repeat this name inside their SQL text, so a change here must
// be made there too.
const QString kGrid = QStringLiteral("部门目录主项");

class GridCfgDialogTest : public SettingsTest {
 protected:
  // Names the grid before showing the window, then waits until one load has finished and nothing
  // is running. A failed ASSERT_TRUE in a helper leaves only the helper, so the calling test goes
  // on after a timeout.
  void Open(TFrm_Clt_GridCfg& w) {
    w.GridName = kGrid;
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.FinishedLoads() == 1 && !w.Busy(); }));
  }
  void Run(TFrm_Clt_GridCfg& w, const std::function<void()>& command) {
    command();
    ASSERT_TRUE(WaitFor([&] { return !w.Busy(); }));
  }
  // Types a value into a cell as the grid does: one committed, posted value.
  static void Type(TFrm_Clt_GridCfg& w, int row, const QString& field, const QVariant& value) {
    // Row and field index address the table model directly, not the proxy the view shows.
    QAbstractItemModel* model = w.cxGrid1->TableModel();
    ASSERT_TRUE(model->setData(model->index(row, w.FDM_Master1.FieldIndex(field)), value, Qt::EditRole));
  }
  // Reads operator 1's stored rows by m_colno, so first() and last() follow the column order and
  // not the order the dialog lists them in.
  QStringList Own() {
    return Rows(
        "select m_colcaption,m_showflag from aa_stafflvcfg where staffid=1 and gridname='部门目录主项' "
        "order by m_colno");
  }
};

TEST_F(GridCfgDialogTest, EditedLayoutIsStoredAndShownAsTheOperatorsOwn) {
  TFrm_Clt_GridCfg w;
  Open(w);
  EXPECT_EQ(w.windowTitle(), "表格列配置(当前：默认配置)");
  EXPECT_EQ(w.FDM_Master1.RecordCount(), 6);
  EXPECT_GE(w.width(), 835);
  EXPECT_GE(w.height(), 500);
  settingstest::SaveShot(&w, "gridcfg");

  Type(w, 0, "m_colcaption", QStringLiteral("部门名称"));
  Type(w, 5, "m_showflag", 0);
  // The expected message is registered before the click, because it appears while the command
  // runs.
  Prompts().ExpectInfo("保存成功！");
  Run(w, [&] { w.BitBtn1->click(); });
  EXPECT_EQ(w.LayoutChanged, 1);
  // The second finished load shows that a save reads the layout back, which also turns the title
  // to the operator's own layout.
  EXPECT_EQ(w.FinishedLoads(), 2);
  EXPECT_EQ(w.windowTitle(), "表格列配置(当前：自定义配置)");
  const QStringList own = Own();
  ASSERT_EQ(own.size(), 6);
  EXPECT_EQ(own.first(), "部门名称,1");
  EXPECT_EQ(own.last(), "停用标志,0");
  // The hidden column is still listed (hidden rows first).
  EXPECT_EQ(w.FDM_Master1.RecordCount(), 6);
  // Record 5 was hidden above, so after the reload it stands at record 0, while Own() still has it
  // last.
  EXPECT_EQ(w.FDM_Master1.Value(0, w.FDM_Master1.FieldIndex("m_colcaption")).toString(), "停用标志");
}

TEST_F(GridCfgDialogTest, ACaptionUsedTwiceIsRefusedAndTheSystemNameCannotBeEdited) {
  TFrm_Clt_GridCfg w;
  Open(w);
  // Record 0 already carries this caption from the factory layout, so typing it into record 1
  // makes the pair.
  Type(w, 1, "m_colcaption", QStringLiteral("名称"));
  Prompts().ExpectInfo("自定义列名【名称】重复，请重新输入！");
  w.BitBtn1->click();
  // Checked without waiting: the refusal comes before any save is started.
  EXPECT_FALSE(w.Busy());
  EXPECT_TRUE(Own().isEmpty());
  EXPECT_EQ(w.LayoutChanged, 0);

  // A width that is no whole number is refused with a word and not kept.
  Prompts().ExpectInfo("自定义列宽和自定义顺序只能输入整数！");
  QAbstractItemModel* model = w.cxGrid1->TableModel();
  EXPECT_FALSE(model->setData(model->index(0, w.FDM_Master1.FieldIndex("m_colwidth")), "abc", Qt::EditRole));
  EXPECT_EQ(w.FDM_Master1.Value(0, w.FDM_Master1.FieldIndex("m_colwidth")).toInt(), 150);

  const QModelIndex system = w.cxGrid1->Proxy()->index(0, 1);
  EXPECT_FALSE(system.flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(w.cxGrid1->Proxy()->index(0, 2).flags() & Qt::ItemIsEditable);
}

TEST_F(GridCfgDialogTest, RestoreAsksFirstThenDropsTheOwnLayout) {
  // One stored row is enough to count as an own layout. The row of operator 2 is there to show
  // that restoring deletes nothing of other operators.
  Exec(
      {"insert into aa_stafflvcfg(staffid,gridname,d_colcaption,m_colcaption,m_colno) "
       "values(1,'部门目录主项','名称','甲',1)",
       "insert into aa_stafflvcfg(staffid,gridname,d_colcaption,m_colcaption,m_colno) "
       "values(2,'部门目录主项','名称','乙',1)"});
  TFrm_Clt_GridCfg w;
  Open(w);
  EXPECT_EQ(w.windowTitle(), "表格列配置(当前：自定义配置)");
  EXPECT_EQ(w.FDM_Master1.RecordCount(), 1);

  // Answering No must leave both the stored row and LayoutChanged as they were.
  Prompts().ExpectQuestion("是否确定恢复默认列配置？", plat::ui::Answer::No);
  w.SpeedButton7->click();
  EXPECT_EQ(w.LayoutChanged, 0);
  EXPECT_EQ(Own().size(), 1);

  Prompts().ExpectQuestion("是否确定恢复默认列配置？", plat::ui::Answer::Yes);
  Run(w, [&] { w.SpeedButton7->click(); });
  EXPECT_EQ(w.LayoutChanged, 1);
  EXPECT_TRUE(Own().isEmpty());
  EXPECT_EQ(Rows("select m_colcaption from aa_stafflvcfg where staffid=2"), QStringList({"乙"}));
  EXPECT_EQ(w.windowTitle(), "表格列配置(当前：默认配置)");
  EXPECT_EQ(w.FDM_Master1.RecordCount(), 6);
}

TEST_F(GridCfgDialogTest, ListWindowsOpenItThroughTheRegistryAndLearnWhetherTheLayoutChanged) {
  // The registry is shared by the whole process, so it is emptied before the test and again at its
  // end.
  shell::FormRegistry::Clear();
  RegisterSettingsWindows();
  const shell::ModalDialogRunner runner = shell::FormRegistry::ModalDialog("TFrm_Clt_GridCfg");
  ASSERT_TRUE(runner);
  QString seenGrid;
  // The driver stands in for the modal loop and works the dialog itself. It returns 0 while the
  // runner is expected to give 1, so the caller's answer is not the driver's return value.
  auto previous = plat::ui::SetModalDriver([&](QDialog* dialog) {
    auto* w = qobject_cast<TFrm_Clt_GridCfg*>(dialog);
    seenGrid = w->GridName;
    w->show();
    // ASSERT_TRUE cannot be used in a lambda that returns a value; a timeout here shows only
    // through the expectations that follow.
    WaitFor([&] { return w->FinishedLoads() == 1 && !w->Busy(); });
    Prompts().ExpectQuestion("是否确定恢复默认列配置？", plat::ui::Answer::Yes);
    w->SpeedButton7->click();
    WaitFor([&] { return !w->Busy(); });
    w->close();
    return 0;
  });
  EXPECT_EQ(runner(nullptr, {{"GridName", kGrid}}), 1);
  EXPECT_EQ(seenGrid, kGrid);
  // The previous driver goes back in, since the one above refers to locals of this test.
  plat::ui::SetModalDriver(previous);
  shell::FormRegistry::Clear();
}

}  // namespace
