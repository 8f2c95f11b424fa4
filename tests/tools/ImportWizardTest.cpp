// The import wizard as the operator uses it: its kind, the checks of the file
// and mapping pages, the pre-selected mapping, a run on its worker with the
// result lists and the progress bar, going back and running again, the export
// of the lists and the registration with the main window's commands.
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "ImportFixture.h"
#include "app/AppPaths.h"
#include "platform/os/Shell.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ScriptedPrompts.h"
#include "shell/FormRegistry.h"
#include "tools/ImportRegistration.h"
#include "tools/TFrm_AA_InputData1.h"

namespace importtest {
namespace {

using tools::TFrm_AA_InputData1;

class ImportOpenRecorder : public plat::os::Shell {
 public:
  void ShellOpen(const QString& target) override { opened << target; }
  QStringList opened;
};

class ImportWizardTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    m_prompts = std::make_unique<plat::ui::ScriptedPrompts::Scope>();
    (*m_prompts)->OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
    plat::os::Shell::SetInstance(&m_shell);
  }
  void TearDown() override {
    EXPECT_EQ((*m_prompts)->Pending(), 0);
    m_prompts.reset();
    plat::os::Shell::SetInstance(nullptr);
    shell::FormRegistry::Clear();
    ImportTest::TearDown();
  }
  plat::ui::ScriptedPrompts& Prompts() { return **m_prompts; }

  static void WaitForWorker(TFrm_AA_InputData1& wizard) {
    QDeadlineTimer deadline(60000);
    while (wizard.ActiveWorkers() > 0 && !deadline.hasExpired())
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(wizard.ActiveWorkers(), 0);
    QApplication::processEvents();
  }
  // Opens the workbook at `path` and goes on to the mapping page.
  static void ToMappingPage(TFrm_AA_InputData1& wizard, const QString& path) {
    wizard.show();
    wizard.OpenWorkbook(path);
    WaitForWorker(wizard);
    wizard.BitBtn2->click();
    WaitForWorker(wizard);
    ASSERT_EQ(wizard.PageControl1->currentIndex(), 1);
  }
  static QStringList Lines(const QTreeWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->topLevelItemCount(); ++i) lines << list->topLevelItem(i)->text(0);
    return lines;
  }
  static QComboBox* ValueBox(TFrm_AA_InputData1& wizard, int row) {
    return qobject_cast<QComboBox*>(wizard.ValueListEditor1->cellWidget(row, 1));
  }
  // Pictures of the wizard's pages for a look by eye, when IMPORT_SHOTS names a folder.
  static void Shoot(TFrm_AA_InputData1& wizard, const char* name) {
    const QString folder = qEnvironmentVariable("IMPORT_SHOTS");
    if (folder.isEmpty()) return;
    QApplication::processEvents();
    wizard.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
  }

  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
  ImportOpenRecorder m_shell;
};

