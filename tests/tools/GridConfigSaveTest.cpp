// Storing an operator's column layout of one grid: replaced as a whole, read
// back by the loaders every list window uses, other operators and grids left
// alone, and a failed save leaving the old layout in place.
#include <QStringList>

#include "SettingsFixture.h"
#include "core/Globals.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/WriteBarrier.h"
#include "tools/GridLayoutSave.h"
#include "ui/common/GridLayouts.h"

namespace {

using namespace tools;
using plat::db::FieldKind;
using plat::db::MemTable;
using settingstest::SettingsTest;

const QString kSavedGrid = QStringLiteral("部门目录主项");

class GridCfgSaveTest : public SettingsTest {
 protected:
  QStringList OwnRows(int staffId, const QString& grid = kSavedGrid) {
    return Rows(
        QStringLiteral("select d_colcaption,m_colcaption,m_colwidth,m_colno,m_showflag from aa_stafflvcfg "
                       "where staffid=%1 and gridname='%2' order by m_colno")
            .arg(staffId)
            .arg(grid));
  }
  void SetCaption(MemTable& t, int row, const QString& caption) {
    t.SetRecNo(row + 1);
    t.Edit();
    t.FieldByName("m_colcaption").SetAsString(caption);
    t.Post();
  }
};

TEST_F(GridCfgSaveTest, StoredLayoutIsReadBackAndReplacedAsAWhole) {
  Exec(
      {"insert into aa_stafflvcfg(staffid,gridname,d_colcaption,m_colcaption) "
       "values(2,'部门目录主项','名称','别人的')",
       "insert into aa_stafflvcfg(staffid,gridname,d_colcaption,m_colcaption) "
       "values(1,'系统字典主项','名称','别的表')"});
  MemTable layout;
  ASSERT_EQ(ui::LoadGridLayoutForEdit(kSavedGrid, &layout), ui::kLayoutDefault);
  ASSERT_EQ(layout.RecordCount(), 6);
  SetCaption(layout, 0, "O'Neil的名称");
  layout.SetRecNo(2);
  layout.Edit();
  layout.FieldByName("m_showflag").SetAsInteger(0);
  layout.FieldByName("m_colwidth").SetAsInteger(222);
  layout.Post();

  ASSERT_EQ(SaveGridLayout(layout, kSavedGrid, 1), "");
  ASSERT_EQ(SaveGridLayout(layout, kSavedGrid, 1), "");  // a second save leaves one set of rows
  const QStringList own = OwnRows(1);
  ASSERT_EQ(own.size(), 6);
  EXPECT_EQ(own[0], "名称,O'Neil的名称,150,10,1");
  EXPECT_EQ(own[1], "助记码,助记码,222,20,0");

  MemTable shown;
  EXPECT_EQ(ui::LoadGridLayout(kSavedGrid, &shown), ui::kLayoutOwn);
  EXPECT_EQ(shown.RecordCount(), 5);  // the hidden column is left out of the grid
  EXPECT_EQ(shown.FieldByName("m_colcaption").AsString(), "O'Neil的名称");
  // Columns the dialog does not show travel unchanged.
  EXPECT_EQ(shown.FieldByName("s_truecolname").AsString(), "name");

  EXPECT_EQ(OwnRows(2), QStringList({"名称,别人的,100,0,1"}));
  EXPECT_EQ(OwnRows(1, "系统字典主项").size(), 1);
}

TEST_F(GridCfgSaveTest, EmptyLayoutFallsBackToTheFactoryRowsAndAFailedSaveChangesNothing) {
  MemTable layout;
  ui::LoadGridLayoutForEdit(kSavedGrid, &layout);
  SetCaption(layout, 0, "部门");
  ASSERT_EQ(SaveGridLayout(layout, kSavedGrid, 1), "");

  // A cleared number the table refuses: the old layout stays whole.
  MemTable broken;
  ASSERT_EQ(ui::LoadGridLayoutForEdit(kSavedGrid, &broken), ui::kLayoutOwn);
  SetCaption(broken, 0, "新名称");
  broken.SetRecNo(3);
  broken.Edit();
  broken.FieldByName("m_colwidth").Clear();
  broken.Post();
  EXPECT_EQ(SaveGridLayout(broken, kSavedGrid, 1), "保存失败！");
  EXPECT_EQ(OwnRows(1).value(0), "名称,部门,150,10,1");
  EXPECT_EQ(OwnRows(1).size(), 6);

  MemTable closed;
  EXPECT_EQ(SaveGridLayout(closed, kSavedGrid, 1), "保存失败！");
  EXPECT_EQ(OwnRows(1).size(), 6);

  MemTable empty;
  empty.SetStructure(layout.Structure());
  empty.OpenLoaded();
  ASSERT_EQ(SaveGridLayout(empty, kSavedGrid, 1), "");
  EXPECT_TRUE(OwnRows(1).isEmpty());
  MemTable reloaded;
  EXPECT_EQ(ui::LoadGridLayoutForEdit(kSavedGrid, &reloaded), ui::kLayoutDefault);
  EXPECT_EQ(reloaded.RecordCount(), 6);
}

TEST(GridCfgCaptions, ACaptionUsedTwiceIsNamed) {
  struct Case {
    QStringList captions;
    QString expected;
  };
  const QList<Case> cases = {
      {{"名称", "备注"}, ""},
      {{"名称", "备注", "名称"}, "自定义列名【名称】重复，请重新输入！"},
      {{"名称", " 名称 "}, "自定义列名【名称】重复，请重新输入！"},
      {{"", "", "名称"}, ""},
      {{"Name", "name"}, ""},
  };
  for (const Case& c : cases) {
    MemTable t;
    t.SetStructure({{"gridcfgid", FieldKind::Integer}, {"m_colcaption", FieldKind::String}});
    for (const QString& caption : c.captions) t.AppendLoadedRow({1, caption});
    t.OpenLoaded();
    EXPECT_EQ(DuplicateCaptionText(t), c.expected) << c.captions.join("|").toStdString();
  }
  EXPECT_EQ(DuplicateCaptionText(MemTable()), "");
}

// A book that takes no more saves: the operator reads why, the error log
// keeps the engine's text, and the stored layout stays as it was.
TEST_F(GridCfgSaveTest, ARefusedWriteTellsItsCauseAndIsLogged) {
  MemTable layout;
  ui::LoadGridLayoutForEdit(kSavedGrid, &layout);
  SetCaption(layout, 0, "部门");
  ASSERT_EQ(SaveGridLayout(layout, kSavedGrid, 1), "");

  SetCaption(layout, 0, "新名称");
  plat::db::RefuseWrites(m_app->DataFile(), QStringLiteral("数据文件已损坏"));
  const QString answer = SaveGridLayout(layout, kSavedGrid, 1);
  plat::db::ClearWriteRefusals();
  EXPECT_EQ(answer, "保存失败！数据文件已损坏！");
  EXPECT_EQ(OwnRows(1).value(0), "名称,部门,150,10,1");
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("A_10002")) << log[0].toStdString();
}

}  // namespace
