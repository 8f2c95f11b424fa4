// The counterparty directory open beside the import wizard, as a cashier
// keeps it while importing: the real wizard and the real directory over a
// real data file, opened through the main window's commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>

#include "ShellFixture.h"
#include "basedata/TFrm_AA_CompanyList.h"
#include "platform/export/Biff8Workbook.h"
#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/RunModal.h"
#include "shell/FormRegistry.h"
#include "shell/TFrm_Main.h"
#include "support/QtPrinters.h"
#include "tools/ImportRegistration.h"
#include "tools/TFrm_AA_InputData1.h"

namespace {

using basedata::TFrm_AA_CompanyList;
using tools::TFrm_AA_InputData1;

class ImportBesideListTest : public shelltest::ShellTest {
 protected:
  void TearDown() override {
    plat::ui::SetModalDriver({});
    ShellTest::TearDown();
  }
  // A workbook of counterparties: the header and one row a counterparty.
  QString WriteWorkbook(const QList<QStringList>& rows) {
    plat::exporter::Biff8Workbook book;
    const int sheet = book.AddSheet(QStringLiteral("Sheet1"));
    const int style = book.AddStyle({});
    for (int r = 0; r < rows.size(); ++r) {
      for (int c = 0; c < rows[r].size(); ++c) book.WriteText(sheet, r, c, rows[r][c], style);
    }
    const QString path = AppPath(QStringLiteral("companies.xls"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(book.FileBytes());
    return path;
  }
  static bool Settle(plat::ui::WorkerHost& host) {
    QDeadlineTimer deadline(30000);
    while (host.ActiveWorkers() > 0 && !deadline.hasExpired())
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    return host.ActiveWorkers() == 0;
  }
  static QStringList Names(TFrm_AA_CompanyList& list) {
    QStringList names;
    plat::db::MemTable& rows = list.FDM_Master1;
    for (int r = 0; rows.Active() && r < rows.RecordCount(); ++r)
      names << rows.Value(r, rows.FieldIndex("name")).toString();
    return names;
  }
  // The directory opened by its ribbon command, its first load done.
  TFrm_AA_CompanyList* OpenDirectory(shell::TFrm_Main& main) {
    tools::RegisterImportWizard();
    shell::FormRegistry::RegisterTabWindow(QStringLiteral("TFrm_AA_CompanyList"),
                                           [](QWidget* owner) { return new TFrm_AA_CompanyList(owner); });
    main.B_B_CustomerListClick();
    auto* list = qobject_cast<TFrm_AA_CompanyList*>(main.MdiHost1->ActiveChild()->Form());
    EXPECT_NE(list, nullptr);
    if (list != nullptr) {
      EXPECT_TRUE(Settle(*list));
    }
    return list;
  }
  // The wizard the ribbon command `open` shows runs the workbook at `path`
  // with the map it proposes; `whileOpen` looks at the directory once the
  // run has ended, the wizard still showing its results.
  void RunWizard(const std::function<void()>& open, const QString& path, TFrm_AA_CompanyList& list,
                 const std::function<void()>& whileOpen) {
    bool ran = false;
    plat::ui::SetModalDriver([&](QDialog* dialog) {
      auto* wizard = qobject_cast<TFrm_AA_InputData1*>(dialog);
      if (wizard == nullptr) return 0;
      ran = true;
      wizard->show();
      wizard->OpenWorkbook(path);
      EXPECT_TRUE(Settle(*wizard));
      wizard->BitBtn2->click();  // to the mapping
      EXPECT_TRUE(Settle(*wizard));
      wizard->BitBtn2->click();  // the run
      EXPECT_TRUE(Settle(*wizard));
      EXPECT_EQ(wizard->PageControl1->currentIndex(), 2);
      EXPECT_TRUE(Settle(list));
      whileOpen();
      return 0;
    });
    open();
    EXPECT_TRUE(ran);
  }
  static QStringList TreeNames(TFrm_AA_CompanyList& list) {
    QStringList names;
    for (QTreeWidgetItemIterator it(list.TreeView1); *it != nullptr; ++it) names << (*it)->text(0);
    return names;
  }
};

// Once a run ends, while the wizard still shows its results, the directory
// beside it lists the imported counterparties and its tree the category
// written meanwhile (by the category window) that the sheet names.
TEST_F(ImportBesideListTest, TheOpenDirectoryShowsWhatARunStoredWhileTheWizardStaysOpen) {
  RegisterStubForms();
  auto main = StartMainWindow();
  TFrm_AA_CompanyList* list = OpenDirectory(*main);
  ASSERT_NE(list, nullptr);
  const QStringList before = Names(*list);
  ASSERT_FALSE(TreeNames(*list).contains(QStringLiteral("新客户")));

  ExecData(
      {"insert into aa_companytype(companytypeid,name,parentid,tablecode,levelcode) "
       "values(90,'新客户',-1,'90','90')"});
  const QString path = WriteWorkbook({{"单位编号", "单位名称", "类别", "备注"},
                                      {"IMP-01", "导入甲公司", "新客户", ""},
                                      {"IMP-02", "导入乙公司", "", "表中"}});
  RunWizard([&] { main->B_B_CustomerInputClick(); }, path, *list,
            [&] {
              EXPECT_EQ(Names(*list), before + QStringList({"导入甲公司", "导入乙公司"}));
              EXPECT_TRUE(TreeNames(*list).contains(QStringLiteral("新客户")));
            });
  EXPECT_EQ(DataRows("select name,companytypeid from aa_company where tablecode like 'IMP-%' order by 1"),
            (QStringList{"导入乙公司,0", "导入甲公司,90"}));
}

// A bill import names a counterparty the book does not hold yet: the bill
// creates it, and the directory open beside the wizard lists it at once.
TEST_F(ImportBesideListTest, TheOpenDirectoryShowsTheCounterpartyABillImportCreated) {
  RegisterStubForms();
  auto main = StartMainWindow();
  TFrm_AA_CompanyList* list = OpenDirectory(*main);
  ASSERT_NE(list, nullptr);
  const QStringList before = Names(*list);
  const QString path = WriteWorkbook(
      {{"收入金额", "收入类别", "收入账户", "往来单位"}, {"10", "服务收入", "现金", "导入新单位"}});
  RunWizard([&] { main->B_Y_Input_SRClick(); }, path, *list,
            [&] { EXPECT_EQ(Names(*list), before + QStringList({"导入新单位"})); });
  EXPECT_EQ(DataRows("select count(*) from aa_company where name='导入新单位'"), QStringList{"1"});
}

}  // namespace
