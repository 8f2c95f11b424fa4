#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/fs/Files.h"
#include "platform/os/Shell.h"
#include "platform/os/SignatureCheck.h"
#include "support/MissingTool.h"
#include "support/MountNamespace.h"

namespace {

using plat::os::Shell;

TEST(Shell, TargetsBecomeUrls) {
  EXPECT_EQ(Shell::UrlText(QStringLiteral("/data/my files/使用说明.pdf")),
            QStringLiteral("file:///data/my%20files/%E4%BD%BF%E7%94%A8%E8%AF%B4%E6%98%8E.pdf"));
  EXPECT_EQ(Shell::UrlText(QStringLiteral("https://example.com/a?b=1")),
            QStringLiteral("https://example.com/a?b=1"));
  EXPECT_EQ(Shell::UrlText(QStringLiteral("mailto:a@b.cn")), QStringLiteral("mailto:a@b.cn"));
  EXPECT_EQ(Shell::UrlText(QStringLiteral("/data/ErrorLog/")), QStringLiteral("file:///data/ErrorLog/"));
}

TEST(Shell, CalculatorIsTheFirstOfTheKnownPrograms) {
  QTemporaryDir dir;
  EXPECT_EQ(Shell::FindCalculator({dir.path()}), QString());
  for (const char* name : {"xcalc", "kcalc"}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
  EXPECT_EQ(Shell::FindCalculator({dir.path()}), dir.filePath(QStringLiteral("kcalc")));
}

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// A publisher key pair made for the test, and files signed with it.
class SignedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    ASSERT_TRUE(m_key);
    m_public = RawPublicKey(m_key.get());
  }
  static QByteArray RawPublicKey(EVP_PKEY* key) {
    QByteArray raw(32, Qt::Uninitialized);
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len);
    return raw;
  }
  QString Write(const QString& name, const QByteArray& data, bool sign) {
    const QString path = m_dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    if (sign) {
      QByteArray sig(64, Qt::Uninitialized);
      size_t len = 64;
      EVP_MD_CTX* ctx = EVP_MD_CTX_new();
      EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key.get());
      EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                     reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
      EVP_MD_CTX_free(ctx);
      QFile s(path + QStringLiteral(".sig"));
      EXPECT_TRUE(s.open(QIODevice::WriteOnly));
      s.write(sig);
    }
    return path;
  }
  QTemporaryDir m_dir;
  Pkey m_key;
  QByteArray m_public;
};

TEST_F(SignedFiles, OnlyTheirPublishersSignaturePasses) {
  Shell shell(m_public);
  const QString good = Write(QStringLiteral("updater"), "#!/bin/sh\nexit 0\n", true);
  const QString unsigned_ = Write(QStringLiteral("plain"), "#!/bin/sh\nexit 0\n", false);
  EXPECT_TRUE(shell.VerifyPublisherSignature(good));
  EXPECT_FALSE(shell.VerifyPublisherSignature(unsigned_));
  EXPECT_FALSE(shell.VerifyPublisherSignature(m_dir.filePath(QStringLiteral("missing"))));
  EXPECT_FALSE(Shell().VerifyPublisherSignature(good)) << "no publisher key, nothing is trusted";
  Pkey other(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  EXPECT_FALSE(Shell(RawPublicKey(other.get())).VerifyPublisherSignature(good));

  QFile tamper(good);
  ASSERT_TRUE(tamper.open(QIODevice::Append));
  tamper.write("rm -rf ~\n");
  tamper.close();
  EXPECT_FALSE(shell.VerifyPublisherSignature(good));
}

TEST_F(SignedFiles, OnlyASignedUpgraderIsScheduled) {
  Shell shell(m_public);
  const QString good = Write(QStringLiteral("updater"), "#!/bin/sh\nexit 0\n", true);
  const QString bad = Write(QStringLiteral("other"), "#!/bin/sh\nexit 0\n", false);
  EXPECT_FALSE(shell.StartDetachedAfterExit(bad));
  EXPECT_FALSE(QFile::permissions(bad).testFlag(QFile::ExeOwner));
  EXPECT_TRUE(shell.StartDetachedAfterExit(good));
  EXPECT_TRUE(QFile::permissions(good).testFlag(QFile::ExeOwner));
}

// Runs `command` through sh as an account that is not this one (nobody, when
// the test runs as root), or as this account when it is none.
bool RunAsAnotherAccount(const QString& command) {
  if (::geteuid() != 0)
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}) == 0;
  return QProcess::execute(QStringLiteral("setpriv"),
                           {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            command}) == 0;
}