TEST_F(ImportWizardTest, OffersOnlyTheOpenersKindAndChecksTheFilePage) {
  TFrm_AA_InputData1 wizard;
  wizard.ImportKind = tools::kImportIncomeBills;
  wizard.show();
  QApplication::processEvents();
  EXPECT_EQ(wizard.windowTitle(), QStringLiteral("导入收入单资料"));
  ASSERT_EQ(wizard.Box_InputFlag->count(), 1);
  EXPECT_EQ(wizard.Box_InputFlag->currentText(), QStringLiteral("收入单资料"));
  EXPECT_EQ(wizard.PageControl1->currentIndex(), 0);
  EXPECT_FALSE(wizard.BitBtn1->isEnabled());
  Shoot(wizard, "1_file_page");

  Prompts().ExpectInfo(QStringLiteral("请选择您要导入的文件！"));
  wizard.BitBtn2->click();
  Prompts().ExpectInfo(QStringLiteral("您要导入的文件不存在，请重新选择！"));
  wizard.OpenWorkbook(Path(QStringLiteral("missing.xlsx")));
  WriteXlsx(Path(QStringLiteral("note.xls")), {{"x"}});  // an .xlsx under an .xls name reads all the same
  QFile text(Path(QStringLiteral("text.xlsx")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("单位编号,单位名称\n");
  text.close();
  Prompts().ExpectInfo(QStringLiteral(
      "您要导入的文件错误，请重新选择！详细信息：文件【text.xlsx】不是Excel工作簿（.xls或.xlsx）！"));
  wizard.OpenWorkbook(text.fileName());
  WaitForWorker(wizard);
  EXPECT_EQ(wizard.Box_Sheet->count(), 0);
  // An encrypted workbook: an OLE2 container holding an EncryptedPackage stream.
  QFile locked(Path(QStringLiteral("locked.xlsx")));
  ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
  locked.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0') +
               QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32) + QByteArray(512, '\0'));
  locked.close();
  Prompts().ExpectInfo(QStringLiteral(
      "您要导入的文件错误，请重新选择！详细信息：工作簿已加密，请先在Excel中取消密码后再导入！"));
  wizard.OpenWorkbook(locked.fileName());
  WaitForWorker(wizard);
  Prompts().ExpectInfo(QStringLiteral("请选择您要导入的工作表！"));
  wizard.BitBtn2->click();
  Prompts().ExpectOpenFiles({});  // the operator cancels the dialog: nothing changes
  wizard.SpeedButton1->click();
  EXPECT_EQ(wizard.Edit1->text(), locked.fileName());
  Prompts().ExpectInfo(QStringLiteral("导入模板不存在！"));
  wizard.Label5Click();
  QDir().mkpath(Path(QStringLiteral("Template")));
  QFile::copy(Path(QStringLiteral("note.xls")), Path(QStringLiteral("Template/收入单资料导入模板.xls")));
  wizard.Label5Click();
  EXPECT_EQ(m_shell.opened, QStringList{Path(QStringLiteral("Template/收入单资料导入模板.xls"))});
}

TEST_F(ImportWizardTest, MapsRunsShowsTheOutcomesAndRunsAgainAfterGoingBack) {
  Exec({QStringLiteral("insert into aa_company(companyid,name,tablecode) values(40,'旧单位','K-03')")});
  const QString path = Path(QStringLiteral("companies.xlsx"));
  WriteXlsx(path,
            {{"编号【单位编号】", "单位名称", "说明(备注)"},
             {"K-01", "北京公司", "大客户"},
             {"K-03", "重复", ""},
             {"K-04", "上海公司", ""}},
            QStringLiteral("往来单位"));
  TFrm_AA_InputData1 wizard;
  wizard.ImportKind = tools::kImportCompanies;
  wizard.show();
  Prompts().ExpectOpenFiles({path});
  wizard.SpeedButton1->click();
  WaitForWorker(wizard);
  EXPECT_EQ(wizard.Box_Sheet->currentText(), QStringLiteral("往来单位"));
  wizard.BitBtn2->click();
  WaitForWorker(wizard);
  ASSERT_EQ(wizard.PageControl1->currentIndex(), 1);
  ASSERT_EQ(wizard.ValueListEditor1->rowCount(), 4);
  EXPECT_EQ(ValueBox(wizard, 0)->currentText(), QStringLiteral("编号【单位编号】"));
  EXPECT_EQ(ValueBox(wizard, 1)->currentText(), QStringLiteral("单位名称"));
  EXPECT_EQ(ValueBox(wizard, 2)->currentText(), QString());
  EXPECT_EQ(ValueBox(wizard, 3)->currentText(), QStringLiteral("说明(备注)"));
  EXPECT_EQ(ValueBox(wizard, 2)->count(), 4);  // the empty entry and the three columns
  Shoot(wizard, "2_mapping_page");

  // Delete un-maps a line; a required line left empty blocks the start.
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(ValueBox(wizard, 1), &del);
  EXPECT_EQ(ValueBox(wizard, 1)->currentText(), QString());
  Prompts().ExpectInfo(QStringLiteral("带*号的为必选字段，请重新选择！"));
  wizard.BitBtn2->click();
  EXPECT_EQ(wizard.PageControl1->currentIndex(), 1);
  ValueBox(wizard, 1)->setCurrentText(QStringLiteral("单位名称"));

  wizard.BitBtn2->click();
  EXPECT_EQ(wizard.PageControl1->currentIndex(), 2);
  EXPECT_FALSE(wizard.BitBtn2->isEnabled());
  WaitForWorker(wizard);
  EXPECT_EQ(Lines(wizard.ListView3), (QStringList{"导入成功！行(2)", "导入成功！行(4)"}));
  EXPECT_EQ(Lines(wizard.ListView2), QStringList{"导入失败！行(3)单位编号重复！"});
  // The lists are named for what a run of counterparties lists.
  EXPECT_EQ(wizard.Label9->text(), QStringLiteral("以下成功导入的往来单位："));
  EXPECT_EQ(wizard.Label10->text(), QStringLiteral("以下未导入的往来单位（导入失败或按您的选择未导入）："));
  EXPECT_FALSE(wizard.ProgressBar1->isVisible());
  EXPECT_TRUE(wizard.BitBtn1->isEnabled());
  EXPECT_EQ(Value(QStringLiteral("select remark from aa_company where tablecode='K-01'")),
            QStringLiteral("大客户"));
  Shoot(wizard, "3_results_page");

  wizard.N2Click();
  QFile errors(Path(QStringLiteral("InErrorInfo.txt")));
  ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(errors.readAll()), QStringLiteral("导入失败！行(3)单位编号重复！\r\n"));
  EXPECT_EQ(m_shell.opened, QStringList{errors.fileName()});

  // Back to the mapping as it was left, and a second run from empty lists.
  wizard.BitBtn1->click();
  EXPECT_EQ(wizard.PageControl1->currentIndex(), 1);
  EXPECT_EQ(ValueBox(wizard, 3)->currentText(), QStringLiteral("说明(备注)"));
  wizard.BitBtn2->click();
  WaitForWorker(wizard);
  EXPECT_TRUE(Lines(wizard.ListView3).isEmpty());
  EXPECT_EQ(Lines(wizard.ListView2).size(), 3);
  // An empty list exports nothing and opens nothing.
  wizard.N1Click();
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("InSuccessInfo.txt"))));
  EXPECT_EQ(m_shell.opened.size(), 1);
}

