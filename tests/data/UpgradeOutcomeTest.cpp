// The word on the last online upgrade: what the upgrader wrote after the
// program handed over to it decides whether the next start says anything.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>
#include <utime.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <optional>

#include "core/Globals.h"
#include "data/UpgradeOutcome.h"
#include "platform/os/ProcessIdentity.h"
#include "platform/ui/ShownTextForm.h"
#include "support/ErrorLogFile.h"
#include "support/GroupProcess.h"

namespace {

void Append(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write(text);
}

const QString kVersion = QStringLiteral("V26.2(Build2026121701)");

QString FailureText(const QString& reason, const QString& log) {
  return QStringLiteral("上次在线升级没有完成，本软件仍是原来的版本！\r\n原因：") + reason +
         QStringLiteral("！\r\n升级记录：") + log +
         QStringLiteral("\r\n请按上面的原因处理后重新升级，或到官方网站下载新版本安装！");
}

// The error log of the test's data folder: each case takes the lines written
// since the last one.
class ErrorLogOf {
 public:
  explicit ErrorLogOf(const QString& folder) : m_folder(folder + QStringLiteral("/ErrorLog")) {
    core::AppBaseDir = folder;
  }
  ~ErrorLogOf() { core::AppBaseDir = QString(); }
  QStringList Take() const {
    QDir logs(m_folder);
    QStringList lines;
    for (const QString& name : logs.entryList(QDir::Files)) {
      lines << testsupport::ErrorLogLines(logs.filePath(name));
    }
    logs.removeRecursively();
    return lines;
  }