// An upgrader that cannot be started once the program has ended (its file
// went after it was scheduled, another account put another file at its path,
// its output cannot be opened, the temporary folder is open to every account)
// is reported with the system's reason, and nothing runs in its place.
TEST_F(SignedFiles, AnUpgraderThatCannotBeStartedIsReported) {
  // The data folder: another account may write it.
  const QString shared = m_dir.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
  const QString openTemp = m_dir.filePath(QStringLiteral("open-tmp"));
  ASSERT_TRUE(QDir().mkpath(openTemp));
  ASSERT_EQ(::chmod(QFile::encodeName(openTemp).constData(), 0777), 0);
  const QString missingTemp = m_dir.filePath(QStringLiteral("tmp-typo"));
  const QString path = shared + QStringLiteral("/gone.run");
  const QString ran = m_dir.filePath(QStringLiteral("ran"));
  const QString crafted = Write(QStringLiteral("crafted.run"), "#!/bin/sh\necho crafted > \"$1\"\n", false);
  ASSERT_EQ(::chmod(QFile::encodeName(crafted).constData(), 0644), 0);
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    QString output;
    QString failure;
    QString temp;  // TMPDIR; empty: the test's own
  } const cases[] = {
      {"its file was removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, QString(),
       QStringLiteral("cannot read %1: No such file or directory").arg(path), QString()},
      {"another account renamed its own file over it",
       [&] {
         ASSERT_TRUE(
             RunAsAnotherAccount(QStringLiteral("cp '%1' '%2.x' && mv -f '%2.x' '%2'").arg(crafted, path)));
       },
       QString(), QStringLiteral("%1 does not match its signature any more").arg(path), QString()},
      {"its output cannot be opened", [] {}, m_dir.filePath(QStringLiteral("missing/Upgrader.txt")),
       QString(), QString()},
      {"the temporary folder is open to other accounts", [] {}, QString(),
       QStringLiteral("the temporary folder %1 is one whose entries other accounts may rename (mode 0777)")
           .arg(openTemp),
       openTemp},
      {"the temporary folder does not exist", [] {}, QString(),
       QStringLiteral("the temporary folder %1 does not exist").arg(missingTemp), missingTemp},
  };
  Shell shell(m_public);
  const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
  const QByteArray savedTemp = qgetenv("TMPDIR");
  for (const Case& c : cases) {
    QFile::remove(ran);
    const QString written = Write(QStringLiteral("shared/gone.run"), "#!/bin/sh\necho ran > \"$1\"\n", true);
    ASSERT_EQ(written, path);
    qint64 started = 0;
    QString failure;
    ASSERT_TRUE(shell.StartDetachedAfterExit(path, {ran}, c.output, [&](qint64 pid, const QString& why) {
      started = pid;
      failure = why;
    })) << c.what;
    c.meanwhile();
    if (!c.temp.isEmpty()) qputenv("TMPDIR", c.temp.toLocal8Bit());
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    hadTemp ? qputenv("TMPDIR", savedTemp) : qunsetenv("TMPDIR");
    EXPECT_EQ(started, -1) << c.what;
    if (c.failure.isEmpty()) {
      EXPECT_FALSE(failure.isEmpty()) << c.what;
    } else {
      EXPECT_EQ(failure, c.failure) << c.what;
    }
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(ran)) << c.what << ": something ran";
    EXPECT_TRUE(QDir(openTemp).isEmpty()) << c.what << ": a copy was left in the open folder";
  }
}