// A run leaves the wizard usable: 停止导入 (here Esc) stops it before the
// next row, the rows done stay, and the page says where it stopped; a run to
// the end says how many blank rows it skipped.
TEST_F(ImportWizardTest, ARunCanBeStoppedAndThePageSaysHowItEnded) {
  const QString path = Path(QStringLiteral("companies.xlsx"));
  WriteXlsx(path, {{"单位编号", "单位名称"}, {"K-01", "甲"}, {"", ""}, {"K-02", "乙"}, {"K-03", "丙"}});
  TFrm_AA_InputData1 wizard;
  wizard.ImportKind = tools::kImportCompanies;
  ToMappingPage(wizard, path);

  wizard.BitBtn2->click();
  EXPECT_TRUE(wizard.ImportRunning());
  EXPECT_TRUE(wizard.BitBtn3->isVisible());
  EXPECT_FALSE(wizard.BitBtn1->isEnabled());
  wizard.reject();  // Esc asks the run to stop; the wizard stays until it has
  WaitForWorker(wizard);
  EXPECT_TRUE(wizard.isVisible());
  EXPECT_FALSE(wizard.ImportRunning());
  EXPECT_FALSE(wizard.BitBtn3->isVisible());
  EXPECT_EQ(wizard.Label11->text(),
            QStringLiteral("导入已停止：行(2)及以后的行未导入；成功0条，失败0条，跳过空行0行！"));
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_company")), QStringLiteral("0"));

  wizard.BitBtn1->click();
  wizard.BitBtn2->click();
  WaitForWorker(wizard);
  EXPECT_EQ(Lines(wizard.ListView3), (QStringList{"导入成功！行(2)", "导入成功！行(4)", "导入成功！行(5)"}));
  EXPECT_EQ(wizard.Label11->text(), QStringLiteral("导入完成：成功3条，失败0条，跳过空行1行！"));
  Shoot(wizard, "4_results_with_summary");
}