 private:
  QString m_folder;
};

// "<time> [<code>] [0_-1_0] <text>", as the upgrade's lines are written.
QString LoggedLine(const QString& code, const QString& text) {
  return QStringLiteral("[%1] [0_-1_0] %2").arg(code, text);
}

TEST(UpgradeOutcome, TheNextStartSaysHowTheUpgradeEnded) {
  QTemporaryDir folder;
  const ErrorLogOf errorLog(folder.path());
  const QString log = folder.filePath("Upgrader_2026-12-17.txt");
  // An earlier upgrade that finished stands in the same record.
  Append(log, "2026-12-01 09:00:00 upgrade done\n");
  struct Case {
    const char* what;
    QByteArray written;  // by the upgrader after the hand-over
    QString said;
    QString logged;  // the error log's line after its time; empty: none
  } const cases[] = {
      {"finished",
       "2026-12-17 18:00:01 upgrade of /opt/x\n2026-12-17 18:00:03 upgrade done\n",
       QStringLiteral("在线升级已完成，本软件现在的版本是【V26.2(Build2026121701)】！"),
       {}},
      {"refused a folder",
       "2026-12-17 18:00:01 upgrade of /opt/x\n2026-12-17 18:00:02 "
       "升级失败：当前用户不能写入安装目录【/opt/x/bin】\n",
       FailureText(QStringLiteral("当前用户不能写入安装目录【/opt/x/bin】"), log),
       {}},
      // The upgrader's own words whole, paths and names and all; only a
      // tool's words are left out.
      {"refused an entry",
       "2026-12-17 18:00:02 升级失败：升级程序含有不能安装的文件【./share/zoravin-cashier/Navigator/a b】"
       "（链接、设备或带有 setuid 或 setgid 权限的文件），没有改动任何文件\n",
       FailureText(QStringLiteral("升级程序含有不能安装的文件【./share/zoravin-cashier/Navigator/a b】"
                                  "（链接、设备或带有 setuid 或 setgid 权限的文件），没有改动任何文件"),
                   log),
       {}},
      {"a reason with a tool's words",
       "2026-12-17 18:00:02 升级失败：临时文件夹【/tmp/a b】不能写入：No space left on "
       "device，没有改动任何文件\n",
       FailureText(QStringLiteral("临时文件夹【/tmp/a b】不能写入：…，没有改动任何文件"), log),
       {}},
      {"never ran", "", FailureText(QStringLiteral("升级程序没有运行"), log), {}},
      // Killed on its way: said in the operator's words; the tool's line is for the error log.
      {"stopped without a reason", "2026-12-17 18:00:01 upgrade of /opt/x\ncp: cannot create regular file\n",
       FailureText(QStringLiteral("升级程序没有完成就停止了（可能被强行结束），没有写下原因"), log),
       LoggedLine(QStringLiteral("upgrade_10004"), QStringLiteral("cp: cannot create regular file"))},
  };
  for (const Case& c : cases) {
    data::RecordUpgradeHandOver(folder.path(), log);
    Append(log, c.written);
    const QString said = data::TakeUpgradeOutcome(folder.path(), kVersion);
    EXPECT_EQ(said, c.said) << c.what;
    EXPECT_EQ(plat::ui::ShownTextForm(said), said) << c.what << ": the box shows it as it stands";
    EXPECT_EQ(data::TakeUpgradeOutcome(folder.path(), kVersion), QString()) << c.what << ": said once only";
    const QStringList logged = errorLog.Take();
    if (c.logged.isEmpty()) {
      EXPECT_EQ(logged, QStringList()) << c.what;
    } else {
      ASSERT_EQ(logged.size(), 1) << c.what;
      EXPECT_TRUE(logged.first().endsWith(c.logged)) << c.what << ": " << logged.first().toStdString();
    }
  }
}

// An upgrader that the ending program could not start: the next start names
// what could not be started and what to do; the system's words are in the
// error log, never on screen. A record that takes no line (the
// system's start fails on it too) does not lose the reason.
TEST(UpgradeOutcome, AnUpgraderThatCouldNotBeStartedIsSaidInTheOperatorsWords) {
  QTemporaryDir folder;
  const ErrorLogOf errorLog(folder.path());
  const QString upgrader = folder.filePath("QxaUpgrader.run");
  const QString record = folder.filePath("Upgrader_2026-12-17.txt");
  // Temporary folders the private copy cannot go into: one open to every
  // account, and a TMPDIR that names no folder (a typo).
  const QString openTemp = folder.filePath("open-tmp");
  ASSERT_TRUE(QDir().mkpath(openTemp));
  ASSERT_TRUE(QFile::setPermissions(openTemp, QFileDevice::Permissions(0x7777)));
  const QString missingTemp = folder.filePath("tmp-typo");
  const QString tempAdvice = QStringLiteral(
      "，升级程序没有启动，没有改动任何文件；请把环境变量 TMPDIR "
      "设为已有的、只有本账户能写入、所在各级文件夹也只有本账户或管理员能改动的文件夹（或取消该设置，使用【/"
      "tmp】）"
      "后用【在线升级】重新升级");
  struct Case {
    const char* what;
    bool upgraderThere;
    QString log;
    QString failure;  // the system's words
    QString reason;
    QString temp = QString();  // TMPDIR meanwhile; empty: as it is
  } const cases[] = {
      {"its file is gone", false, record,
       QStringLiteral("cannot read %1: No such file or directory").arg(upgrader), data::kUpgraderGoneText},
      {"its record cannot be opened", true, folder.filePath("missing/Upgrader_2026-12-17.txt"),
       QStringLiteral("Could not open output redirection for writing"), data::kUpgradeRecordUnwritableText},
      // Another account renamed a file of its own over the verified one.
      {"it no longer matches its signature", true, record,
       QStringLiteral("%1 does not match its signature any more").arg(upgrader), data::kUpgraderChangedText},
      // The private copy would go where others may rename it away.
      {"the temporary folder is open to others", true, record,
       QStringLiteral(
           "the temporary folder %1 lies in %1, whose entries other accounts may rename (mode 0777)")
           .arg(openTemp),
       QStringLiteral("临时文件夹【%1】（属于账户【%2】，权限 rwxrwxrwx）其他账户也可以改动")
               .arg(openTemp, QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)) +
           tempAdvice,
       openTemp},
      {"the temporary folder does not exist", true, record,
       QStringLiteral("the temporary folder %1 does not exist").arg(missingTemp),
       QStringLiteral("临时文件夹【%1】不存在").arg(missingTemp) + tempAdvice, missingTemp},
      {"the system did not start it", true, record, QStringLiteral("fork: Resource temporarily unavailable"),
       data::kUpgraderNotStartedText},
  };
  const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
  const QByteArray savedTemp = qgetenv("TMPDIR");
  for (const Case& c : cases) {
    if (!c.temp.isEmpty()) qputenv("TMPDIR", QFile::encodeName(c.temp));
    QFile::remove(upgrader);
    QFile::remove(upgrader + QStringLiteral(".sig"));
    if (c.upgraderThere) Append(upgrader, "sleep 30\n");
    if (c.reason == data::kUpgraderChangedText)
      Append(upgrader + QStringLiteral(".sig"), QByteArray(64, 'x'));
    data::RecordUpgradeHandOver(folder.path(), c.log);
    data::NoteUpgraderStarted(folder.path(), upgrader, -1, c.failure);
    hadTemp ? qputenv("TMPDIR", savedTemp) : qunsetenv("TMPDIR");
    EXPECT_FALSE(data::UpgradeRunning(folder.path())) << c.what;
    const QString said = data::TakeUpgradeOutcome(folder.path(), kVersion);
    EXPECT_EQ(said, FailureText(c.reason, c.log)) << c.what;
    EXPECT_TRUE(plat::ui::ShownTextForm(said).contains(c.reason)) << c.what << ": the box hides the reason";
    const QStringList logged = errorLog.Take();
    const QString line =
        LoggedLine(QStringLiteral("upgrade_10005"),
                   QStringLiteral("cannot start the upgrader %1: %2").arg(upgrader, c.failure));
    EXPECT_TRUE(!logged.isEmpty() && logged.first().endsWith(line))
        << c.what << ": " << logged.join(QLatin1Char('\n')).toStdString();
  }
  QFile kept(record);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.readAll().trimmed().endsWith(
      (data::kUpgradeFailedPrefix + data::kUpgraderNotStartedText).toUtf8()))
      << "the record keeps the reason";
}

