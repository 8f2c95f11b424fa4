// A backup into a folder another account may reach: nothing another account
// put there is followed, reused or emptied, what the backup makes there is
// new and the account's alone, and a folder that account could change under
// the backup is refused in the operator's words.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "BackupFixture.h"
#include "backup/BackupArchive.h"
#include "backup/ExitBackup.h"
#include "backup/ManualBackup.h"
#include "platform/base/OperatorWords.h"

namespace backuptest {
namespace {

const QDateTime kSharedFolderTime(QDate(2024, 3, 5), QTime(8, 30, 5));
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(Encoded(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool IsLink(const QString& path) {
  struct stat st {};
  return ::lstat(Encoded(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QByteArray ReadShared(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteShared(const QString& path, const QByteArray& data, mode_t mode = 0600) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(data);
  file.close();
  ::chmod(Encoded(path).constData(), mode);
}

void MakeFolder(const QString& path, mode_t mode, uid_t owner = 0) {
  ASSERT_TRUE(QDir().mkpath(path));
  ASSERT_EQ(::chown(Encoded(path).constData(), owner, owner == 0 ? 0 : kNogroup), 0);
  ASSERT_EQ(::chmod(Encoded(path).constData(), mode), 0);
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// Another account (nobody) that puts a link to `victim` at `name` in a loop
// (made aside and renamed over the name, as `ln -sf` does) until stopped.
class LinkPlanter {
 public:
  LinkPlanter(const QString& name, const QString& victim) {
    const QByteArray target = Encoded(name);
    const QByteArray aside = Encoded(name + QStringLiteral(".planting"));
    const QByteArray to = Encoded(victim);
    const QByteArray folder = Encoded(QFileInfo(name).absolutePath());
    m_pid = ::fork();
    if (m_pid == 0) {
      if (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) _exit(3);
      // Woken as soon as a name in the folder goes, the link made beforehand.
      const int watch = ::inotify_init();
      ::inotify_add_watch(watch, folder.constData(), IN_DELETE | IN_MOVED_FROM | IN_CREATE);
      char events[4096];
      for (;;) {
        ::symlink(to.constData(), aside.constData());
        ::rename(aside.constData(), target.constData());
        ::symlink(to.constData(), aside.constData());
        if (::read(watch, events, sizeof events) < 0) _exit(4);
      }
    }
  }
  ~LinkPlanter() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  LinkPlanter(const LinkPlanter&) = delete;
  LinkPlanter& operator=(const LinkPlanter&) = delete;

 private:
  pid_t m_pid = -1;
};

class BackupSharedFolderTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    m_umask = ::umask(022);  // the usual one, under which files were made 0644
    // Other accounts reach the folders below (each keeps its own mode).
    ::chmod(Encoded(m_scratch.path()).constData(), 0711);
    m_victims = m_scratch.filePath(QStringLiteral("root-only"));
    MakeFolder(m_victims, 0700);
    m_secret = m_victims + QStringLiteral("/secret");
    WriteShared(m_secret, "root's own file");
  }
  void TearDown() override {
    ::umask(m_umask);
    backup::SetStagingBesideArchiveHook({});
    backup::SetStagedSnapshotHook({});
    BackupTest::TearDown();
  }
  backup::ManualBackupResult Run(const QString& path, const data::BackupSettings& s = DefaultSettings()) {
    return backup::RunManualBackup(path, kSharedFolderTime, s, Transfers(), m_transferFiles, m_cancel);
  }
  // Sets where the staged copy lay, its mode and its folder's mode and owner, at each backup.
  void WatchStaging() {
    backup::SetStagedSnapshotHook([this](const QString& staged) {
      struct stat folder {};
      ::lstat(Encoded(QFileInfo(staged).absolutePath()).constData(), &folder);
      m_staged = staged;
      m_stagedMode = ModeOf(staged);
      m_stagingMode = folder.st_mode & 07777;
      m_stagingOwner = folder.st_uid;
    });
  }

  mode_t m_umask = 022;
  QString m_victims;
  QString m_secret;
  QString m_staged;
  mode_t m_stagedMode = 0;
  mode_t m_stagingMode = 0;
  uid_t m_stagingOwner = 1;
};

// The staging folder beside an archive once had the fixed name
// .T_Zip-<pid>, and what stood there was emptied and used, links followed:
// a link to a folder of root's left it empty, one to the data folder took
// the book with it, and a folder of another account collected a copy of the
// book. Now the run makes a folder of its own under a name no one can
// foresee, 0700, and removes it afterwards; what was planted stays as it was.
TEST_F(BackupSharedFolderTest, TheStagingFolderBesideTheArchiveIsNewAndPrivateAndNothingPlantedIsUsed) {
  const QString share = m_scratch.filePath(QStringLiteral("share"));
  const QString planted = share + QStringLiteral("/.T_Zip-%1").arg(QCoreApplication::applicationPid());
  backup::SetStagingBesideArchiveHook([] { return true; });
  WatchStaging();
  // The data folder's files but the book's log, which comes and goes with the open book.
  const auto dataFiles = [this] {
    QStringList files = Entries(m_app->Path());
    files.removeIf([](const QString& name) {
      return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
    });
    return files.join(QLatin1Char(' ')).toStdString();
  };
  const std::string dataFolder = dataFiles();
  struct Case {
    const char* what;
    QString link;  // a link planted to this folder, or else a folder of nobody's
  };
  for (const Case& c :
       {Case{"a link to a folder of root's", m_victims}, Case{"a link to the data folder", m_app->Path()},
        Case{"a folder of another account", {}}}) {
    SCOPED_TRACE(c.what);
    QDir(share).removeRecursively();
    MakeFolder(share, 0755);
    if (!c.link.isEmpty()) {
      ASSERT_EQ(::symlink(Encoded(c.link).constData(), Encoded(planted).constData()), 0);
    } else {
      MakeFolder(planted, 0755, kNobody);
    }
    m_staged.clear();

    EXPECT_EQ(Run(share + QStringLiteral("/backup.zip")).Text(), QStringLiteral("备份成功！"));

    EXPECT_EQ(ReadShared(m_secret), QByteArray("root's own file"));
    EXPECT_EQ(dataFiles(), dataFolder) << "the data folder is as it was";
    EXPECT_EQ(Entries(share),
              (QStringList{QStringLiteral(".T_Zip-%1").arg(QCoreApplication::applicationPid()),
                           QStringLiteral("backup.zip")}))
        << "what was planted stays, the run's own folder goes";
    if (c.link.isEmpty()) {
      EXPECT_EQ(Entries(planted), QStringList()) << "no copy of the book for nobody";
    }
    EXPECT_TRUE(c.link.isEmpty() || IsLink(planted));
    EXPECT_EQ(QFileInfo(QFileInfo(m_staged).absolutePath()).absolutePath(), share) << m_staged.toStdString();
    EXPECT_FALSE(m_staged.startsWith(planted + QLatin1Char('/'))) << m_staged.toStdString();
    EXPECT_EQ(m_stagingMode, mode_t(0700));
    EXPECT_EQ(m_stagingOwner, ::geteuid());
    EXPECT_EQ(m_stagedMode, mode_t(0600));
    EXPECT_NE(CheckStagedDataFile(share + QStringLiteral("/backup.zip")).left(1), QStringLiteral("<"));
  }
}

// A backup killed midway leaves its staging folder and its partial archive;
// the next backup into the folder removes them, but only what is provably a
// leftover of this account's: its own naming, its own files, no link, and
// no run that still holds it.
TEST_F(BackupSharedFolderTest, LeftoversGoOnlyWhenTheyAreOursAndNoRunHoldsThem) {
  const QString share = m_scratch.filePath(QStringLiteral("share"));
  MakeFolder(share, 0755);
  const auto at = [&share](const char* name) { return share + QLatin1Char('/') + QString::fromUtf8(name); };
  MakeFolder(at(".T_Zip-4242"), 0755);
  WriteShared(at(".T_Zip-4242/26.1_出纳_手动备份_20240301_data.bak"), "a staged copy of a killed run");
  MakeFolder(at(".T_Zip-Ab12Cd"), 0700);  // a run that still goes on holds it
  const int running = ::open(Encoded(at(".T_Zip-Ab12Cd")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);
  MakeFolder(at(".T_Zip-Zz99Yy"), 0755, kNobody);
  WriteShared(at(".T_Zip-Zz99Yy/keep"), "nobody's");
  ASSERT_EQ(::symlink(Encoded(m_victims).constData(), Encoded(at(".T_Zip-Link01")).constData()), 0);
  WriteShared(at("old.zip.zoravin-partial.Qq11Ww"), "half an archive of ours");
  WriteShared(at("old.zip.zoravin-partial"), "half an archive of an earlier version");
  WriteShared(at("nobodys.zip.zoravin-partial"), "nobody's");
  ASSERT_EQ(::chown(Encoded(at("nobodys.zip.zoravin-partial")).constData(), kNobody, kNogroup), 0);
  ASSERT_EQ(::symlink(Encoded(m_secret).constData(), Encoded(at("link.zip.zoravin-partial")).constData()), 0);

  EXPECT_EQ(Run(at("backup.zip")).Text(), QStringLiteral("备份成功！"));
  ::close(running);

  EXPECT_EQ(Entries(share), (QStringList{QStringLiteral(".T_Zip-Ab12Cd"), QStringLiteral(".T_Zip-Link01"),
                                         QStringLiteral(".T_Zip-Zz99Yy"), QStringLiteral("backup.zip"),
                                         QStringLiteral("link.zip.zoravin-partial"),
                                         QStringLiteral("nobodys.zip.zoravin-partial")}));
  EXPECT_EQ(ReadShared(at(".T_Zip-Zz99Yy/keep")), QByteArray("nobody's"));
  EXPECT_EQ(ReadShared(m_secret), QByteArray("root's own file"));
  EXPECT_EQ(Entries(m_victims), QStringList{QStringLiteral("secret")});
}

// The partial archive was removed and opened again by its fixed name, so a
// link another account raced into that name made the backup overwrite the
// file it pointed to (a root file of 0600 here). Now the partial archive has
// a name of the run's own, made new, and the link is never opened.
TEST_F(BackupSharedFolderTest, ALinkRacedIntoThePartialArchivesNameIsNeverWrittenThrough) {
  const QString drop = m_scratch.filePath(QStringLiteral("drop"));
  MakeFolder(drop, 01777);  // every account may put files here, as in /tmp
  const QString target = drop + QStringLiteral("/backup.zip");
  data::BackupSettings s = DefaultSettings();
  s.BakWithPrintStyles = 0;
  {
    const LinkPlanter planter(target + QStringLiteral(".zoravin-partial"), m_secret);
    for (int run = 0; run < 12; ++run) {
      SCOPED_TRACE(run);
      ASSERT_EQ(Run(target, s).Text(), QStringLiteral("备份成功！"));
      ASSERT_EQ(ReadShared(m_secret), QByteArray("root's own file"));
    }
  }
  EXPECT_FALSE(IsLink(target));
  EXPECT_EQ(ModeOf(target), mode_t(0600));
  EXPECT_NE(CheckStagedDataFile(target).left(1), QStringLiteral("<"));
}

// A name another account holds at the archive's own name (a link of its own
// in a folder every account may write) is refused before anything is
// written, and again where it is planted while the archive is made.
TEST_F(BackupSharedFolderTest, AnArchiveNameAnotherAccountHoldsIsRefused) {
  const QString drop = m_scratch.filePath(QStringLiteral("drop"));
  MakeFolder(drop, 01777);
  const QString target = drop + QStringLiteral("/backup.zip");
  ASSERT_EQ(::symlink(Encoded(m_secret).constData(), Encoded(target).constData()), 0);
  ASSERT_EQ(::lchown(Encoded(target).constData(), kNobody, kNogroup), 0);
  const QString refused = QStringLiteral(
                              "备份失败！详细信息：文件名【%1】已被其他账户（nobody）的文件或链接占用，"
                              "本软件不会覆盖它，请换一个文件名或文件夹！")
                              .arg(plat::OperatorWords(target));

  EXPECT_EQ(Run(target).Text(), refused);
  EXPECT_EQ(ReadShared(m_secret), QByteArray("root's own file"));
  EXPECT_TRUE(IsLink(target));
  EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());

  // Planted after the look, while the archive is written.
  ASSERT_TRUE(QFile::remove(target));
  backup::SetStagedSnapshotHook([&](const QString&) {
    ::symlink(Encoded(m_secret).constData(), Encoded(target).constData());
    ::lchown(Encoded(target).constData(), kNobody, kNogroup);
  });
  EXPECT_EQ(Run(target).Text(), refused);
  EXPECT_EQ(ReadShared(m_secret), QByteArray("root's own file"));
  EXPECT_EQ(Entries(drop), QStringList{QStringLiteral("backup.zip")}) << "no partial archive stays";
  EXPECT_TRUE(DataRows(QStringLiteral("select * from xt_baklog")).isEmpty());
}

// A folder in which, or on whose path, another account may rename or remove
// entries is no place for a backup: that account could swap the archive or
// the folder for its own. The backup is refused naming the folder; one that
// keeps each entry to its owner (the sticky bit) takes it.
TEST_F(BackupSharedFolderTest, AFolderAnotherAccountCanChangeIsRefusedInTheOperatorsWords) {
  const QString tail = QStringLiteral(
      "，其中的备份文件可能被其他账户替换或删除，本软件不在这里备份！请选择只有本账户可以写入的文件夹");
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    const char* below;  // the archive's folder below it, 0700 and ours; "" for the folder itself
    QString why;        // "" where the backup is made
  };
  const QString chmod = QStringLiteral("，或执行【chmod go-w \"%1\"】后再备份！");
  for (const Case& c :
       {Case{"nobodys", 0755, kNobody, "",
             QStringLiteral("属于其他账户（nobody）") + tail + QStringLiteral("！")},
        Case{"open", 0777, 0, "", QStringLiteral("其他账户也可以写入") + tail + chmod},
        Case{"others", 0703, 0, "", QStringLiteral("其他账户也可以写入") + tail + chmod},
        Case{"open-above", 0777, 0, "mine", QStringLiteral("其他账户也可以写入") + tail + chmod},
        Case{"sticky", 01777, 0, "", QString()}, Case{"private", 0700, 0, "mine", QString()}}) {
    SCOPED_TRACE(c.name);
    const QString open = m_scratch.filePath(QString::fromUtf8(c.name));
    MakeFolder(open, c.mode, c.owner);
    const QString folder = *c.below == 0 ? open : open + QLatin1Char('/') + QString::fromUtf8(c.below);
    if (folder != open) MakeFolder(folder, 0700);
    const QString target = folder + QStringLiteral("/backup.zip");
    // Another account that tries to lead the archive into root's file.
    const LinkPlanter planter(target + QStringLiteral(".zoravin-partial"), m_secret);

    const QString text = Run(target).Text();

    EXPECT_EQ(ReadShared(m_secret), QByteArray("root's own file"));
    if (c.why.isEmpty()) {
      EXPECT_EQ(text, QStringLiteral("备份成功！"));
      EXPECT_EQ(ModeOf(target), mode_t(0600));
      continue;
    }
    QString expected =
        QStringLiteral("备份失败！详细信息：备份文件夹【%1】").arg(plat::OperatorWords(folder));
    if (folder != open) expected += QStringLiteral("所在的文件夹【%1】").arg(plat::OperatorWords(open));
    expected += c.why.contains(QLatin1String("%1")) ? c.why.arg(plat::OperatorWords(open)) : c.why;
    EXPECT_EQ(text, expected);
    // The exit backup into it as the configured folder says the same, and
    // leaves no archive elsewhere that the operator would not look for.
    data::BackupSettings s = DefaultSettings();
    s.BakFolder = folder + QLatin1Char('/');
    EXPECT_EQ(backup::RunExitBackup(kSharedFolderTime, s, Transfers(), m_transferFiles, m_cancel), expected);
    QStringList ours = Entries(folder);
    ours.removeIf([&folder](const QString& name) {
      struct stat st {};
      // Nobody's planting comes and goes meanwhile.
      return ::lstat(Encoded(folder + QLatin1Char('/') + name).constData(), &st) != 0 ||
             st.st_uid != ::geteuid();
    });
    EXPECT_EQ(ours.join(QLatin1Char(' ')).toStdString(), "")
        << "nothing is written there (what nobody planted aside)";
    EXPECT_TRUE(QDir(AppPath(QStringLiteral("自动备份数据"))).entryList(QDir::Files).isEmpty());
  }
  EXPECT_TRUE(DataRows(QStringLiteral("select accountname from xt_baklog")).size() == 2);
}

// What holds the book is the account's alone: the archive 0600 (it was 0644
// under the usual umask, and every account of the installation holds the
// key), the automatic backups' folder and T_Zip 0700 (an earlier 0755 one
// is made so), the staged copy 0600.
TEST_F(BackupSharedFolderTest, ArchivesAndStagedCopiesAreTheAccountsAlone) {
  MakeFile(QStringLiteral("Print/a.fr3"));
  MakeFolder(AppPath(QStringLiteral("自动备份数据")), 0755);
  MakeFolder(AppPath(QStringLiteral("T_Zip")), 0755);
  WatchStaging();
  const QString manual = m_scratch.filePath(QStringLiteral("manual.zip"));

  ASSERT_EQ(Run(manual).Text(), QStringLiteral("备份成功！"));
  EXPECT_EQ(ModeOf(manual), mode_t(0600));
  EXPECT_EQ(QFileInfo(m_staged).absolutePath(),
            QFileInfo(AppPath(QStringLiteral("T_Zip"))).absoluteFilePath());
  EXPECT_EQ(m_stagedMode, mode_t(0600));
  EXPECT_EQ(m_stagingMode, mode_t(0700));

  ASSERT_EQ(
      backup::RunExitBackup(kSharedFolderTime, DefaultSettings(), Transfers(), m_transferFiles, m_cancel),
      QString());
  EXPECT_EQ(ModeOf(AppPath(QStringLiteral("自动备份数据"))), mode_t(0700));
  const QStringList archives = QDir(AppPath(QStringLiteral("自动备份数据"))).entryList(QDir::Files);
  ASSERT_EQ(archives.size(), 1);
  EXPECT_EQ(ModeOf(AppPath(QStringLiteral("自动备份数据/")) + archives[0]), mode_t(0600));
}

}  // namespace
}  // namespace backuptest