// A failure that ends the run before its rows (the book cannot be read for
// the bills it already holds) says so on the page, and its cause is logged.
TEST_F(ImportWizardTest, ARunEndedByAFailureKeepsItsCauseInTheErrorLog) {
  const QString path = Path(QStringLiteral("income.xlsx"));
  WriteXlsx(path, {{"单据编号", "收入金额", "收入类别", "收入账户"}, {"SR-A1", "#n:10", "服务收入", "现金"}});
  TFrm_AA_InputData1 wizard;
  wizard.ImportKind = tools::kImportIncomeBills;
  ToMappingPage(wizard, path);
  Exec({QStringLiteral("alter table ss_sale rename to ss_sale_gone")});
  wizard.BitBtn2->click();
  WaitForWorker(wizard);
  EXPECT_EQ(wizard.Label11->text(), QStringLiteral("导入中断，已导入的数据保留在系统中！"));
  // The import's line says what stopped it; the engine's own is beside it.
  const QStringList logged = LogEntries(QStringLiteral("C_10000"));
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].contains(QStringLiteral("bill codes could not be read"))) << logged[0].toStdString();
  const QStringList engine = LogEntries(QStringLiteral("A_10000"));
  ASSERT_EQ(engine.size(), 1);
  EXPECT_TRUE(engine[0].contains(QStringLiteral("ss_sale"))) << engine[0].toStdString();
}

// The workbook and its sheet are read on a worker: the window stays
// responsive, and a workbook beyond the bounds is refused with
// the reason and imports nothing.
TEST_F(ImportWizardTest, ReadsTheWorkbookOnAWorkerAndRefusesOneBeyondTheBounds) {
  const QString path = Path(QStringLiteral("corner.xlsx"));
  WriteXlsx(path, {{"单位编号", "单位名称"}, {"K-01", "甲"}});
  TFrm_AA_InputData1 wizard;
  wizard.ImportKind = tools::kImportCompanies;
  wizard.show();
  wizard.OpenWorkbook(path);
  EXPECT_EQ(wizard.Box_Sheet->count(), 0);  // not filled before the worker is done
  WaitForWorker(wizard);
  EXPECT_EQ(wizard.Box_Sheet->currentText(), QStringLiteral("Sheet1"));

  const QString bad = Path(QStringLiteral("bad.xlsx"));
  QFile file(bad);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("PK\x03\x04", 4) + QByteArray(300, 'z'));
  file.close();
  Prompts().ExpectInfo(
      QStringLiteral("您要导入的文件错误，请重新选择！详细信息：工作簿已损坏或不是Excel工作簿，无法读取！"));
  wizard.OpenWorkbook(bad);
  WaitForWorker(wizard);
  EXPECT_EQ(wizard.Box_Sheet->count(), 0);
  EXPECT_EQ(wizard.Workbook(), nullptr);
  Prompts().ExpectInfo(QStringLiteral("请选择您要导入的工作表！"));
  wizard.BitBtn2->click();
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_company")), QStringLiteral("0"));
}

// The workbook and its sheet are read with 停止导入 at hand, as the rows are
// imported: Esc or the button stops the read, nothing is said, and the file
// page is as it was before; the next read goes to the end.
TEST_F(ImportWizardTest, TheReadsOfTheWorkbookAndOfItsSheetCanBeStopped) {
  const QString path = Path(QStringLiteral("long.xlsx"));
  SheetRows rows{{"单位编号", "单位名称"}};
  for (int i = 0; i < 60000; ++i)
    rows << QStringList{QStringLiteral("K-%1").arg(i), QStringLiteral("单位%1").arg(i)};
  WriteXlsx(path, rows);
  TFrm_AA_InputData1 wizard;
  wizard.ImportKind = tools::kImportCompanies;
  wizard.show();

  wizard.OpenWorkbook(path);
  EXPECT_TRUE(wizard.Reading());
  EXPECT_TRUE(wizard.BitBtn3->isVisible());
  EXPECT_TRUE(wizard.ProgressBar1->isVisible());
  EXPECT_EQ(wizard.LB_Reading->text(), QStringLiteral("正在读取工作簿，请稍候......"));
  EXPECT_FALSE(wizard.SpeedButton1->isEnabled());
  Shoot(wizard, "0_reading");
  wizard.reject();
  WaitForWorker(wizard);
  EXPECT_TRUE(wizard.isVisible());
  EXPECT_FALSE(wizard.Reading());
  EXPECT_FALSE(wizard.BitBtn3->isVisible());
  EXPECT_FALSE(wizard.ProgressBar1->isVisible());
  EXPECT_FALSE(wizard.LB_Reading->isVisible());
  EXPECT_EQ(wizard.Workbook(), nullptr);
  EXPECT_EQ(wizard.Box_Sheet->count(), 0);
  EXPECT_EQ(wizard.Edit1->text(), QString());

  wizard.OpenWorkbook(path);
  WaitForWorker(wizard);
  ASSERT_EQ(wizard.Box_Sheet->currentText(), QStringLiteral("Sheet1"));
  wizard.BitBtn2->click();
  EXPECT_TRUE(wizard.Reading());
  EXPECT_EQ(wizard.LB_Reading->text(), QStringLiteral("正在读取工作表，请稍候......"));
  wizard.BitBtn3->click();
  WaitForWorker(wizard);
  EXPECT_EQ(wizard.PageControl1->currentIndex(), 0);
  EXPECT_TRUE(wizard.SpeedButton1->isEnabled());
  EXPECT_TRUE(wizard.BitBtn2->isEnabled());
  EXPECT_EQ(wizard.Box_Sheet->currentText(), QStringLiteral("Sheet1"));

  wizard.BitBtn2->click();
  WaitForWorker(wizard);
  EXPECT_EQ(wizard.PageControl1->currentIndex(), 1);
  EXPECT_EQ(wizard.Workbook()->RecordCount(), 60000);
}