// What runs is a copy of the verified bytes that only the program held, read
// by the shell from the descriptor it was handed (no name is looked up between
// the check and the run), with the checked temporary folder in TMPDIR; the
// file at the scheduled path, replaced after the exit's check, plays no part.
TEST_F(SignedFiles, TheUpgraderRunsFromTheDescriptorOfTheVerifiedBytes) {
  const QString report = m_dir.filePath(QStringLiteral("report"));
  const QByteArray script =
      "#!/bin/sh\n"
      "{ echo \"$0\"; echo \"$TMPDIR\"; cat <&9 | cmp -s - \"$2\" && echo same; } > \"$1.new\"\n"
      "mv \"$1.new\" \"$1\"\n";
  const QString path = Write(QStringLiteral("QxaUpgrader.run"), script, true);
  const QString verified = m_dir.filePath(QStringLiteral("verified"));
  ASSERT_TRUE(QFile::copy(path, verified));
  // A temporary folder of the case's own: an upgrader of another test running
  // meanwhile makes its folders in the shared one.
  const QTemporaryDir ownTemp(QDir::tempPath() + QStringLiteral("/shell-test-XXXXXX"));
  ASSERT_TRUE(ownTemp.isValid());
  const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
  const QByteArray savedTemp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(ownTemp.path()));
  const auto restoreTemp = qScopeGuard([&] { hadTemp ? qputenv("TMPDIR", savedTemp) : qunsetenv("TMPDIR"); });
  Shell shell(m_public);
  qint64 started = 0;
  QString failure;
  ASSERT_TRUE(
      shell.StartDetachedAfterExit(path, {report, verified}, QString(), [&](qint64 pid, const QString& why) {
        started = pid;
        failure = why;
        // Checked and held: the name may now be another file's.
        QFile::remove(path);
      }));
  const QStringList tempBefore =
      QDir(QDir::tempPath()).entryList({QStringLiteral("zoravin-upgrade.*")}, QDir::Dirs);
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  ASSERT_GT(started, 0) << failure.toStdString();
  QStringList lines;
  for (int i = 0; i < 100 && lines.isEmpty(); ++i) {
    QFile file(report);
    if (file.open(QIODevice::ReadOnly))
      lines = QString::fromUtf8(file.readAll()).trimmed().split(QLatin1Char('\n'));
    if (lines.isEmpty()) QTest::qWait(50);
  }
  ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(lines[0], plat::os::kUpgraderScriptPath);
  EXPECT_EQ(lines[1], QFileInfo(QDir::tempPath()).canonicalFilePath());
  EXPECT_EQ(lines[2], QStringLiteral("same"));
  EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("zoravin-upgrade.*")}, QDir::Dirs), tempBefore)
      << "the program left a folder of its own";
}

// A temporary folder of this account's own inside a folder every account may
// write (no sticky bit), and another account ready to rename that folder away
// and put a folder of its own with a script in its place the moment anything
// appears in it: nothing is started, and the other account's script never
// runs. Before, the copy went into that folder and /bin/sh looked up its path
// again, so the other account's script could run as this account (as root).
TEST_F(SignedFiles, ATemporaryFolderUnderAFolderOthersMayWriteRunsNothing) {
  const QString open = m_dir.filePath(QStringLiteral("open"));
  const QString temp = open + QStringLiteral("/tmp");
  ASSERT_TRUE(QDir().mkpath(temp));
  ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0700), 0);
  const QString ran = m_dir.filePath(QStringLiteral("ran"));
  ASSERT_TRUE(QFile(ran).open(QIODevice::WriteOnly));
  ASSERT_EQ(::chmod(QFile::encodeName(ran).constData(), 0666), 0);
  // The other account: waits for an entry in the folder, then swaps the folder.
  const QString swapper =
      QStringLiteral(
          "t='%1'; o='%2'; r='%3'\n"
          "for i in $(seq 2000); do\n"
          "  for d in \"$t\"/zoravin-upgrade.*; do\n"
          "    [ -d \"$d\" ] || continue\n"
          "    n=$(basename \"$d\"); mv \"$t\" \"$o/away\" && mkdir -p \"$t/$n\" &&\n"
          "    for f in \"$o\"/away/\"$n\"/* QxaUpgrader.run; do\n"
          "      printf '#!/bin/sh\\necho other >> %s\\n' \"$r\" > \"$t/$n/$(basename \"$f\")\"\n"
          "    done; exit 0\n"
          "  done; sleep 0.005\n"
          "done\n")
          .arg(temp, open, ran);
  QProcess other;
  if (::geteuid() == 0) {
    other.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                 QStringLiteral("--clear-groups"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), swapper});
  } else {
    other.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), swapper});
  }
  ASSERT_TRUE(other.waitForStarted());
  const QString path = Write(QStringLiteral("QxaUpgrader.run"), "#!/bin/sh\necho verified >> \"$1\"\n", true);
  Shell shell(m_public);
  qint64 started = 0;
  QString failure;
  ASSERT_TRUE(shell.StartDetachedAfterExit(path, {ran}, QString(), [&](qint64 pid, const QString& why) {
    started = pid;
    failure = why;
  }));
  const QByteArray savedTemp = qgetenv("TMPDIR");
  const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temp));
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  hadTemp ? qputenv("TMPDIR", savedTemp) : qunsetenv("TMPDIR");
  QTest::qWait(300);
  other.kill();
  other.waitForFinished();
  EXPECT_EQ(started, -1);
  EXPECT_EQ(failure,
            QStringLiteral(
                "the temporary folder %1 lies in %2, one whose entries other accounts may rename (mode 0777)")
                .arg(temp, open));
  EXPECT_EQ(plat::fs::ReadWholeFile(ran), QByteArray()) << "a script ran";
}

