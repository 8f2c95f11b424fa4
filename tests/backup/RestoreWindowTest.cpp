// The restore window end to end, offscreen: choose an archive, restore it,
// and the restart through the relaunch hook; a refused restore leaves the
// window open and the program running.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "BackupFixture.h"
#include "backup/BackupArchive.h"
#include "backup/BackupNames.h"
#include "backup/RestoreFiles.h"
#include "backup/RestoreRestart.h"
#include "backup/TFrm_Clt_RestoreFile.h"
#include "book/BookReplacement.h"
#include "book/BookStepGate.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/Clock.h"
#include "platform/ui/ScriptedPrompts.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WaitPanel.h"
#include "platform/ui/WaitVeil.h"

namespace backuptest {
namespace {

using plat::ui::Answer;
using plat::ui::ScriptedPrompts;

const QString kWarning = QStringLiteral(
    "只能用于同一个版本的数据恢复，不同版本的数据不能恢复\n\n★★特别提醒：该功能不可用于数据升级★★\n\n"
    "数据更新将会覆盖现有所有数据，确定继续吗？");

// The moment a restore of these tests keeps the book it replaces.
const QDateTime kKeptAt(QDate(2026, 1, 5), QTime(9, 30));

QString KeptAsRestored() { return data::KeptBookPath(data::KeepReplaced::Restore, kKeptAt); }

class RestoreWindowTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    m_dm = std::make_unique<data::TClt_DM1>();
    auto prompts = std::make_unique<ScriptedPrompts>();
    m_prompts = prompts.get();
    m_prompts->OnFailure([](const QString& f) { ADD_FAILURE() << f.toStdString(); });
    m_previousPrompts = plat::ui::Prompts::Install(std::move(prompts));
    m_previousHook = backup::SetRelaunchHook([this] {
      ++m_relaunches;
      return true;
    });
    ExecData({QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(1,'出纳','备份时')")});
    MakeFile(QStringLiteral("Print/收入单.fr3"), "at backup");
    m_zip = m_scratch.filePath(QStringLiteral("备份.zip"));
    backup::WriteBackupArchive({backup::kKindManual, m_now, m_zip, QStringLiteral("出纳"), 1});
    ExecData({QStringLiteral("update xt_log set opcontent='之后' where logid=1")});
    m_window = std::make_unique<backup::TFrm_Clt_RestoreFile>();
    m_window->show();
  }
  void TearDown() override {
    Wait();
    m_window.reset();
    backup::SetRelaunchHook(m_previousHook);
    plat::ui::Prompts::Restore(std::move(m_previousPrompts));
    m_dm.reset();
    plat::Clock::Reset();
    BackupTest::TearDown();
  }
  void Wait() {
    QElapsedTimer timer;
    timer.start();
    while ((m_window && m_window->ActiveWorkers() > 0) && timer.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
  }
  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < m_window->ListView1->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = m_window->ListView1->topLevelItem(i);
      rows << item->text(0) + QLatin1Char('|') + item->text(1) +
                  (item->checkState(0) == Qt::Checked ? QStringLiteral("|ticked") : QString());
    }
    return rows;
  }
  QString Logged() { return DataRows(QStringLiteral("select opcontent from xt_log where logid=1")).value(0); }

