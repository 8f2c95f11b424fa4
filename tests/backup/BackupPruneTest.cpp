// Pruning by retention days: which rows go, that rows go before files, and
// that a failure deletes nothing.
#include <QFile>
#include <QProcess>

#include "BackupFixture.h"
#include "backup/BackupPruning.h"

namespace backuptest {
namespace {

using backup::PruneOldBackups;

// Rows go straight into xt_baklog and the archives are small files under the test's own folder, so
// each test sets the ages and the file names that PruneOldBackups sees. The bakfile column holds
// the full path from AppPath, the same path that Has checks.
class BackupPruneTest : public BackupTest {
 protected:
  // An existing file is left as it is, which lets two rows name one archive. With makeFile false
  // the row is written without its file, as when somebody has already deleted the archive by hand.
  void AddBackup(int id, const QString& date, const QString& file, bool makeFile = true) {
    if (makeFile && !QFile::exists(AppPath(file))) MakeFile(file, "archive");
    ExecData({QStringLiteral("insert into xt_baklog(baklogid,accountname,bakdate,bakfile,operator) values "
                             "(%1,'退出备份','%2','%3','出纳')")
                  .arg(id)
                  .arg(date, AppPath(file))});
  }
  // The ids come back as text in ascending order, so a test can compare them with a fixed list
  // whatever order the rows were added or deleted in.
  QStringList Ids() { return DataRows(QStringLiteral("select baklogid from xt_baklog order by baklogid")); }
  bool Has(const QString& file) { return QFile::exists(AppPath(file)); }
};

TEST_F(BackupPruneTest, RemovesRowsAndFilesOlderThanTheRetention) {
  // Today is 2024-03-05; with 30 days a backup of 2024-02-04 stays, one of 2024-02-03 goes.
  AddBackup(1, QStringLiteral("2024-02-03 23:59:59"), QStringLiteral("b/1.zip"));
  // Thirty days back from 2024-03-05 crosses the leap day: five days reach 2024-02-29 and 25 more
  // reach 2024-02-04. Midnight of that day is the earliest moment kept, and one second before it
  // is already too old.
  AddBackup(2, QStringLiteral("2024-02-04 00:00:00"), QStringLiteral("b/2.zip"));
  AddBackup(3, QStringLiteral("2024-03-05 08:00:00"), QStringLiteral("b/3.zip"));
  // The row must go although its archive is missing, and the empty log expected below means that a
  // missing file is not reported as a failure.
  AddBackup(4, QStringLiteral("2023-12-01 10:00:00"), QStringLiteral("b/gone.zip"), false);
  // Both rows are too old and share one archive. The file goes once, and the second row naming it
  // must not produce a log entry.
  AddBackup(5, QStringLiteral("2023-11-01 10:00:00"), QStringLiteral("b/shared.zip"));
  AddBackup(6, QStringLiteral("2023-11-02 10:00:00"), QStringLiteral("b/shared.zip"));
  // The operator saved the newest manual backup under the name of an old one.
  AddBackup(7, QStringLiteral("2023-10-01 10:00:00"), QStringLiteral("b/same-name.zip"));
  AddBackup(8, QStringLiteral("2024-03-04 10:00:00"), QStringLiteral("b/same-name.zip"));

  PruneOldBackups(30);

  EXPECT_EQ(Ids(), QStringList({"2", "3", "8"}));
  EXPECT_FALSE(Has(QStringLiteral("b/1.zip")));
  EXPECT_TRUE(Has(QStringLiteral("b/2.zip")));
  EXPECT_TRUE(Has(QStringLiteral("b/3.zip")));
  EXPECT_FALSE(Has(QStringLiteral("b/shared.zip")));
  EXPECT_TRUE(Has(QStringLiteral("b/same-name.zip"))) << "the kept row still names it";
  EXPECT_TRUE(LogEntries().isEmpty());
}

// Every backup since the last good one failed (or the clock was set back):
// the newest archive is older than the retention, and it stays.
TEST_F(BackupPruneTest, TheNewestBackupStaysHoweverOld) {
  // The newest backup is found by its date and not by its id: row 3 has the highest id, but row 2
  // is one day younger and is the one that stays.
  AddBackup(1, QStringLiteral("2023-11-30 10:00:00"), QStringLiteral("b/1.zip"));
  AddBackup(2, QStringLiteral("2023-12-02 10:00:00"), QStringLiteral("b/2.zip"));
  AddBackup(3, QStringLiteral("2023-12-01 10:00:00"), QStringLiteral("b/3.zip"));

  PruneOldBackups(30);

  EXPECT_EQ(Ids(), QStringList({"2"}));
  EXPECT_FALSE(Has(QStringLiteral("b/1.zip")));
  EXPECT_TRUE(Has(QStringLiteral("b/2.zip")));
  EXPECT_FALSE(Has(QStringLiteral("b/3.zip")));
}

TEST_F(BackupPruneTest, RetentionOfZeroOrBelowKeepsEverything) {
  AddBackup(1, QStringLiteral("2020-01-01 00:00:00"), QStringLiteral("b/1.zip"));
  AddBackup(2, QStringLiteral("2024-03-05 09:00:00"), QStringLiteral("b/2.zip"));
  for (int days : {0, -1, -30}) {
    PruneOldBackups(days);
    EXPECT_EQ(Ids(), QStringList({"1", "2"})) << days;
    EXPECT_TRUE(Has(QStringLiteral("b/1.zip")));
  }
}

TEST_F(BackupPruneTest, DatabaseFailureDeletesNoFileAndNoRow) {
  AddBackup(1, QStringLiteral("2020-01-01 00:00:00"), QStringLiteral("b/1.zip"));
  AddBackup(2, QStringLiteral("2020-01-02 00:00:00"), QStringLiteral("b/2.zip"));
  AddBackup(3, QStringLiteral("2024-03-05 08:00:00"), QStringLiteral("b/3.zip"));
  // The trigger refuses row 2 only. Row 1 could be deleted by itself, so finding it and its file
  // afterwards shows that the rows go all together or not at all, and that no file is touched
  // before the rows are gone.
  ExecData(
      {QStringLiteral("create trigger no_delete before delete on xt_baklog when old.baklogid=2 "
                      "begin select raise(abort,'refused'); end")});
  PruneOldBackups(30);
  EXPECT_EQ(Ids(), QStringList({"1", "2", "3"}));
  EXPECT_TRUE(Has(QStringLiteral("b/1.zip")));
  EXPECT_TRUE(Has(QStringLiteral("b/2.zip")));
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("[2024-03-05 09:00:00] [L_10000] [0_-1_0] ")))
      << log[0].toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral("refused")));
}