// A new installation ships one template a kind, written with the captions
// the field map expects: an unchanged one maps every field, imports nothing
// and says so; the same columns with three rows import them.
TEST_F(ImportWizardTest, ShippedTemplatesMapThemselvesAndImportTheRowsFilledIn) {
  tools::RegisterImportWizard();
  const QString installDir = qEnvironmentVariable("APP_FACTORY_DIR", QStringLiteral(APP_FACTORY_DIR_DEFAULT));
  QTemporaryDir fresh;
  ASSERT_TRUE(app::SeedIfEmpty(installDir, fresh.path()));
  for (int kind : {tools::kImportCompanies, tools::kImportProducts, tools::kImportIncomeBills,
                   tools::kImportExpenseBills}) {
    const QString file = fresh.path() + tools::ImportTemplateFile(kind);
    SCOPED_TRACE(file.toStdString());
    ASSERT_TRUE(QFileInfo::exists(file));
    auto sheet = plat::sheet::SheetSource::Open(file);
    sheet->SelectSheet(sheet->SheetNames().value(0));
    EXPECT_EQ(sheet->RecordCount(), 0);
    const tools::ImportMap map = tools::BuildImportMap(kind, sheet->ColumnNames());
    for (const tools::ImportMapLine& line : map) EXPECT_FALSE(line.value.isEmpty()) << line.key.toStdString();
  }

  const QString unchanged = fresh.path() + tools::ImportTemplateFile(tools::kImportCompanies);
  TFrm_AA_InputData1 wizard;
  wizard.ImportKind = tools::kImportCompanies;
  wizard.show();
  wizard.OpenWorkbook(unchanged);
  WaitForWorker(wizard);
  wizard.BitBtn2->click();
  WaitForWorker(wizard);
  ASSERT_EQ(wizard.PageControl1->currentIndex(), 1);
  Prompts().ExpectInfo(QStringLiteral("工作表中没有可导入的数据行，请先在表头下方填写数据！"));
  wizard.BitBtn2->click();
  EXPECT_EQ(wizard.PageControl1->currentIndex(), 1);

  const QString filled = Path(QStringLiteral("filled.xls"));
  SheetRows rows{wizard.Workbook()->ColumnNames()};
  rows << QStringList{"K-01", "甲", "", ""} << QStringList{"", "乙", "", "备"}
       << QStringList{"K-03", "丙", "", ""};
  WriteXls(filled, rows, plat::sheet::SheetSource::Open(unchanged)->SheetNames().value(0));
  wizard.BitBtn1->click();
  wizard.OpenWorkbook(filled);
  WaitForWorker(wizard);
  wizard.BitBtn2->click();
  WaitForWorker(wizard);
  wizard.BitBtn2->click();
  WaitForWorker(wizard);
  EXPECT_EQ(Lines(wizard.ListView3), (QStringList{"导入成功！行(2)", "导入成功！行(3)", "导入成功！行(4)"}));
  EXPECT_EQ(Rows(QStringLiteral("select name from aa_company order by companyid")),
            (QStringList{"甲", "乙", "丙"}));
}