// While the upgrader handed over to runs and has not said how it ended, the
// program is not started; a process of the same id that is no upgrader, or an
// upgrader that wrote its last line, does not hold the start.
TEST(UpgradeOutcome, AStartWaitsOnlyForARunningUpgrader) {
  QTemporaryDir folder;
  const QString log = folder.filePath("Upgrader_2026-12-17.txt");
  const QString upgrader = folder.filePath("QxaUpgrader.run");
  Append(upgrader, "sleep 30\n");
  testsupport::GroupProcess running(QStringLiteral("/bin/sh"), {upgrader, QStringLiteral("/opt/x")});
  ASSERT_TRUE(running.Started());
  testsupport::GroupProcess other(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(other.Started());

  EXPECT_FALSE(data::UpgradeRunning(folder.path())) << "no hand-over";
  data::RecordUpgradeHandOver(folder.path(), log);
  EXPECT_FALSE(data::UpgradeRunning(folder.path())) << "not started yet: the program still holds the start";
  data::NoteUpgraderStarted(folder.path(), upgrader, other.Pid(), QString());
  EXPECT_FALSE(data::UpgradeRunning(folder.path())) << "that id is another program";
  data::NoteUpgraderStarted(folder.path(), upgrader, running.Pid(), QString());
  EXPECT_TRUE(data::UpgradeRunning(folder.path()));
  // The same id and script, but another run: the note's upgrader ended and
  // its id was given again.
  const QString note = folder.filePath(QStringLiteral("UpgradeHandOver.txt"));
  QFile noteFile(note);
  ASSERT_TRUE(noteFile.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = noteFile.readAll().split('\n');
  noteFile.close();
  ASSERT_GE(lines.size(), 5);
  const QByteArray token = lines.at(4);
  lines[4] = token.left(token.indexOf(' ')) + " 1";
  QFile::remove(note);
  Append(note, lines.join('\n'));
  EXPECT_FALSE(data::UpgradeRunning(folder.path())) << "another run at the upgrader's id";
  QFile::remove(note);
  lines[4] = token;
  Append(note, lines.join('\n'));
  EXPECT_TRUE(data::UpgradeRunning(folder.path()));
  Append(log, "2026-12-17 18:00:03 upgrade done\n");
  EXPECT_FALSE(data::UpgradeRunning(folder.path())) << "it has finished and starts the program itself";
  EXPECT_TRUE(running.End()) << "the upgrader's sleep is left running";
  EXPECT_TRUE(other.End());
}

// True once the process of that id runs "/bin/sh /dev/fd/9" (within five seconds).
bool ReadsFromDescriptor(qint64 pid) {
  for (int i = 0; i < 500; ++i) {
    const std::optional<plat::os::ProcessIdentity> process = plat::os::ReadProcess(pid);
    if (process && process->arguments.contains("/dev/fd/9")) return true;
    QThread::msleep(10);
  }
  return false;
}

// Another account's upgrader names itself in the installation while it
// replaces files: every account's start waits for it, but only while that
// run is still going. Any account may run a script by the name the program
// gives the upgrader's, and the id of a killed one is given again: a marker
// whose run is gone holds nothing and goes; a link at its name is no marker.
TEST(UpgradeOutcome, TheInstallationsMarkerHoldsEveryAccountsStartWhileItsRunGoes) {
  QTemporaryDir install;
  const QString upgrader = QStringLiteral("/dev/fd/9");
  // As the program starts it: the shell reads the script from descriptor 9.
  const QString script = QStringLiteral("exec /bin/sh /dev/fd/9 /opt/x 9<<'E'\nsleep 30\nE\n");
  testsupport::GroupProcess running(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
  ASSERT_TRUE(running.Started());
  testsupport::GroupProcess other(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(other.Started());
  // Another account's shell reading a script of its own the same way.
  const bool root = ::geteuid() == 0;
  testsupport::GroupProcess theirs(
      root ? QStringLiteral("setpriv") : QStringLiteral("/bin/sh"),
      root ? QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                         QStringLiteral("--clear-groups"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                         script}
           : QStringList{QStringLiteral("-c"), QStringLiteral("sleep 30")});
  ASSERT_TRUE(theirs.Started());
  // The id of a process that has ended (processId() reads 0 once it has).
  QProcess ended;
  ended.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(ended.waitForStarted());
  const qint64 endedPid = ended.processId();
  ended.kill();
  ASSERT_TRUE(ended.waitForFinished());
  // The shells read their scripts from the descriptor by now.
  ASSERT_TRUE(ReadsFromDescriptor(running.Pid()));
  ASSERT_TRUE(!root || ReadsFromDescriptor(theirs.Pid()));
  const std::optional<plat::os::ProcessIdentity> run = plat::os::ReadProcess(running.Pid());
  ASSERT_TRUE(run.has_value());
  const QByteArray bootId = run->token.left(run->token.indexOf(' '));
  const QString marker = install.filePath(data::kUpgradeMarkerName);
  const QByteArray id = QByteArray::number(running.Pid()) + "\n" + upgrader.toUtf8() + "\n";
  struct Case {
    const char* what;
    QByteArray text;  // the marker's; empty: no marker
    bool held;
    bool removed = false;  // a marker that holds nothing is gone afterwards
    qint64 writtenSecondsAgo = 0;
    bool needsRoot = false;
  } const cases[] = {
      {"no marker", "", false},
      {"the upgrader runs", id + run->token + "\n", true},
      {"an older upgrader's marker, without a token", id, true},
      {"that id is another program", QByteArray::number(other.Pid()) + "\n" + upgrader.toUtf8() + "\n", false,
       true},
      {"a killed upgrader's marker", QByteArray::number(endedPid) + "\n" + upgrader.toUtf8() + "\n", false,
       true},
      {"another run at that id", id + bootId + " 1\n", false, true},
      {"a run of another boot", id + "0-0 " + run->token.mid(run->token.indexOf(' ') + 1) + "\n", false,
       true},
      {"a process started after an older marker was written", id, false, true, 120},
      {"another account's script of that name at that id",
       QByteArray::number(theirs.Pid()) + "\n" + upgrader.toUtf8() + "\n", false, true, 0, true},
      {"a marker being written", QByteArray::number(running.Pid()), false},
      {"a marker cut short long ago", QByteArray::number(running.Pid()), false, true, 120},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && !root) continue;  // no process of another account to be had
    QFile::remove(marker);
    if (!c.text.isEmpty()) Append(marker, c.text);
    if (c.writtenSecondsAgo > 0) {
      const time_t at = time_t(QDateTime::currentSecsSinceEpoch() - c.writtenSecondsAgo);
      const struct utimbuf times { at, at };
      ASSERT_EQ(::utime(QFile::encodeName(marker).constData(), &times), 0);
    }
    const std::optional<data::RunningUpgrader> found = data::InstallationUpgrader(install.path());
    EXPECT_EQ(found.has_value(), c.held) << c.what;
    if (found) {
      EXPECT_EQ(found->pid, running.Pid()) << c.what;
      EXPECT_EQ(found->marker, marker) << c.what;
      EXPECT_FALSE(found->account.isEmpty()) << c.what;
    }
    if (!c.text.isEmpty()) {
      EXPECT_EQ(QFile::exists(marker), !c.removed) << c.what;
    }
  }
  // What a link at the marker's name names is left as it is, and holds nothing.
  const QString elsewhere = install.filePath(QStringLiteral("elsewhere"));
  QFile::remove(marker);
  Append(elsewhere, id + run->token + "\n");
  ASSERT_TRUE(QFile::link(elsewhere, marker));
  EXPECT_FALSE(data::InstallationUpgradeRunning(install.path())) << "a link at the marker's name";
  EXPECT_TRUE(QFile::exists(elsewhere));
  EXPECT_TRUE(running.End()) << "the upgrader's sleep is left running";
  EXPECT_TRUE(other.End());
  EXPECT_TRUE(theirs.End());
}

// What a killed upgrader left in the temporary folder goes at the next start;
// the work folder of one that still runs, and anything else, stays.
TEST(UpgradeOutcome, AKilledUpgradersWorkFolderIsRemoved) {
  QTemporaryDir temp;
  QProcess running;
  running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(running.waitForStarted());
  // The pid of a process that has ended (processId() reads 0 once it has).
  QProcess ended;
  ended.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(ended.waitForStarted());
  const qint64 endedPid = ended.processId();
  ended.kill();
  ASSERT_TRUE(ended.waitForFinished());
  const struct {
    const char* name;
    QByteArray pid;  // empty: no pid file (killed before it wrote one)
    bool kept;
  } folders[] = {
      {"zoravin-upgrade.dead", QByteArray::number(endedPid), false},
      {"zoravin-upgrade.nopid", "", false},
      {"zoravin-upgrade.starting", "", true},  // made a moment ago, its pid not yet written
      {"zoravin-upgrade.alive", QByteArray::number(running.processId()), true},
      {"someone-else.x", "", true},
  };
  for (const auto& f : folders) {
    ASSERT_TRUE(QDir(temp.path()).mkpath(QString::fromLatin1(f.name) + QStringLiteral("/p/bin")));
    Append(temp.filePath(QString::fromLatin1(f.name) + QStringLiteral("/p/bin/zoravin-cashier")), "program");
    if (!f.pid.isEmpty()) Append(temp.filePath(QString::fromLatin1(f.name) + QStringLiteral("/pid")), f.pid);
  }
  // A folder without a pid counts as left behind once it is old.
  const qint64 hourAgo = QDateTime::currentSecsSinceEpoch() - 3600;
  const utimbuf times{hourAgo, hourAgo};
  ASSERT_EQ(
      ::utime(QFile::encodeName(temp.filePath(QStringLiteral("zoravin-upgrade.nopid"))).constData(), &times),
      0);
  data::RemoveUpgraderLeftovers(temp.path());
  for (const auto& f : folders) {
    EXPECT_EQ(QFileInfo::exists(temp.filePath(QString::fromLatin1(f.name))), f.kept) << f.name;
  }
  running.kill();
  running.waitForFinished();
}

// A program whose file an upgrade replaced while it ran knows it; the file
// renamed over it is a new file, as the upgrader writes it.
TEST(UpgradeOutcome, AProgramKnowsItsFileWasReplaced) {
  QTemporaryDir folder;
  const QString program = folder.filePath("zoravin-cashier");
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
  QProcess running;
  running.start(program, {QStringLiteral("30")});
  ASSERT_TRUE(running.waitForStarted());
  EXPECT_FALSE(data::ProgramFileReplaced(running.processId()));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program + QStringLiteral(".new")));
  ASSERT_EQ(::rename((program + QStringLiteral(".new")).toLocal8Bit().constData(),
                     program.toLocal8Bit().constData()),
            0);
  EXPECT_TRUE(data::ProgramFileReplaced(running.processId()));
  running.kill();
  running.waitForFinished();
}

}  // namespace