  std::unique_ptr<data::TClt_DM1> m_dm;
  ScriptedPrompts* m_prompts = nullptr;
  std::unique_ptr<plat::ui::Prompts> m_previousPrompts;
  backup::RelaunchHook m_previousHook;
  int m_relaunches = 0;
  QString m_zip;
  std::unique_ptr<backup::TFrm_Clt_RestoreFile> m_window;
};

TEST_F(RestoreWindowTest, ChosenArchiveIsListedRestoredAndTheProgramRestarts) {
  const QString dataName =
      backup::BackupNames(QStringLiteral("出纳"), backup::kKindManual, m_now).StagedDataFileName();
  m_prompts->ExpectOpenFiles({m_zip});
  m_window->SpBtAddClick();
  Wait();
  EXPECT_EQ(Rows(), QStringList({dataName + QStringLiteral("|数据文件|ticked"),
                                 QStringLiteral("Print/收入单.fr3|打印样式|ticked")}));
  // Every name and kind reads whole.
  for (int i = 0; i < m_window->ListView1->topLevelItemCount(); ++i) {
    for (int column : {0, 1}) {
      const QString text = m_window->ListView1->topLevelItem(i)->text(column);
      EXPECT_LE(m_window->ListView1->fontMetrics().horizontalAdvance(text) + (column == 0 ? 48 : 8),
                m_window->ListView1->columnWidth(column))
          << text.toStdString();
    }
  }
  m_window->grab().save(m_scratch.filePath(QStringLiteral("restore.png")));
  if (qEnvironmentVariableIsSet("RESTORE_SCREENSHOT"))
    m_window->grab().save(qEnvironmentVariable("RESTORE_SCREENSHOT"));

  // Only the data file: the style is unticked.
  m_window->ListView1->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  MakeFile(QStringLiteral("Print/收入单.fr3"), "later");
  // The book it replaces stays beside the restored one, and the operator reads its name.
  plat::Clock::SetFixed(kKeptAt);
  m_prompts->ExpectOkCancel(kWarning, Answer::Ok)
      .ExpectInfo(QStringLiteral("恢复成功！") + data::KeptBookText(KeptAsRestored(), 0) +
                  QStringLiteral("系统将重启！"));
  m_window->BitBtn4Click();
  Wait();

  EXPECT_EQ(m_prompts->Pending(), 0);
  EXPECT_EQ(m_relaunches, 1);
  EXPECT_EQ(data::config::ConfigFile().VodaRedo(), 1);
  EXPECT_EQ(Logged(), QStringLiteral("备份时"));
  EXPECT_EQ(QFile(AppPath(QStringLiteral("Print/收入单.fr3"))).size(), 5) << "the unticked style stays";
  EXPECT_FALSE(m_window->isVisible());
  EXPECT_FALSE(plat::ui::WaitOverlay::Over(m_window.get()));
}

// The file dialog starts where the backups are: 自动备份数据, else the
// configured backup folder, else the data folder; never the working folder
// the program happened to be started in.
TEST_F(RestoreWindowTest, TheFileDialogStartsWhereTheBackupsAre) {
  const QString autoFolder = core::AppBaseDir.Get() + QStringLiteral("/自动备份数据/");
  const QString configured = m_scratch.filePath(QStringLiteral("备份/"));
  ASSERT_TRUE(QDir().mkpath(configured));
  const struct {
    const char* what;
    QString bakFolder;
    bool autoFolderThere;
    QString start;
  } cases[] = {
      {"nothing configured", QString(), false, core::AppBaseDir.Get()},
      {"a configured folder", configured, false, configured},
      {"a configured folder that is gone", m_scratch.filePath(QStringLiteral("gone/")), false,
       core::AppBaseDir.Get()},
      {"the automatic backups", configured, true, autoFolder},
  };
  for (const auto& c : cases) {
    if (c.autoFolderThere) {
      ASSERT_TRUE(QDir().mkpath(autoFolder));
    } else {
      QDir(autoFolder).removeRecursively();
    }
    data::BackupSettings settings = m_dm->Backup();
    settings.BakFolder = c.bakFolder;
    m_dm->SetBackup(settings);
    m_prompts->ExpectOpenFiles({});
    m_window->SpBtAddClick();
    ASSERT_FALSE(m_prompts->Log().isEmpty());
    EXPECT_EQ(m_prompts->Log().last().detail, c.start) << c.what;
  }
}

// The data is back even when the restart cannot be prepared: the operator
// reads a success that asks for a restart by hand, never a failed restore.
TEST_F(RestoreWindowTest, ARestartThatCannotBePreparedStillReadsAsARestore) {
  m_prompts->ExpectOpenFiles({m_zip});
  m_window->SpBtAddClick();
  Wait();
  const QString config = data::config::ConfigFilePath();
  QFile::remove(config);
  ASSERT_TRUE(QDir().mkpath(config));  // a folder where config.ini should be: nothing can write it
  // One box, and no restart promised before it.
  plat::Clock::SetFixed(kKeptAt);
  m_prompts
      ->ExpectOkCancel(kWarning, Answer::Ok)
      // The operator reads the cause and the file's name; its path is for the error log.
      .ExpectInfo(
          QStringLiteral(
              "恢复成功！但系统无法自动重启，请退出软件后手动重新启动！详细信息：配置文件【config.ini】"
              "是一个文件夹，无法写入！\n") +
          data::KeptBookText(KeptAsRestored(), 0));
  m_window->BitBtn4Click();
  Wait();
  EXPECT_EQ(m_prompts->Pending(), 0);
  EXPECT_EQ(m_relaunches, 0);
  EXPECT_EQ(Logged(), QStringLiteral("备份时"));
  EXPECT_FALSE(m_window->isVisible());
  QDir(config).removeRecursively();
}

TEST_F(RestoreWindowTest, RefusedRestoreKeepsTheWindowAndTheProgram) {
  MakeFile(QStringLiteral("elsewhere/other.bak"), "not a data file of this program");
  m_prompts->ExpectOpenFiles({AppPath(QStringLiteral("elsewhere/other.bak"))});
  m_window->SpBtAddClick();
  Wait();
  ASSERT_EQ(Rows(), QStringList{QStringLiteral("other.bak|数据文件|ticked")});
  // The operator reads the system's words; the engine's text and the work file go to the error log.
  m_prompts->ExpectOkCancel(kWarning, Answer::Ok)
      .ExpectInfo(backup::kRestoreFailedPrefix +
                  QStringLiteral("备份中的数据文件【other.bak】不是本软件的有效数据文件，或已损坏！"));
  m_window->BitBtn4Click();
  Wait();
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[S_10010]")) && log[0].contains(QStringLiteral("temp.mdb")))
      << log[0].toStdString();
  EXPECT_EQ(m_prompts->Pending(), 0);
  EXPECT_EQ(m_relaunches, 0);
  EXPECT_EQ(data::config::ConfigFile().VodaRedo(), 0);
  EXPECT_EQ(Logged(), QStringLiteral("之后"));
  EXPECT_TRUE(m_window->isVisible());
  // The refused file is gone from the staging folder at once, and so is its row.
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_TRUE(QDir(backup::StagingFolder()).isEmpty());
}

TEST_F(RestoreWindowTest, AStyleThatCannotBeWrittenFailsBeforeTheDataIsReplaced) {
  m_prompts->ExpectOpenFiles({m_zip});
  m_window->SpBtAddClick();
  Wait();
  ASSERT_EQ(Rows().size(), 2);
  // A folder where the style goes: its copy cannot replace it.
  QFile::remove(AppPath(QStringLiteral("Print/收入单.fr3")));
  QDir().mkpath(AppPath(QStringLiteral("Print/收入单.fr3/inside")));
  m_prompts->ExpectOkCancel(kWarning, Answer::Ok)
      .ExpectInfo(
          backup::kRestoreFailedPrefix +
          QStringLiteral("无法写入打印样式【收入单.fr3】，请检查打印样式文件夹Print的权限和磁盘空间！"));
  m_window->BitBtn4Click();
  Wait();
  EXPECT_EQ(m_prompts->Pending(), 0);
  EXPECT_EQ(Logged(), QStringLiteral("之后")) << "the data file is the current one";
  EXPECT_EQ(m_relaunches, 0);
  EXPECT_TRUE(m_window->isVisible());
}

// 恢复数据 ran beside 修复数据 and took the repair's work file for a cut-short
// compaction. While a step holds the book the restore is refused, naming it,
// and the book stays as it is; afterwards it runs behind an overlay without
// "X" and holds the book itself until its answer was read.
TEST_F(RestoreWindowTest, ARestoreWaitsForItsTurnAtTheBookAndCannotBeLeft) {
  m_prompts->ExpectOpenFiles({m_zip});
  m_window->SpBtAddClick();
  Wait();
  ASSERT_EQ(Rows().size(), 2);
  {
    const data::BookStepGate::Ticket repair = data::BookStepGate::TryTake(data::BookStep::Repair);
    ASSERT_TRUE(repair);
    m_prompts->ExpectInfo(QStringLiteral("【修复数据】正在进行，请等它完成后再试！"));
    m_window->BitBtn4Click();
    Wait();
    EXPECT_EQ(m_prompts->Pending(), 0);
    EXPECT_EQ(Logged(), QStringLiteral("之后"));
    EXPECT_EQ(m_relaunches, 0);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(Rows().size(), 2) << "the staged files stay for the restore after";
  }
  bool overlaySeen = false;
  bool closableSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [this, &overlaySeen, &closableSeen] {
    plat::ui::WaitOverlay* overlay = plat::ui::WaitOverlay::Over(m_window.get());
    if (overlay == nullptr || overlay->Veil() == nullptr) return;
    overlaySeen = true;
    if (overlay->Veil()->Panel()->Closable()) closableSeen = true;
  });
  watch.start(0);
  // The answer is read while the restore still holds the book.
  class HolderAtAnswer : public ScriptedPrompts {
   public:
    void Info(const QString& text, const QString& title) override {
      holder = data::BookStepGate::Running();
      ScriptedPrompts::Info(text, title);
    }
    std::optional<data::BookStep> holder;
  };
  auto prompts = std::make_unique<HolderAtAnswer>();
  HolderAtAnswer* answer = prompts.get();
  answer->OnFailure([](const QString& f) { ADD_FAILURE() << f.toStdString(); });
  // The fixture's script stays alive (its TearDown puts back what it replaced).
  const std::unique_ptr<plat::ui::Prompts> fixtureScript = plat::ui::Prompts::Install(std::move(prompts));
  plat::Clock::SetFixed(kKeptAt);
  answer->ExpectOkCancel(kWarning, Answer::Ok)
      .ExpectInfo(QStringLiteral("恢复成功！") + data::KeptBookText(KeptAsRestored(), 0) +
                  QStringLiteral("系统将重启！"));
  m_window->BitBtn4Click();
  Wait();
  EXPECT_EQ(answer->Pending(), 0);
  EXPECT_EQ(answer->holder, data::BookStep::Restore);
  EXPECT_TRUE(overlaySeen);
  EXPECT_FALSE(closableSeen);
  EXPECT_EQ(m_relaunches, 1);
  EXPECT_EQ(Logged(), QStringLiteral("备份时"));
  EXPECT_FALSE(data::BookStepGate::Running().has_value());
}

