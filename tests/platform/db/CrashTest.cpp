// A writer killed in the middle of its transactions leaves a sound file with
// every committed group of rows and no part of an uncommitted one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "DbFixture.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace dbtest {
namespace {

using plat::db::ConnectionPool;

constexpr int kLinesPerGroup = 40;
constexpr int kGroupsBeforeKill = 25;

// Runs in the forked child: groups of rows, one transaction each; after each
// commit the group number goes to the parent. Never returns.
[[noreturn]] void WriteGroupsForever(const QString& path, int reportFd) {
  sqlite3* db = nullptr;
  try {
    db = plat::db::OpenKeyedHandle(path, kPassword, plat::db::OpenMode::ReadWrite);
  } catch (...) {
    _exit(2);
  }
  char sql[160];
  for (int group = 1;; ++group) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
    for (int line = 1; line <= kLinesPerGroup; ++line) {
      std::snprintf(sql, sizeof sql, "INSERT INTO bill VALUES (%d, %d, %d.25, 'line text of a bill row')",
                    group, line, line);
      if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) _exit(4);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(5);
    if (write(reportFd, &group, sizeof group) != sizeof group) _exit(6);
  }
}

bool ReadGroup(int fd, int& group) {
  char* p = reinterpret_cast<char*>(&group);
  size_t got = 0;
  while (got < sizeof group) {
    const ssize_t n = read(fd, p + got, sizeof group - got);
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

using CrashTest = DbTest;

TEST_F(CrashTest, KilledWriterLeavesEveryCommittedGroupAndNoPartialOne) {
  Exec(QStringLiteral(
      "CREATE TABLE bill (grp INTEGER, line INTEGER, amt REAL, memo TEXT, PRIMARY KEY (grp, line))"));
  // No handle of this process may be open on the file across fork().
  ASSERT_TRUE(ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    WriteGroupsForever(m_path, fds[1]);
  }
  close(fds[1]);
  int reported = 0, group = 0;
  while (reported < kGroupsBeforeKill && ReadGroup(fds[0], group)) reported = group;
  kill(child, SIGKILL);
  while (ReadGroup(fds[0], group)) reported = group;
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with code " << WEXITSTATUS(status);
  ASSERT_GE(reported, kGroupsBeforeKill);

  ConnectionPool::instance().SetActive(true);
  EXPECT_EQ(Rows(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
  EXPECT_EQ(
      Rows(QStringLiteral("SELECT grp FROM bill GROUP BY grp HAVING count(*) <> %1").arg(kLinesPerGroup)),
      QStringList());
  const QStringList summary =
      Rows(QStringLiteral("SELECT count(DISTINCT grp), min(grp), max(grp) FROM bill"));
  ASSERT_EQ(summary.size(), 1);
  const QStringList parts = summary[0].split(QLatin1Char(','));
  const int groups = parts[0].toInt(), maxGroup = parts[2].toInt();
  EXPECT_EQ(parts[1], QStringLiteral("1"));
  EXPECT_EQ(groups, maxGroup);  // no gaps
  // Every reported commit is there; one more may have committed before its report.
  EXPECT_TRUE(maxGroup == reported || maxGroup == reported + 1) << maxGroup << " vs " << reported;
}

}  // namespace
}  // namespace dbtest