TEST_F(BackupPruneTest, FileThatCannotBeDeletedIsLoggedAndTheRestGoOn) {
  AddBackup(1, QStringLiteral("2020-01-01 00:00:00"), QStringLiteral("b/locked.zip"));
  AddBackup(2, QStringLiteral("2020-01-02 00:00:00"), QStringLiteral("b/2.zip"));
  AddBackup(3, QStringLiteral("2024-03-05 08:00:00"), QStringLiteral("b/3.zip"));
  // Even root cannot delete a file from an immutable folder.
  if (QProcess::execute(QStringLiteral("chattr"),
                        {QStringLiteral("+i"), AppPath(QStringLiteral("b/locked.zip"))}) != 0) {
    GTEST_SKIP() << "this file system has no immutable files";
  }
  PruneOldBackups(30);
  // The flag is taken off before the checks, because a failed ASSERT_EQ would leave the test at
  // once and the immutable file would remain in the test folder.
  QProcess::execute(QStringLiteral("chattr"),
                    {QStringLiteral("-i"), AppPath(QStringLiteral("b/locked.zip"))});
  // The row of the locked archive is gone too: rows are deleted first, and a file that then
  // refuses to go does not bring its row back.
  EXPECT_EQ(Ids(), QStringList({"3"}));
  EXPECT_TRUE(Has(QStringLiteral("b/locked.zip")));
  EXPECT_FALSE(Has(QStringLiteral("b/2.zip")));
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(
      log[0].contains(QStringLiteral("[L_10000] [0_-1_0] ") + AppPath(QStringLiteral("b/locked.zip"))));
}

}  // namespace
}  // namespace backuptest
