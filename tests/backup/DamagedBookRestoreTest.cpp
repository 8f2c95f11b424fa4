// The way out of a data file refused at start: the program's own backups
// listed newest first, and the chosen one restored through the restore's own
// check, the damaged file kept under a dated name.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include "BackupFixture.h"
#include "backup/BackupArchive.h"
#include "backup/BackupNames.h"
#include "backup/DamagedBookRestore.h"
#include "backup/TFrm_Clt_DamagedBook.h"
#include "book/BookCheck.h"
#include "book/BookReplacement.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/WriteBarrier.h"
#include "platform/fs/Files.h"
#include "platform/ui/ScriptedPrompts.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WaitPanel.h"
#include "platform/ui/WaitVeil.h"

namespace backuptest {
namespace {

using plat::ui::Answer;
using plat::ui::ScriptedPrompts;

class DamagedBookRestoreTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    ExecData({QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(1,'出纳','备份时')")});
    MakeFile(QStringLiteral("Print/收入单.fr3"), "at backup");
    const QString folder = AppPath(QStringLiteral("自动备份数据/"));
    QDir().mkpath(folder);
    m_zip = folder + backup::BackupNames(QStringLiteral("出纳"), backup::kKindExit, m_now).ArchiveFileName();
    backup::WriteBackupArchive({backup::kKindExit, m_now, m_zip, QStringLiteral("出纳"), 1});
    ExecData({QStringLiteral("update xt_log set opcontent='之后' where logid=1")});
    MakeFile(QStringLiteral("Print/收入单.fr3"), "later");
    // As the start finds it: no program has the book open, and it is cut short.
    ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
    const QByteArray whole = plat::fs::ReadWholeFile(data::DataFilePath());
    m_damaged = whole.left(whole.size() - 1024);
    plat::fs::WriteWholeFile(data::DataFilePath(), m_damaged);
    plat::db::ConnectionPool::instance().SetActive(true);
    // Refused as the page check refuses a damaged book it finds while the
    // program runs: no save reaches it until a sound book is put in place.
    plat::db::RefuseWrites(data::DataFilePath(), data::DamagedBookRefusal());
  }
  void TearDown() override {
    plat::db::ClearWriteRefusals();
    BackupTest::TearDown();
  }
  // "refused" when the write barrier turned the save back, "" when it went through.
  QString SaveFailure() {
    try {
      ExecData({QStringLiteral("insert into xt_log(logid,op_name,opcontent) values(2,'出纳','恢复后')")});
      return QString();
    } catch (const plat::db::WriteRefused&) {
      return QStringLiteral("refused");
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
  }
  bool DataFileSound() {
    try {
      plat::db::CheckDatabaseFile(data::DataFilePath(), data::DatabasePassword(), data::DataFileTables(),
                                  plat::db::CheckDepth::Integrity);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  QString Log() const { return LogEntries().join(QLatin1Char('\n')); }

  QString m_zip;
  QByteArray m_damaged;
  const QDateTime m_later = m_now.addSecs(3600);
};

TEST_F(DamagedBookRestoreTest, TheChosenBackupIsInPlaceAndTheDamagedFileIsKept) {
  const backup::DamagedBookRestoreOutcome outcome = backup::RestoreOverDamagedBook(m_zip, m_later);
  EXPECT_EQ(outcome.failure, QString());
  EXPECT_EQ(outcome.keptAs, data::DataFilePath() + QStringLiteral(".损坏_20240305100000"));
  EXPECT_EQ(plat::fs::ReadWholeFile(outcome.keptAs), m_damaged) << "the damaged file is never deleted";
  EXPECT_TRUE(DataFileSound());
  EXPECT_EQ(DataRows(QStringLiteral("select opcontent from xt_log where logid=1")), QStringList{"备份时"});
  EXPECT_EQ(plat::fs::ReadWholeFile(AppPath(QStringLiteral("Print/收入单.fr3"))), QByteArray("later"))
      << "only the data file is put back";
  EXPECT_TRUE(plat::db::ConnectionPool::instance().Active());
  EXPECT_EQ(SaveFailure(), QString()) << "the restored book takes saves again";
  const QString log = Log();
  for (const QString& step : {m_zip, outcome.keptAs, QStringLiteral(" is in place")}) {
    EXPECT_TRUE(log.contains(step)) << step.toStdString() << "\n" << log.toStdString();
  }
  EXPECT_TRUE(log.contains(backup::kDamagedBookLogCode));
}

// A backup the restore's own check refuses changes nothing: the damaged file
// keeps its name and bytes, and no kept copy is left behind.
TEST_F(DamagedBookRestoreTest, ARefusedBackupChangesNothing) {
  const QString bad = AppPath(QStringLiteral("自动备份数据/26.1_出纳_手动备份_20240304080000_data.bak"));
  plat::fs::WriteWholeFile(bad, QByteArray(8192, 'x'));
  const backup::DamagedBookRestoreOutcome outcome = backup::RestoreOverDamagedBook(bad, m_later);
  EXPECT_TRUE(outcome.failure.startsWith(backup::kRestoreFailedPrefix)) << outcome.failure.toStdString();
  EXPECT_EQ(outcome.keptAs, QString());
  EXPECT_EQ(plat::fs::ReadWholeFile(data::DataFilePath()), m_damaged);
  EXPECT_FALSE(QFile::exists(backup::KeptDamagedPath(m_later)));
  EXPECT_TRUE(Log().contains(QStringLiteral("the restore was refused")));
  EXPECT_EQ(SaveFailure(), QStringLiteral("refused")) << "the damaged book still takes no save";
}

TEST_F(DamagedBookRestoreTest, OnlyTheTwoBackupFoldersAreListedNewestFirst) {
  const QString automatic = AppPath(QStringLiteral("自动备份数据/"));
  const QString configured = m_scratch.filePath(QStringLiteral("备份/"));
  QDir().mkpath(configured);
  plat::fs::WriteWholeFile(automatic + QStringLiteral("26.1_出纳_手动备份_20240304080000.zip"), "12345");
  plat::fs::WriteWholeFile(automatic + QStringLiteral("说明.txt"), "not a backup");
  plat::fs::WriteWholeFile(configured + QStringLiteral("26.1_管理员_初始化前备份_20240302080000.zip"), "1");
  plat::fs::WriteWholeFile(configured + QStringLiteral("拷贝.ZIP"), "1");
  {
    QFile copied(configured + QStringLiteral("拷贝.ZIP"));
    ASSERT_TRUE(copied.open(QIODevice::ReadWrite));
    copied.setFileTime(QDateTime(QDate(2024, 3, 3), QTime(8, 0)), QFileDevice::FileModificationTime);
  }
  // Elsewhere in the data folder: never offered before a login.
  plat::fs::WriteWholeFile(AppPath(QStringLiteral("26.1_出纳_手动备份_20240305080000.zip")), "1");

  QStringList listed;
  for (const backup::StartArchive& a : backup::ListStartArchives({automatic, configured, automatic})) {
    listed << a.time.toString(QStringLiteral("MMdd HH:mm")) + QLatin1Char('|') + a.kind + QLatin1Char('|') +
                  QString::number(a.size) + QLatin1Char('|') + QFileInfo(a.path).fileName();
  }
  EXPECT_EQ(listed,
            (QStringList{
                QStringLiteral("0305 09:00|退出备份|%1|%2")
                    .arg(QFileInfo(m_zip).size())
                    .arg(QFileInfo(m_zip).fileName()),
                QStringLiteral("0304 08:00|手动备份|5|26.1_出纳_手动备份_20240304080000.zip"),
                QStringLiteral("0303 08:00|备份|1|拷贝.ZIP"),
                QStringLiteral("0302 08:00|初始化前备份|1|26.1_管理员_初始化前备份_20240302080000.zip"),
            }));
}

// The window: the backups offered, the chosen one restored after the
// operator agreed under an overlay that cannot be closed, and the window
// closes accepted so the start goes on. Its result names the kept damaged
// file and, as the other steps' results do, the older kept books removed to
// make room.
TEST_F(DamagedBookRestoreTest, TheWindowRestoresTheChosenBackupAndCloses) {
  for (int i = 1; i <= data::kKeptBooksLimit; ++i) {
    plat::fs::WriteWholeFile(
        data::DataFilePath() + QStringLiteral(".恢复前_2024030%1").arg(i) + QStringLiteral("080000"), "kept");
  }
  ScriptedPrompts::Scope scope;
  ScriptedPrompts* script = &*scope;
  script->OnFailure([](const QString& f) { ADD_FAILURE() << f.toStdString(); });
  const QVector<backup::StartArchive> archives =
      backup::ListStartArchives({AppPath(QStringLiteral("自动备份数据/"))});
  ASSERT_EQ(archives.size(), 1);
  backup::TFrm_Clt_DamagedBook window(QStringLiteral("数据文件已损坏或不是本软件的数据文件，不能使用！"),
                                      archives);
  window.show();
  if (qEnvironmentVariableIsSet("DAMAGED_BOOK_SCREENSHOT"))
    window.grab().save(qEnvironmentVariable("DAMAGED_BOOK_SCREENSHOT"));
  EXPECT_EQ(window.ListView1->topLevelItem(0)->text(1), QStringLiteral("退出备份"));

  script
      ->ExpectOkCancel(
          QStringLiteral("将用备份【") + QFileInfo(m_zip).fileName() +
              QStringLiteral("】（2024-03-05 09:00:00）替换损坏的数据文件，此备份之后保存的数据将不在其中；"
                             "损坏的数据文件会改名保留。\n\n确定继续吗？"),
          Answer::Ok)
      .ExpectInfo(QStringLiteral("数据文件已恢复！") +
                  data::KeptBookText(backup::KeptDamagedPath(m_now), 1, QStringLiteral("损坏的数据文件")) +
                  QStringLiteral("\n请登录！"));
  bool overlaySeen = false;
  bool closableSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&window, &overlaySeen, &closableSeen] {
    plat::ui::WaitOverlay* overlay = plat::ui::WaitOverlay::Over(&window);
    if (overlay == nullptr || overlay->Veil() == nullptr) return;
    overlaySeen = true;
    if (overlay->Veil()->Panel()->Closable()) closableSeen = true;
  });
  watch.start(0);
  window.RestoreClick();
  QElapsedTimer timer;
  timer.start();
  while (window.isVisible() && timer.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  watch.stop();
  EXPECT_EQ(window.result(), int(QDialog::Accepted));
  EXPECT_EQ(script->Pending(), 0);
  EXPECT_TRUE(overlaySeen);
  EXPECT_FALSE(closableSeen) << "the restore's overlay had an X";
  EXPECT_EQ(data::KeptBooks().size(), data::kKeptBooksLimit);
  EXPECT_TRUE(DataFileSound());
}

// Without a backup the window says where to put one, and to make the folder
// first when a book was damaged before its first backup.
TEST_F(DamagedBookRestoreTest, WithoutABackupTheWindowSaysWhereToPutOne) {
  const QString folder = AppPath(QStringLiteral("自动备份数据"));
  const QString damage = QStringLiteral("数据文件已损坏或不是本软件的数据文件，不能使用！");
  {
    backup::TFrm_Clt_DamagedBook window(damage, {});
    EXPECT_TRUE(window.LB_Msg->text().contains(QStringLiteral("请将备份文件（*.zip）复制到【") +
                                               core::AppBaseDir.Get() +
                                               QStringLiteral("/自动备份数据】文件夹后重新启动本软件！")))
        << window.LB_Msg->text().toStdString();
  }
  ASSERT_TRUE(QDir(folder).removeRecursively());
  backup::TFrm_Clt_DamagedBook window(damage, {});
  EXPECT_TRUE(window.LB_Msg->text().contains(
      QStringLiteral("】中新建【自动备份数据】文件夹，将备份文件（*.zip）复制到其中后")))
      << window.LB_Msg->text().toStdString();
  EXPECT_FALSE(window.LB_Msg->text().contains(QStringLiteral("“")));
}

}  // namespace
}  // namespace backuptest
