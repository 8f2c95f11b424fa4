// The preview and the designer, driven as a user would, with screenshots
// written when REPORT_SCREENSHOT_DIR names a folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "ReportFixture.h"
#include "platform/report/DesignerDialog.h"
#include "platform/report/DesignerItems.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/PropertyPanel.h"
#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ScriptedPrompts.h"

using namespace plat::report;

namespace {

// Does nothing when the variable is unset or empty, so normal runs leave no files. The folder is
// created if needed.
void Screenshot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("REPORT_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w.grab().save(QDir(dir).filePath(name));
}

// Each test gets its own fixture with two pages' worth of bills, a template bound to them and two
// script functions in separate categories.
class ReportWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    report_test::FillBills(bills, 50);
    report_test::BuildBillTemplate(report, true);
    report.SetDataset(QStringLiteral("frxDBDataset1"), &bills);
    report.AddFunction(QStringLiteral("function AmtToCN(dAmt: Double): String;"),
                       QStringLiteral("小写金额转大写"), QStringLiteral("小写金额转大写的函数"));
    report.AddFunction(QStringLiteral("function AmtToNum(iFlag: Integer,dMoney: Double): String;"),
                       QStringLiteral("金额转数字"), QStringLiteral("金额转数字的函数"));
    // One callback answers for all functions and ignores the name. A missing argument reads as an
    // invalid variant and so as 0.
    report.SetUserFunction([](const QString&, const QVariantList& args) {
      return QVariant(QStringLiteral("大写%1").arg(args.value(0).toDouble()));
    });
  }
  // Declared before the report, which holds its address, so that it is destroyed after the report.
  plat::db::MemTable bills;
  TfrxReport report;
};

TEST_F(ReportWindows, PreviewShowsPagesZoomsAndNavigates) {
  report.PrepareReport();
  PreviewDialog preview(report);
  preview.resize(900, 700);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  EXPECT_EQ(preview.PageCount(), 2);
  EXPECT_EQ(preview.CurrentPage(), 0);
  Screenshot(preview, QStringLiteral("preview_page1.png"));
  preview.NextPage();
  // With two pages the first call already reaches index 1, so this one has nowhere to go.
  preview.NextPage();
  EXPECT_EQ(preview.CurrentPage(), 1);  // stops at the last page
  preview.FirstPage();
  // Going back from the first page likewise stays there.
  preview.PriorPage();
  EXPECT_EQ(preview.CurrentPage(), 0);
  preview.SetZoom(0.5);
  EXPECT_DOUBLE_EQ(preview.Zoom(), 0.5);
  preview.LastPage();
  Screenshot(preview, QStringLiteral("preview_page2_half.png"));
  EXPECT_TRUE(preview.PrintButton()->isEnabled());
}

TEST_F(ReportWindows, ShowReportPreparesThenOpensThePreview) {
  // -1 remains if no dialog opens and -2 marks a dialog of another type, so a failure tells which
  // of the two happened.
  int shown = -1;
  // The driver is called in place of the modal loop, which would otherwise wait for a user. It
  // refers to a local variable, so the previous driver is put back before the test ends.
  const auto previous = plat::ui::SetModalDriver([&](QDialog* dialog) {
    auto* preview = dynamic_cast<PreviewDialog*>(dialog);
    shown = preview ? preview->PageCount() : -2;
    return 0;
  });
  // Nothing was prepared beforehand, so the two pages seen by the driver must come from this call.
  report.ShowReport();
  plat::ui::SetModalDriver(previous);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(report.PreparedPageCount(), 2);
}

