/*
 * Starts this test program a second time, under unshare and a shell that mounts the tmpfs, and
 * judges that run by its exit code and printed summary. Each early return leaves `available` false
 * and gives the cause in `why`. FillDiskLeaving is meant for the inner run.
 */
#include "support/MountNamespace.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace testsupport {

MountedRun RunWithTmpfs(const QString& mountPoint, const QString& options, const QString& gtestFilter,
                        const QStringList& environment) {
  MountedRun run;
  if (::geteuid() != 0) {
    run.why = QStringLiteral("a mount namespace needs root");
    return run;
  }
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty()) {
    run.why = QStringLiteral("unshare (util-linux) is not installed");
    return run;
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kMountedFolderEnv), mountPoint);
  for (const QString& entry : environment) {
    // Only the first '=' separates, so "A=b=c" sets A to "b=c".
    const qsizetype at = entry.indexOf(QLatin1Char('='));
    env.insert(entry.left(at), entry.mid(at + 1));
  }
  // In the shell command $0 is the mount point and $1 the options; after the shift "$@" holds the
  // test program and its filter. Exit code 97 marks a failed mount.
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // Without --fork the shell, and then the test program, keep unshare's process id.
  child.start(
      unshare,
      {QStringLiteral("-m"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
       QStringLiteral("mount -t tmpfs -o \"$1\" tmpfs \"$0\" || exit 97; shift; exec \"$@\""), mountPoint,
       options, QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + gtestFilter});
  if (!child.waitForStarted()) {
    run.why = QStringLiteral("unshare did not start");
    return run;
  }
  // Read before the wait, as a finished QProcess no longer has a process id.
  run.pid = child.processId();
  child.waitForFinished(300000);
  run.output = QString::fromUtf8(child.readAll());
  if (child.exitCode() == 97 || run.output.startsWith(QStringLiteral("unshare:"))) {
    run.why = QStringLiteral("no mount namespace here: ") + run.output;
    return run;
  }
  run.available = true;
  // Exit code 0 is not enough: a skipped case, or a filter that matches nothing, ends with 0 too.
  run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
               run.output.contains(QStringLiteral("[  PASSED  ] 1 test")) &&
               !run.output.contains(QStringLiteral("[  SKIPPED ]"));
  return run;
}

bool FillDiskLeaving(const QString& filler, qint64 leave) {
  QFile file(filler);
  // Unbuffered, so that a full disk shows in the result of the very write that hits it.
  if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) return false;
  // Large blocks first, then the last few the large ones could not take.
  for (const int size : {64 * 1024, 4096}) {
    const QByteArray block(size, 'f');
    while (file.write(block) == block.size()) {
    }
  }
  const qint64 written = QFileInfo(filler).size();
  file.close();
  // Cuts whole blocks off the end: `leave` 5000 frees 8192 bytes, 0 frees none, and more than the
  // file holds empties it.
  return QFile::resize(filler, std::max<qint64>(0, written - (leave + 4095) / 4096 * 4096));
}

}  // namespace testsupport
