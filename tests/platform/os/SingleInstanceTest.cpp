/*
 * Tests the single-instance lock with real processes. A Copy starts this same test program with
 * two environment variables set; the initializer of g_helperMode sees them, runs RunHelper and
 * exits before main(). The helper's one line of output becomes Answer(), and closing its input or
 * killing it ends its hold on the lock. Folder and title must match for two copies to compete, so
 * the tests share m_dir and vary only the title.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "platform/os/IniFile.h"
#include "platform/os/SingleInstance.h"

namespace {

using plat::os::IniFile;
using plat::os::InstanceLock;
using plat::os::SingleInstance;

const char kHelperFolder[] = "PLAT_OS_LOCK_HELPER_FOLDER";
const char kHelperTitle[] = "PLAT_OS_LOCK_HELPER_TITLE";

// Helper mode: this test program started again by a test plays a second copy of
// the program. It tries the lock, says "locked" or "refused", and holds the lock
// until its standard input closes. Runs before main(), so no test starts.
void RunHelper() {
  InstanceLock lock(QString::fromLocal8Bit(qgetenv(kHelperFolder)), QString::fromUtf8(qgetenv(kHelperTitle)));
  // std::endl flushes, which matters on a pipe: the parent blocks until a full line arrives while
  // this process goes on holding the lock.
  std::cout << (lock.TryAcquire() ? "locked" : "refused") << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
}

[[maybe_unused]] const bool g_helperMode = [] {
  if (qEnvironmentVariableIsEmpty(kHelperFolder)) return false;
  RunHelper();
  std::exit(0);
}();

class Copy {
 public:
  Copy(const QString& folder, const QString& title) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHelperFolder), folder);
    env.insert(QString::fromLatin1(kHelperTitle), title);
    m_process.setProcessEnvironment(env);
    m_process.start(QCoreApplication::applicationFilePath(), {});
    // Output may arrive in pieces, so the wait repeats until a whole line is there. It also ends
    // when the helper dies or stays silent for 30 seconds; the answer is then empty and matches
    // neither word.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
    }
    m_answer = m_process.readLine().trimmed();
  }
  ~Copy() {
    m_process.kill();
    m_process.waitForFinished();
  }
  const QByteArray& Answer() const { return m_answer; }
  void Exit() {
    m_process.closeWriteChannel();
    ASSERT_TRUE(m_process.waitForFinished(30000));
  }
  void Crash() {
    m_process.kill();
    m_process.waitForFinished();
  }

 private:
  QProcess m_process;
  QByteArray m_answer;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  QTemporaryDir m_dir;
};

const QString kTitle = QStringLiteral("Zoravin出纳记账管理软件26.1");

TEST_F(SingleInstanceTest, SecondCopyOfTheSameVersionIsRefused) {
  Copy first(m_dir.path(), kTitle);
  ASSERT_EQ(first.Answer(), "locked");
  Copy second(m_dir.path(), kTitle);
  EXPECT_EQ(second.Answer(), "refused");
  EXPECT_FALSE(InstanceLock(m_dir.path(), kTitle).TryAcquire());
  EXPECT_TRUE(InstanceLock(m_dir.path(), QStringLiteral("Zoravin出纳记账管理软件26.2")).TryAcquire())
      << "another version runs side by side";
  first.Exit();
  EXPECT_TRUE(InstanceLock(m_dir.path(), kTitle).TryAcquire()) << "free once the first copy ended";
}

TEST_F(SingleInstanceTest, LockOfACrashedCopyIsTakenOver) {
  Copy first(m_dir.path(), kTitle);
  ASSERT_EQ(first.Answer(), "locked");
  first.Crash();
  // This lock lives to the end of the test, so the copy started last meets a living holder in the
  // test process itself.
  InstanceLock lock(m_dir.path(), kTitle);
  ASSERT_TRUE(QFile::exists(lock.FilePath())) << "the dead copy left its lock file";
  EXPECT_TRUE(lock.TryAcquire());
  EXPECT_EQ(Copy(m_dir.path(), kTitle).Answer(), "refused");
}

TEST_F(SingleInstanceTest, RelaunchPassSkipsTheTestOnce) {
  // A null value means the variable was not set, which differs from set but empty; the end of the
  // test restores whichever it was.
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
  const QString title = kTitle + QStringLiteral("-pass");
  Copy running(SingleInstance::LockFolder(), title);
  ASSERT_EQ(running.Answer(), "locked");
  IniFile config(m_dir.filePath(QStringLiteral("config.ini")));

  SingleInstance::GrantRelaunchPass(config);
  EXPECT_EQ(config.ReadInteger("Other", "VodaRedo", -1), 1);
  EXPECT_TRUE(SingleInstance::CheckAtStartup(config, title)) << "the pass lets the restarted copy in";
  EXPECT_EQ(config.ReadInteger("Other", "VodaRedo", -1), 0) << "and is used up";
  EXPECT_FALSE(SingleInstance::CheckAtStartup(config, title)) << "the next start is tested again";

  // With the lock free, CheckAtStartup would succeed with or without a pass. The copy that then
  // gets "locked" is what shows that the pass path took nothing.
  running.Exit();
  config.WriteString("Other", "VodaRedo", "7");  // any value but 0 passes
  EXPECT_TRUE(SingleInstance::CheckAtStartup(config, title));
  EXPECT_EQ(Copy(SingleInstance::LockFolder(), title).Answer(), "locked") << "a pass takes no lock";

  if (savedRuntime.isNull()) {
    qunsetenv("XDG_RUNTIME_DIR");
  } else {
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
  }
}

}  // namespace