TEST_F(ReportWindows, DesignerEditsObjectsListsFieldsAndFunctionsAndSaves) {
  QTemporaryDir dir;
  // With a file name set, the save further down writes there without asking.
  report.FileName = dir.filePath(QStringLiteral("style.fr3"));
  DesignerDialog designer(report);
  designer.resize(1200, 800);
  designer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));

  // Field list of frxDBDataset1 and the functions by category with descriptions.
  QTreeWidgetItem* dataset = designer.FieldTree()->topLevelItem(0);
  ASSERT_NE(dataset, nullptr);
  EXPECT_EQ(dataset->text(0), QStringLiteral("frxDBDataset1"));
  ASSERT_EQ(dataset->childCount(), 4);
  EXPECT_EQ(dataset->child(0)->text(0), QStringLiteral("单据编号"));
  // Index 1 is the second function registered in the fixture; its category is the top level entry
  // and the function its child.
  QTreeWidgetItem* category = designer.FunctionTree()->topLevelItem(1);
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->text(0), QStringLiteral("金额转数字"));
  EXPECT_EQ(category->child(0)->text(0), QStringLiteral("AmtToNum"));
  EXPECT_EQ(category->child(0)->text(1), QStringLiteral("金额转数字的函数"));

  // Add a memo to the master band, move it with the mouse, resize it from its corner.
  auto* master = static_cast<TfrxBand*>(report.FindObject(QStringLiteral("MasterData1")));
  TfrxComponent* memo = designer.AddMemo(master, {400, 2});
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Name, QStringLiteral("Memo1"));
  EXPECT_EQ(memo->Owner(), master);
  designer.Select(memo);
  QCoreApplication::processEvents();
  EXPECT_EQ(designer.Properties()->Object(), memo);
  QGraphicsView* view = designer.findChild<QGraphicsView*>();
  ObjectItem* item = designer.ItemOf(memo);
  ASSERT_NE(item, nullptr);
  // Sends the events a real drag would, to the viewport, since that is where the view receives the
  // mouse. Scene points are mapped to viewport pixels first, so results can be off by rounding.
  // The four moves go a quarter of the way each and the last lands exactly on the target. Moves
  // carry no changed button but the left one as held; the release has none held.
  auto drag = [&](QPointF fromScene, QPointF toScene) {
    QWidget* port = view->viewport();
    const QPoint from = view->mapFromScene(fromScene), to = view->mapFromScene(toScene);
    QMouseEvent press(QEvent::MouseButtonPress, from, port->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(port, &press);
    for (int i = 1; i <= 4; ++i) {
      const QPoint p = from + (to - from) * i / 4;
      QMouseEvent move(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(port, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, port->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        {});
    QApplication::sendEvent(port, &release);
  };
  // A point well away from the corner, so the drag moves the memo and does not resize it.
  const QPointF inside = item->mapToScene(QPointF(20, 10));
  drag(inside, inside + QPointF(40, 0));
  // Started at 400 and moved by 40; the tolerance covers the rounding to pixels.
  EXPECT_NEAR(memo->Left, 440, 2);
  EXPECT_NEAR(memo->Top, 2, 2);
  // The item is looked up again, so the test does not depend on the old one surviving the move.
  item = designer.ItemOf(memo);
  // Two units inside the bottom right corner, close enough to take hold of it for resizing.
  const QPointF corner = item->mapToScene(item->rect().bottomRight() - QPointF(2, 2));
  drag(corner, corner + QPointF(30, 0));
  EXPECT_NEAR(memo->Width, 150, 3);

  // Property panel edits go to the object.
  designer.Properties()->NameEdit()->setText(QStringLiteral("Remark"));
  // Setting text from code does not make a line edit report the end of editing, so the signal is
  // sent by hand. The text box below needs no such step, as it signals each change of its text.
  emit designer.Properties()->NameEdit()->editingFinished();
  designer.Properties()->TextEdit()->setPlainText(QStringLiteral("备注："));
  EXPECT_EQ(memo->Name, QStringLiteral("Remark"));
  EXPECT_EQ(static_cast<TfrxMemoView*>(memo)->Lines, QStringList{QStringLiteral("备注：")});

  // A field dropped onto the memo is appended; onto the band body it makes a new memo.
  const QString field =
      DesignerDialog::FieldExpression(QStringLiteral("frxDBDataset1"), QStringLiteral("摘要"));
  EXPECT_EQ(field, QStringLiteral("[frxDBDataset1.\"摘要\"]"));
  // The drop returns the object that took the field, here the existing memo and not a new one.
  EXPECT_EQ(designer.DropField(field, designer.ItemOf(memo)->mapToScene(QPointF(5, 5))), memo);
  // The field joins the end of the last line and starts no line of its own.
  EXPECT_EQ(static_cast<TfrxMemoView*>(memo)->Lines,
            QStringList{QStringLiteral("备注：[frxDBDataset1.\"摘要\"]")});
  BandStrip* strip = designer.StripOf(master);
  // The strip shows a caption above the band's body, so the caption height is added to land 3
  // units inside the body. The horizontal position of the drop becomes the new memo's left edge.
  TfrxComponent* dropped =
      designer.DropField(field, strip->mapToScene(QPointF(620, BandStrip::kCaptionHeight + 3)));
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->Owner(), master);
  EXPECT_NEAR(dropped->Left, 620, 1);
  TfrxComponent* line = designer.AddLine(master);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->ClassName(), QStringLiteral("TfrxLineView"));
  designer.Select(memo);
  QCoreApplication::processEvents();
  Screenshot(designer, QStringLiteral("designer.png"));

  // The name is copied first because the pointer must not be used after the deletion.
  const QString lineName = line->Name;
  designer.Select(line);
  designer.DeleteSelected();
  EXPECT_EQ(report.FindObject(lineName), nullptr);

  ASSERT_TRUE(designer.Save());
  // A second report reads the file, so the checks below see what was saved and not the objects
  // still being edited.
  TfrxReport saved;
  ASSERT_TRUE(saved.LoadFromFile(report.FileName));
  auto* remark = dynamic_cast<TfrxMemoView*>(saved.FindObject(QStringLiteral("Remark")));
  ASSERT_NE(remark, nullptr);
  EXPECT_EQ(remark->Lines, QStringList{QStringLiteral("备注：[frxDBDataset1.\"摘要\"]")});
  EXPECT_EQ(remark->Owner()->Name, QStringLiteral("MasterData1"));
  // The edited template prepares: the dropped fields read the bills.
  report.PrepareReport();
  EXPECT_TRUE(
      report_test::PageTexts(report.Prepared()->at(0)).contains(QStringLiteral("备注：办公用品采购")));
}

// The constructor alone fills the empty report; the dialog is never shown here.
TEST_F(ReportWindows, DesignerOnAnEmptyReportStartsAnA4Template) {
  TfrxReport empty;
  plat::db::MemTable table;
  empty.SetDataset(QStringLiteral("frxDBDataset1"), &table);
  DesignerDialog designer(empty);
  EXPECT_EQ(empty.PagesCount(), 1);
  EXPECT_EQ(empty.Pages(0)->ClassName(), QStringLiteral("TfrxReportPage"));
  auto* master = dynamic_cast<TfrxBand*>(empty.FindObject(QStringLiteral("MasterData1")));
  ASSERT_NE(master, nullptr);
  // The new master band is tied to the dataset already registered on the report.
  EXPECT_EQ(master->DataSetName, QStringLiteral("frxDBDataset1"));
  // Without a file name the save asks for one; a cancelled dialog saves nothing.
  plat::ui::ScriptedPrompts::Scope prompts;
  // An empty answer stands for the cancelled file dialog.
  prompts->ExpectSaveFile({});
  EXPECT_FALSE(designer.Save());
  // No answer left over proves the dialog was really asked for, so the false above came from the
  // cancel.
  EXPECT_EQ(prompts->Pending(), 0);
}

}  // namespace