TEST_F(RestoreWindowTest, ListCommandsAndTheirMessages) {
  m_prompts->ExpectInfo(QStringLiteral("请先选择备份文件！"));
  m_window->BitBtn4Click();
  m_prompts->ExpectOpenFiles({m_zip});
  m_window->SpBtAddClick();
  Wait();
  ASSERT_EQ(Rows().size(), 2);
  m_window->N4Click();  // invert: nothing ticked
  m_prompts->ExpectInfo(QStringLiteral("请勾选您需要恢复的备份文件！"));
  m_window->BitBtn4Click();
  m_window->ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(backup::TFrm_Clt_RestoreFile::RowColor(0, false, false), QColor());
  EXPECT_EQ(backup::TFrm_Clt_RestoreFile::RowColor(1, false, false), QColor(0xFF, 0xFF, 0xE1));
  EXPECT_EQ(backup::TFrm_Clt_RestoreFile::RowColor(1, true, false), QColor(0, 255, 255));
  m_prompts->ExpectQuestion(QStringLiteral("是否确定删除？"), Answer::Yes);
  m_window->SpeedButton2Click();  // removes the ticked style row only
  EXPECT_EQ(Rows().size(), 1);
  EXPECT_TRUE(Rows().first().contains(QStringLiteral("数据文件")));
  // Warning cancelled: nothing starts.
  m_window->N16Click();
  m_prompts->ExpectOkCancel(kWarning, Answer::Cancel);
  m_window->BitBtn4Click();
  EXPECT_EQ(m_window->ActiveWorkers(), 0);
  // Cancelling the file dialog empties the list; closing empties the staging folder.
  // The dialog opens in the automatic backups' folder once there is one.
  QDir().mkpath(AppPath(QStringLiteral("自动备份数据")));
  m_prompts->ExpectOpenFiles({});
  m_window->SpBtAddClick();
  EXPECT_TRUE(Rows().isEmpty());
  QStringList startFolders;
  for (const auto& asked : m_prompts->Log()) {
    if (asked.kind == ScriptedPrompts::Kind::OpenFiles) startFolders << QDir::cleanPath(asked.detail);
  }
  EXPECT_EQ(startFolders, QStringList({QDir::cleanPath(core::AppBaseDir.Get()),
                                       QDir::cleanPath(AppPath(QStringLiteral("自动备份数据")))}));
  m_window->reject();
  EXPECT_TRUE(QDir(backup::StagingFolder()).isEmpty());
  EXPECT_TRUE(QDir(backup::StagingFolder()).exists());
  EXPECT_EQ(m_prompts->Pending(), 0);
}

}  // namespace
}  // namespace backuptest