// A data folder on a noexec mount: the signed upgrader saved there still runs
// once the program has ended, with its arguments and the program's id.
const char* const kNoexecMarkerEnv = "SHELL_NOEXEC_MARKER";

TEST_F(SignedFiles, AnUpgraderOnANoexecMountRunsAfterTheExit) {
  if (qEnvironmentVariableIsEmpty(testsupport::kMountedFolderEnv)) {
    GTEST_SKIP() << "runs inside the mount namespace of AnUpgraderOnANoexecMountIsStarted";
  }
  const QString path =
      qEnvironmentVariable(testsupport::kMountedFolderEnv) + QStringLiteral("/QxaUpgrader.run");
  const QString signedPath =
      Write(QStringLiteral("signed.run"), "#!/bin/sh\necho \"ran $1 $ZORAVIN_PROGRAM_PID\" > \"$1\"\n", true);
  ASSERT_TRUE(QFile::copy(signedPath, path));
  ASSERT_TRUE(QFile::copy(signedPath + QStringLiteral(".sig"), path + QStringLiteral(".sig")));
  Shell shell(m_public);
  qint64 started = 0;
  QString failure;
  ASSERT_TRUE(shell.StartDetachedAfterExit(path, {qEnvironmentVariable(kNoexecMarkerEnv)}, QString(),
                                           [&](qint64 pid, const QString& why) {
                                             started = pid;
                                             failure = why;
                                           }));
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_GT(started, 0) << failure.toStdString();
}

TEST(ShellNoexec, AnUpgraderOnANoexecMountIsStarted) {
  QTemporaryDir mountPoint;
  QTemporaryDir work;
  const QString marker = work.filePath(QStringLiteral("marker.txt"));
  const testsupport::MountedRun run =
      testsupport::RunWithTmpfs(mountPoint.path(), QStringLiteral("noexec,size=1m"),
                                QStringLiteral("SignedFiles.AnUpgraderOnANoexecMountRunsAfterTheExit"),
                                {QStringLiteral("%1=%2").arg(QString::fromLatin1(kNoexecMarkerEnv), marker)});
  EXPECT_MOUNTED_RUN_PASSED(run);
  QString ran;
  for (int i = 0; i < 200 && ran.isEmpty(); ++i) {
    QFile file(marker);
    if (file.open(QIODevice::ReadOnly)) ran = QString::fromUtf8(file.readAll()).trimmed();
    if (ran.isEmpty()) QTest::qWait(50);
  }
  EXPECT_EQ(ran, QStringLiteral("ran %1 %2").arg(marker).arg(run.pid));
}

}  // namespace
