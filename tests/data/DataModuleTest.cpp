/*
 * Tests what constructing a TClt_DM1 does to the program folder, the shared values, the pool and
 * the default shell, and what the object offers afterwards. The constructor does the work under
 * test, so files, settings and locks are put in place before the object is declared. Clt_DM1
 * points at the object during its life and is null again afterwards, which is why several tests
 * give it a scope of its own. Install folder and publisher key are process-wide, so tests that
 * change them put them back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DataFixture.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "data/InstallSettings.h"
#include "data/UpdateGlobals.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/AppException.h"
#include "platform/db/ConnectionPool.h"
#include "platform/grid/GridStyles.h"
#include "platform/os/Shell.h"
#include "support/BookLockInChild.h"

namespace {

using data::Clt_DM1;
using data::TClt_DM1;

// DataTest's folder, names and clock, but with an empty pool, so a definition found later was
// registered by the constructor and not by the base SetUp.
class DataModule : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  }
  // Creates missing parent folders too, so a work folder exists here because a test put a file in
  // it. A failed assertion leaves just this helper, not the calling test.
  void MakeFile(const QString& relative) {
    const QString path = AppPath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
};

// While another program has the book open its backup or restore may be
// working in the work folders: a start leaves them as they are.
TEST_F(DataModule, TheWorkFoldersStayWhileAnotherProgramHoldsTheBook) {
  MakeFile(QStringLiteral("T_Zip/staged.bak"));
  MakeFile(QStringLiteral("T_Camera/c.jpg"));
  // The lock is taken in a child process, and Held() is checked before the object is built;
  // without the lock the constructor would empty both folders, as the next test shows.
  testsupport::BookLockInChild other(m_app->DataFile());
  ASSERT_TRUE(other.Held());
  {
    // The inner scope destroys dm before the child is told to end, so the book is held during the
    // whole life of the object.
    TClt_DM1 dm;
    EXPECT_TRUE(QFile::exists(AppPath(QStringLiteral("T_Zip/staged.bak"))));
    EXPECT_TRUE(QFile::exists(AppPath(QStringLiteral("T_Camera/c.jpg"))));
  }
  EXPECT_EQ(other.End(), "exit 0");
}

TEST_F(DataModule, ConstructionCleansUpAndSetsTheSharedValues) {
  MakeFile(QStringLiteral("QxaUpgrader.run"));
  MakeFile(QStringLiteral("QxaUpgrader.run.sig"));
  MakeFile(QStringLiteral("T_Zip/a.bak"));
  // Two levels down, so that deleting just the top files of T_Zip would not be enough: isEmpty()
  // counts subfolders as well.
  MakeFile(QStringLiteral("T_Zip/sub/deeper/b.txt"));
  MakeFile(QStringLiteral("T_Camera/c.jpg"));
  // Lies outside the work folders and must survive the cleanup.
  MakeFile(QStringLiteral("MyFile/keep.jpg"));
  // These starting values differ from the ones expected below (true, and 9 for both font sizes),
  // so values left from before cannot satisfy the checks.
  data::UpgradeCancelled = false;
  plat::ui::GridStyles::Instance().SetGridFontSizes(12, 12);
  {
    TClt_DM1 dm;
    EXPECT_EQ(Clt_DM1, &dm);
    EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("QxaUpgrader.run"))));
    EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("QxaUpgrader.run.sig"))));
    EXPECT_TRUE(QDir(AppPath(QStringLiteral("T_Zip"))).isEmpty());
    EXPECT_TRUE(QDir(AppPath(QStringLiteral("T_Camera"))).isEmpty());
    EXPECT_FALSE(QFile::exists(AppPath(QStringLiteral("T_Video")))) << "a missing folder is not created";
    EXPECT_TRUE(QFile::exists(AppPath(QStringLiteral("MyFile/keep.jpg"))));

    EXPECT_EQ(data::UpdaterPath.Get(), m_app->Path() + QStringLiteral("/QxaUpgrader.run"));
    EXPECT_EQ(data::UpdateUrl.Get(),
              core::WebsiteUrl + QStringLiteral("/down/upload/soft/x86/26.1/c/cltupdate-linux-x86_64.run"));
    EXPECT_EQ(data::UpdateInfoUrl.Get(),
              core::WebsiteUrl + QStringLiteral("/down/upload/soft/x86/26.1/c/clt.ini"));
    EXPECT_EQ(data::UpgradeSerial, 35);
    EXPECT_TRUE(data::UpgradeCancelled);
    EXPECT_EQ(dm.GridTitleFontSize(), 9);
    EXPECT_EQ(dm.GridDataFontSize(), 9);
    EXPECT_TRUE(dm.TransferFiles.isEmpty());
    EXPECT_EQ(plat::ui::GridStyles::Instance().Style(QStringLiteral("Style_Selection")).color,
              QColor(0xD6, 0xE8, 0xFF));

    // The three definitions are there; the backup settings and credentials are loaded.
    for (const QString& name :
         {core::DbPoolName.Get(), core::GridCfgPoolName.Get(), core::UpdateCfgPoolName.Get()}) {
      EXPECT_TRUE(dm.FDMG_ConPool.HasDefinition(name)) << name.toStdString();
    }
    EXPECT_EQ(dm.Backup().BakRetentionDays, 30);
    // Compared with a fresh load instead of a literal, so the test follows whatever the install
    // settings hold.
    EXPECT_EQ(dm.NetdiskApiKey, data::LoadInstallSettings().NetdiskApiKey);
  }
  EXPECT_EQ(Clt_DM1, nullptr);
}

TEST_F(DataModule, TheTemplateFunctionsAreRegisteredInOrderAndAnswer) {
  TClt_DM1 dm;
  // The functions land on the report engine's report, which every template runs on.
  const plat::report::FunctionRegistry* report = &dm.Report.Functions();
  QStringList declarations;
  // Joins declaration and category with "|", so one list comparison covers the texts, their number
  // and their order.
  for (const auto& f : report->Functions()) declarations << f.declaration + QLatin1Char('|') + f.category;
  EXPECT_EQ(declarations,
            (QStringList{"function AmtToCN(dAmt: Double): String;|小写金额转大写",
                         "function NumToCN(sTmp: String): String;|数字转大写",
                         "function AmtToNum(iFlag: Integer,dMoney: Double): String;|金额转数字",
                         "function DefineDataSort(iFlag: Integer,t_sSort: String): String;|数据排序"}));
  // The lower-case name shows that the lookup ignores case. 100001000 is 1 times 亿 (100000000), an
  // empty 万 group and 1000: the empty group leaves no trace in the text, and 元整 ends an amount
  // without a fraction.
  EXPECT_EQ(report->Call(QStringLiteral("amttocn"), {100001000}).toString(), QStringLiteral("壹亿壹仟元整"));

  // The data set gets its one field and is opened before the sort names that field; the call then
  // has to reach this object's own FDM_PrintData1.
  dm.FDM_PrintData1.SetStructure({{QStringLiteral("billcode"), plat::db::FieldKind::String}});
  dm.FDM_PrintData1.OpenLoaded();
  report->Call(QStringLiteral("DefineDataSort"), {0, QStringLiteral("billcode:D")});
  EXPECT_EQ(dm.FDM_PrintData1.IndexFieldNames(), QStringLiteral("billcode:D"));
}

TEST_F(DataModule, BackupSettingsComeFromConfigIniAndMoveTheNextTime) {
  data::config::ConfigFile file;
  file.WriteText(QStringLiteral("Bak_Cfg"), QStringLiteral("B_cfgdate"),
                 QStringLiteral("2024-03-01 08:30:00"));
  file.WriteText(QStringLiteral("Email_Cfg"), QStringLiteral("E_password"), QStringLiteral("mail-secret"));
  TClt_DM1 dm;
  // The clock stands at 09:00 on 5 March, when 08:30 of that day is past, so the first 08:30 still
  // to come is on 6 March.
  EXPECT_EQ(dm.Backup().BakNextTime, QStringLiteral("2024-03-06 08:30:00"));
  EXPECT_EQ(dm.Backup().MailPassword, QStringLiteral("mail-secret"));
  // The constructor also stores the moved time in the file, not just in memory.
  EXPECT_EQ(file.ReadText(QStringLiteral("Bak_Cfg"), QStringLiteral("B_nextdate1")),
            QStringLiteral("2024-03-06 08:30:00"));

  file.WriteNumber(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_port"), 2121);
  // Taken after the new port was written to the file, yet still holding 21: the object sees a
  // changed file when ReadBackupSettings() runs, not before.
  const data::BackupSettings before = dm.Backup();
  dm.ReadBackupSettings();
  EXPECT_EQ(before.FtpPort, 21) << "a copy taken earlier keeps its values";
  EXPECT_EQ(dm.Backup().FtpPort, 2121);
}

// The publisher key of upgraders is an installation setting: the default
// shell trusts exactly the key install.ini names, and nothing without one.
TEST_F(DataModule, TheUpgradePublisherKeyComesFromTheInstallationSettings) {
  // 32 bytes is the length that is accepted; the last case is valid base64 too, but decodes to 16
  // bytes and so yields no key.
  const QByteArray key(32, '\x5a');
  struct Case {
    const char* what;
    QByteArray line;
    bool hasKey;
  } const cases[] = {
      {"factory (empty)", "UpgradePublicKey=\n", false},
      {"a key", "UpgradePublicKey=" + key.toBase64() + "\n", true},
      {"not base64", "UpgradePublicKey=%%%%\n", false},
      {"too short", "UpgradePublicKey=" + QByteArray(16, 'k').toBase64() + "\n", false},
  };
  for (const Case& c : cases) {
    QTemporaryDir folder;
    // Works on a copy of the factory folder, so editing install.ini leaves the shared original
    // untouched.
    for (const QString& name : QDir(testsupport::FactoryDir()).entryList(QDir::Files)) {
      QFile::copy(testsupport::FactoryDir() + "/" + name, folder.filePath(name));
    }
    QFile ini(folder.filePath(QStringLiteral("install.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << c.what;
    QByteArray text = ini.readAll();
    ini.close();
    text.replace("UpgradePublicKey=\n", c.line);
    // replace() does nothing when the empty setting is not found; this check stops a case from
    // running on an unchanged file.
    ASSERT_TRUE(text.contains(c.line)) << c.what;
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.what;
    ini.write(text);
    ini.close();
    data::SetInstallDataDir(folder.path());
    {
      TClt_DM1 dm;
      EXPECT_EQ(plat::os::Shell::Instance().HasPublisherKey(), c.hasKey) << c.what;
    }
    // The default key outlives dm, so it is cleared before the next case; otherwise a case without
    // a key could see the one from the case before. The pool is emptied for the same reason.
    plat::os::Shell::SetDefaultPublisherKey(QByteArray());
    plat::db::ConnectionPool::instance().RemoveAllDefinitions();
  }
  // The temporary folder of the last case is already deleted, so the install path must not stay on
  // it.
  data::SetInstallDataDir(testsupport::FactoryDir());
}

TEST_F(DataModule, AFailedRegistrationEndsTheConstruction) {
  QTemporaryDir empty;
  // An empty folder has no installation files to read, so the constructor throws partway through.
  data::SetInstallDataDir(empty.path());
  EXPECT_THROW(TClt_DM1 dm, plat::FileError);
  // The destructor does not run for an object whose constructor threw, so the pointer must be null
  // without its help.
  EXPECT_EQ(Clt_DM1, nullptr);
  data::SetInstallDataDir(testsupport::FactoryDir());
}

}  // namespace
