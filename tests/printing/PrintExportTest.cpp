// Export of printed bills: the dialog's choices, the file names, the order of
// a per-bill run, one file for a batch, and the bills whose file could not
// be written listed at the end.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "PrintFixture.h"
#include "core/Globals.h"
#include "platform/dataset/MemTable.h"
#include "printing/PictureExport.h"
#include "printing/TFrm_Clt_FrxExport1.h"
#include "settings/SettingsValues.h"

namespace printtest {
namespace {

using printing::ExportRequest;

class ExportTest : public PrintTest {
 protected:
  // Runs an export to its end.
  void Run(const ExportRequest& request) {
    // The export reports its end through a callback, so the flag is set while WaitFor turns the
    // event loop.
    bool done = false;
    printing::StartExportPictures(nullptr, request, [&done] { done = true; });
    ASSERT_TRUE(WaitFor([&done] { return done; }));
  }
  QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
  // The kind must be set before the dialog is shown, because the styles are loaded for it. The spy
  // is also connected before show, so that an early Loaded signal is not missed. The caller owns
  // the dialog.
  std::unique_ptr<printing::TFrm_Clt_FrxExport1> OpenDialog(int kind) {
    auto dialog = std::make_unique<printing::TFrm_Clt_FrxExport1>();
    dialog->StyleKind = kind;
    QSignalSpy loaded(dialog.get(), &printing::TFrm_Clt_FrxExport1::Loaded);
    dialog->show();
    EXPECT_TRUE(WaitFor([&loaded] { return loaded.count() > 0; }));
    return dialog;
  }
};

TEST_F(ExportTest, NameComponentsFromBillDataStayInsideTheFolder) {
  // Separators and characters such as the colon become underscores, and so does a dot in first
  // place. In "../x" the first dot and the slash are replaced while the second dot stays, giving
  // "_._x".
  const char* cases[][2] = {{"SR-01", "SR-01"},           {"../x", "_._x"},
                            {"a\\b/c", "a_b_c"},          {".hidden", "_hidden"},
                            {"办公:用品?", "办公_用品_"}, {"销售收入", "销售收入"}};
  for (const auto& c : cases)
    EXPECT_EQ(printing::SafeNameComponent(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
  // The NUL case stands outside the table because a C string would end at it.
  EXPECT_EQ(printing::SafeNameComponent(QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
            QStringLiteral("a_b"));
  // Without bill data the name is built from the page number, the given row number and the time as
  // yyyyMMddHHmmss.
  EXPECT_EQ(printing::ExportBaseName(3, 1, nullptr, QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7))),
            QStringLiteral("3_1_20240305090807"));
}

TEST_F(ExportTest, PerBillRunGoesFromTheLastSelectedRowAndNamesFilesByPageRowAndBill) {
  AddBill(1, 0, QStringLiteral("SR-01"), 10);
  AddBill(2, 0, QStringLiteral("../x"), 20, QStringLiteral("办公/用品"));
  AddBill(3, 0, QStringLiteral("SR-03"), 30);
  // A null actdate turns up in the file name as 1899-12-30, day zero of Delphi dates.
  ExecData({QStringLiteral("update ss_sale set actdate=null where saleid=3")});
  ExportRequest request;
  request.styleId = 1;
  request.fileType = 1;  // PDF
  request.folder = AppPath(QStringLiteral("导出打印图片/新/"));
  request.pageNo = 2;
  // Each pair is a zero-based row index and a sale id. The file name carries the index plus one,
  // so row 4 on page 2 gives the prefix 2_5.
  request.rows = {{1, 1}, {4, 2}, {8, 3}};
  Run(request);
  // Files are listed by name, so this says nothing about the order of writing; the log below does.
  EXPECT_EQ(Files(request.folder), (QStringList{QStringLiteral("2_2_收入单_SR-01_2024-03-05_销售收入.pdf"),
                                                QStringLiteral("2_5_收入单__._x_2024-03-05_办公_用品.pdf"),
                                                QStringLiteral("2_9_收入单_SR-03_1899-12-30_销售收入.pdf")}));
  // Rows come by logid, so 3, 2, 1 proves that the run went backwards. The log keeps the code
  // "../x" as typed; only the file name is cleaned.
  EXPECT_EQ(PrintLogs(), (QStringList{QStringLiteral("3|SR-03|【导出打印图片】单据【收入单样式1】"),
                                      QStringLiteral("2|../x|【导出打印图片】单据【收入单样式1】"),
                                      QStringLiteral("1|SR-01|【导出打印图片】单据【收入单样式1】")}));
  for (int id : {1, 2, 3}) EXPECT_EQ(PrintCount(id), 1);
  const QString text = PdfText(request.folder + QStringLiteral("2_9_收入单_SR-03_1899-12-30_销售收入.pdf"));
  if (!text.isEmpty()) {
    EXPECT_TRUE(text.contains(QStringLiteral("SR-03")));
  }
}

TEST_F(ExportTest, BatchRunWritesOnePictureOfAllBills) {
  settings::PrintFixed = true;
  for (int id = 1; id <= 3; ++id) AddBill(id, 1, QStringLiteral("ZC-0%1").arg(id), id * 100);
  ExportRequest request;
  request.styleId = 2;
  request.fileType = 2;  // PNG
  request.folder = AppPath(QStringLiteral("out/"));
  request.batch = true;
  request.rows = {{0, 1}, {1, 2}, {2, 3}};
  Run(request);
  // A batch has no single bill to be named after, so the file gets the page, row and time form.
  ASSERT_EQ(Files(request.folder), QStringList{QStringLiteral("1_1_20240305090000.png")});
  const QImage picture(request.folder + QStringLiteral("1_1_20240305090000.png"));
  ASSERT_FALSE(picture.isNull());
  // An A4 page is about 1.41 times as high as wide. Three stacked give about 4.24 and two only
  // 2.83, so a factor of 3 tells a full picture from one with a page missing.
  EXPECT_GT(picture.height(), 3 * picture.width());  // three A4 pages stacked
  EXPECT_EQ(PrintLogs().size(), 3);
  // A batch also starts from the last row, so bill 3 is logged first.
  EXPECT_TRUE(PrintLogs().first().startsWith(QStringLiteral("3|ZC-03|【导出打印图片】")));

  // Nothing ticked: no file, although the report still holds the last run.
  request.rows.clear();
  request.folder = AppPath(QStringLiteral("none/"));
  Run(request);
  EXPECT_TRUE(Files(request.folder).isEmpty());
  // The count is unchanged, so the empty run printed no bill either.
  EXPECT_EQ(PrintLogs().size(), 3);
}

TEST_F(ExportTest, BillsWhoseFileCannotBeWrittenAreListedAtTheEnd) {
  AddBill(1, 0, QStringLiteral("SR-01"), 10);
  AddBill(2, 0, QStringLiteral("SR-02"), 20);
  // A plain file takes the place of the target folder, so nothing can be created below it,
  // whatever rights the test runs with.
  QFile blocker(AppPath(QStringLiteral("notafolder")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The error prompt is not scripted here, so the fixture's handler, which would fail the test, is
  // replaced by one that does nothing; the message is read from the prompt log instead.
  Prompts().OnFailure([](const QString&) {});
  ExportRequest request;
  request.styleId = 1;
  request.fileType = 0;
  request.folder = AppPath(QStringLiteral("notafolder/"));
  request.rows = {{0, 1}, {1, 2}};
  Run(request);
  const auto log = Prompts().Log();
  // Both failures share one message, with one CRLF-separated line per bill in the order of the
  // run, last row first.
  ASSERT_EQ(log.size(), 1);
  const QStringList lines = log.first().text.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("操作失败：")) &&
              lines[0].contains(QStringLiteral("1_2_收入单_SR-02")));
  EXPECT_TRUE(lines[1].contains(QStringLiteral("1_1_收入单_SR-01")) &&
              lines[1].endsWith(QStringLiteral("！")));
  // The prints themselves are counted, as printed bills.
  EXPECT_EQ(PrintCount(1), 1);
}

TEST_F(ExportTest, DialogOffersTheKindsStylesAndStoresTheChoiceOnlyOnConfirm) {
  ExecData({QStringLiteral(
      "insert into pr_printcfg(printcfgid,stylename,DefaultName,PrintFile,curno,flag,defaultstyle) "
      "values(3,'支出单样式0','支出单','ss_sale_f2.fr3',2,1,0)")});
  auto dialog = OpenDialog(1);
  // Only the two styles with flag 1 are offered; the income style has flag 0.
  ASSERT_EQ(dialog->BoxPrintStyle->count(), 2);
  EXPECT_EQ(dialog->BoxPrintStyle->itemText(0), QStringLiteral("支出单样式0"));  // defaultstyle 0 sorts first
  EXPECT_EQ(dialog->BoxExportStyle->currentText(), QStringLiteral("JPG"));
  EXPECT_EQ(dialog->Edit_OldPath->text(), core::AppBaseDir.Get() + QStringLiteral("/导出打印图片/"));
  EXPECT_EQ(printing::ExportPicturesOk, 0);
  // Index 1 is the factory expense style, moved down by the new one. Its printcfgid 2 is what gets
  // stored, not the index, while for the file type the index 7 itself is stored.
  dialog->BoxPrintStyle->setCurrentIndex(1);
  dialog->BoxExportStyle->setCurrentIndex(7);
  dialog->BitBtn2Click();
  EXPECT_EQ(printing::ExportPicturesOk, 1);
  EXPECT_EQ(printing::ExportPicturesPrintCfgId, 2);
  EXPECT_EQ(printing::ExportPicturesStyle, 7);

  // Cancelled: nothing stored, the earlier values stay.
  auto cancelled = OpenDialog(0);
  cancelled->BoxExportStyle->setCurrentIndex(3);
  cancelled->BitBtn3->click();
  // The flag was 1 after the confirmed dialog and must be back at 0, or a caller would export
  // after a cancel.
  EXPECT_EQ(printing::ExportPicturesOk, 0);
  EXPECT_EQ(printing::ExportPicturesStyle, 7);

  // No style of the kind: 确定 closes without an export.
  ExecData({QStringLiteral("delete from pr_printcfg where flag=0")});
  auto empty = OpenDialog(0);
  EXPECT_EQ(empty->BoxPrintStyle->count(), 0);
  empty->BitBtn2Click();
  EXPECT_EQ(printing::ExportPicturesOk, 0);
}

TEST_F(ExportTest, FolderPickerTakesAPathUpTo500Characters) {
  auto dialog = OpenDialog(0);
  const QString start = dialog->Edit_OldPath->text();
  // The slash and 499 letters make exactly 500 characters, the longest path accepted; one more
  // letter is refused.
  const QString long500 = QStringLiteral("/") + QString(499, QLatin1Char('a'));
  // Prompts are answered in the order they are scripted: the first click gets the empty path, the
  // second the one of 501 characters. Each must show its message and leave the old path in place.
  Prompts().ExpectPickFolder(QString()).ExpectInfo(QStringLiteral("导出路径不能为空，请重新选择！"));
  Prompts()
      .ExpectPickFolder(long500 + QStringLiteral("b"))
      .ExpectInfo(QStringLiteral("导出路径太长，请重新选择！"));
  dialog->Edit_OldPathRightButtonClick();
  dialog->Edit_OldPathRightButtonClick();
  EXPECT_EQ(dialog->Edit_OldPath->text(), start);
  Prompts().ExpectPickFolder(long500);
  dialog->Edit_OldPathRightButtonClick();
  // The limit applies to the picked path; the slash added afterwards makes the stored text 501
  // characters long.
  EXPECT_EQ(dialog->Edit_OldPath->text(), long500 + QStringLiteral("/"));
}

}  // namespace
}  // namespace printtest