TEST_F(ImportWizardTest, TheMainWindowCommandsOpenTheWizardWithTheirKind) {
  tools::RegisterImportWizard();
  ASSERT_TRUE(shell::FormRegistry::Has(QStringLiteral("TFrm_AA_InputData1")));
  QList<int> kinds;
  const plat::ui::ModalDriver previous = plat::ui::SetModalDriver([&](QDialog* dialog) {
    auto* wizard = qobject_cast<TFrm_AA_InputData1*>(dialog);
    kinds << (wizard != nullptr ? wizard->ImportKind : -1);
    return 0;
  });
  for (int kind : {1, 2, 3}) {
    shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_AA_InputData1"))(
        nullptr, {{shell::members::ImportKind, kind}});
  }
  plat::ui::SetModalDriver(previous);
  QApplication::processEvents();
  EXPECT_EQ(kinds, (QList<int>{1, 2, 3}));
}

}  // namespace
}  // namespace importtest

namespace importtest {
namespace {

// The same workbook of bills imported twice: the second run first says how
// many of its bills the book may hold already, by their codes or, without a
// code, by a normal bill alike in date, amount, counterparty, category and
// account. 是 stores them too (held codes renewed, both named on the result
// page); 否 only the others, listing those left out as such; 取消 nothing,
// and so does 停止导入 during the search, without asking.
TEST_F(ImportWizardTest, AWorkbookOfBillsImportedAgainAsksAboutTheRowsTheBookHolds) {
  const QString path = Path(QStringLiteral("income.xlsx"));
  WriteXlsx(path, {{"单据编号", "收入金额", "收入类别", "收入账户"},
                   {"SR-A1", "#n:10", "服务收入", "现金"},
                   {"", "#n:20", "服务收入", "现金"},
                   {"SR-A3", "#n:30", "服务收入", "现金"}});
  TFrm_AA_InputData1 wizard;
  wizard.ImportKind = tools::kImportIncomeBills;
  ToMappingPage(wizard, path);
  auto run = [&wizard] {
    if (wizard.PageControl1->currentIndex() == 2) wizard.BitBtn1->click();  // back to the mapping
    wizard.BitBtn2->click();
    WaitForWorker(wizard);
  };
  auto codes = [this] { return Rows(QStringLiteral("select billcode,t_amt from ss_sale order by saleid")); };

  // First run: nothing held, no question.
  run();
  EXPECT_EQ(codes(), (QStringList{"SR-A1,10", "SR-20240305-0001,20", "SR-A3,30"}));
  // The bill of row 3 is deleted: its row is new again.
  Exec({QStringLiteral("delete from ss_sale where billcode='SR-A3'")});

  const QString options = QStringLiteral(
      "选择【是】仍导入这些单据（单据编号重复的以新生成的单据编号导入）；\r\n选择【否】只导入其余的单据；\r\n"
      "选择【取消】不导入。\r\n是否仍导入这些单据？");
  const QString sameBill = QStringLiteral(
      "工作表中有1笔收入单没有单据编号，系统中已有开单日期、金额、往来单位、类别和账户都相同的单据，"
      "这些单据可能已导入过！\r\n");
  const QString question =
      QStringLiteral(
          "工作表中有1笔收入单的单据编号在系统中已存在或与前面的单据重复，这些单据可能已导入过！\r\n") +
      sameBill + options;
  Prompts().ExpectQuestionCancel(question, plat::ui::Answer::Cancel);
  run();
  EXPECT_EQ(codes().size(), 2);
  EXPECT_EQ(wizard.Label11->text(), QStringLiteral("导入已取消，未导入任何数据！"));

  Prompts().ExpectQuestionCancel(question, plat::ui::Answer::No);
  run();
  EXPECT_EQ(codes().mid(2), QStringList{"SR-A3,30"});
  EXPECT_EQ(Lines(wizard.ListView3), QStringList{"导入成功！第(3)笔收入单！单据编号【SR-A3】"});
  EXPECT_EQ(Lines(wizard.ListView2),
            (QStringList{
                "未导入！第(1)笔收入单！单据编号【SR-A1】已存在，按您的选择未导入！",
                "未导入！第(2)笔收入单！系统中已有相同的单据（开单日期、金额、往来单位、类别和账户都相同），"
                "按您的选择未导入！"}));
  EXPECT_EQ(wizard.Label11->text(),
            QStringLiteral("导入完成：成功1条，失败0条，可能已导入过的单据未导入2条，跳过空行0行！"));
  EXPECT_TRUE(ImportLogLines().isEmpty()) << "a bill left out by choice is no failure";
  // Each list is headed for what it lists, and a line longer than the list is
  // wide is read whole where it stands: wrapped, nothing hidden to the side.
  EXPECT_EQ(wizard.ListView3->headerItem()->text(0), QStringLiteral("已导入"));
  EXPECT_EQ(wizard.ListView2->headerItem()->text(0), QStringLiteral("未导入（导入失败或按您的选择未导入）"));
  wizard.resize(900, 500);
  QApplication::processEvents();
  QTreeWidget* left = wizard.ListView2;
  const QTreeWidgetItem* longest = left->topLevelItem(1);
  ASSERT_GT(left->fontMetrics().horizontalAdvance(longest->text(0)), left->viewport()->width());
  EXPECT_LE(left->columnWidth(0), left->viewport()->width());
  EXPECT_EQ(left->horizontalScrollBar()->maximum(), 0);
  QApplication::processEvents();  // the lines wrapped anew for the new width
  EXPECT_GE(left->visualItemRect(longest).height(), 2 * left->fontMetrics().height()) << "wrapped";

  Prompts().ExpectQuestionCancel(
      QStringLiteral(
          "工作表中有2笔收入单的单据编号在系统中已存在或与前面的单据重复，这些单据可能已导入过！\r\n") +
          sameBill + options,
      plat::ui::Answer::Yes);
  run();
  EXPECT_EQ(codes().mid(3),
            (QStringList{"SR-20240305-0002,10", "SR-20240305-0003,20", "SR-20240305-0004,30"}));
  EXPECT_EQ(
      Lines(wizard.ListView3),
      (QStringList{"导入成功！第(1)笔收入单！单据编号【SR-A1】已存在，以新编号【SR-20240305-0002】导入！",
                   "导入成功！第(2)笔收入单！单据编号【SR-20240305-0003】",
                   "导入成功！第(3)笔收入单！单据编号【SR-A3】已存在，以新编号【SR-20240305-0004】导入！"}));
  EXPECT_TRUE(Lines(wizard.ListView2).isEmpty());
  Shoot(wizard, "5_results_codes_renewed");

  // 停止导入 pressed while the book is searched: nothing is asked, nothing imported.
  wizard.BitBtn1->click();
  wizard.BitBtn2->click();
  wizard.BitBtn3->click();
  WaitForWorker(wizard);
  EXPECT_EQ(codes().size(), 6);
  EXPECT_EQ(wizard.Label11->text(), QStringLiteral("导入已停止，未导入任何数据！"));
  EXPECT_TRUE(Lines(wizard.ListView3).isEmpty());
  EXPECT_TRUE(Lines(wizard.ListView2).isEmpty());
}

// A sheet whose header stands below a title row maps nothing: the wizard says
// that the first row was taken as the header and what it holds.
TEST_F(ImportWizardTest, ATitleRowAboveTheHeaderIsNamedAsTheHeaderTaken) {
  const QString path = Path(QStringLiteral("title.xlsx"));
  WriteXlsx(path, {{"2024年3月收入明细", "", "制表：张三"},
                   {"收入金额", "收入类别", "收入账户"},
                   {"#n:10", "服务收入", "现金"}});
  TFrm_AA_InputData1 wizard;
  wizard.ImportKind = tools::kImportIncomeBills;
  ToMappingPage(wizard, path);
  Prompts().ExpectInfo(QStringLiteral(
      "工作表的第一行被当作表头，其中是：【2024年3月收入明细】、【制表：张三】，没有带*号的必选字段"
      "（收入金额、收入类别、收入账户）。若表头上方还有标题行，请删除标题行，使表头位于第一行后再导入；"
      "或为带*号的字段选择对应的列！"));
  wizard.BitBtn2->click();
  EXPECT_EQ(wizard.PageControl1->currentIndex(), 1);
  EXPECT_EQ(Value(QStringLiteral("select count(*) from ss_sale")), QStringLiteral("0"));
}

}  // namespace
}  // namespace importtest
