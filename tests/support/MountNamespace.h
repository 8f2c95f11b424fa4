#pragma once
// Runs one case of this test program again in a private mount namespace, with
// a tmpfs mounted over `mountPoint` (options such as "noexec" or "size=64k"):
// the way to give a test a full disk or a noexec folder without touching the
// machine's mounts. The case finds the folder in the environment variable
// kMountedFolderEnv and is skipped without it. Needs root (CI runs as root).
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

inline constexpr const char* kMountedFolderEnv = "TEST_MOUNTED_FOLDER";

struct MountedRun {
  bool available = false;  // false: no mount namespace here (not root, no unshare, refused)
  QString why;             // why not available
  bool passed = false;     // the case ran and passed
  qint64 pid = 0;          // the child's process id
  QString output;          // what the case printed
};

// The case named by `gtestFilter` ("Suite.Case"), with `environment`
// ("NAME=value") added to this process's.
MountedRun RunWithTmpfs(const QString& mountPoint, const QString& options, const QString& gtestFilter,
                        const QStringList& environment = {});

// Inside the case: fills the mounted disk with the file `filler` (made or
// grown) until `leave` bytes are left free, rounded up to its 4 KiB blocks.
// False when the file cannot be written.
bool FillDiskLeaving(const QString& filler, qint64 leave = 0);

}  // namespace testsupport

// In the outer case: skips (or fails under CI, where root and util-linux are
// there) when the run had no mount namespace; fails with the output when the
// inner case did not pass.
#define EXPECT_MOUNTED_RUN_PASSED(run)                                            \
  do {                                                                            \
    if (!(run).available) SKIP_OR_FAIL_MISSING_TOOL() << (run).why.toStdString(); \
    EXPECT_TRUE((run).passed) << (run).output.toStdString();                      \
  } while (false)

// At the head of a case that runs on a tmpfs mounted with `options` (a
// literal, "size=40m"): outside the namespace it runs itself again there,
// with TMPDIR on the tmpfs, reports that run and returns.
#define RUN_AGAIN_ON_TMPFS(options)                                                                          \
  do {                                                                                                       \
    if (qEnvironmentVariableIsEmpty(testsupport::kMountedFolderEnv)) {                                       \
      QTemporaryDir mountPoint_;                                                                             \
      const ::testing::TestInfo* info_ = ::testing::UnitTest::GetInstance()->current_test_info();            \
      const testsupport::MountedRun run_ = testsupport::RunWithTmpfs(                                        \
          mountPoint_.path(), QStringLiteral(options),                                                       \
          QString::fromUtf8(info_->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info_->name()), \
          {QStringLiteral("TMPDIR=") + mountPoint_.path()});                                                 \
      EXPECT_MOUNTED_RUN_PASSED(run_);                                                                       \
      return;                                                                                                \
    }                                                                                                        \
  } while (false)
