#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "book/CompactionFiles.h"
#include "support/HardLinksRefused.h"

namespace {

QString Probe(const QTemporaryDir& dir, const QString& suffix) {
  return dir.filePath(QStringLiteral(".link-probe-%1%2").arg(::getpid()).arg(suffix));
}

void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

QStringList Probes(const QTemporaryDir& dir) {
  return QDir(dir.path())
      .entryList({QStringLiteral(".link-probe-*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A probe a killed run of the same pid left (a container repeats pids) is not
// taken for this run's: the folder is judged by a probe of its own, and one
// that cannot be made counts as a folder without links.
TEST(LinkProbe, AProbeLeftByAnotherRunOfTheSamePidDoesNotMakeAFolderWithoutLinksPassForOneWithThem) {
  QTemporaryDir dir;
  Touch(Probe(dir, QString()));
  Touch(Probe(dir, QStringLiteral(".2")));
  EXPECT_TRUE(data::HardLinksMade(dir.path()));
  {
    testsupport::HardLinksRefused refused;
    EXPECT_FALSE(data::HardLinksMade(dir.path()));
    EXPECT_EQ(refused.Refused(), 1);
  }
  EXPECT_FALSE(data::HardLinksMade(dir.filePath(QStringLiteral("no-such-folder"))));
  EXPECT_EQ(Probes(dir).size(), 2) << "the probe makes and removes only names of its own";
}

// The start removes what killed runs left, and nothing else: a live run's
// probe (it holds a lock), a link or another account's file of that name stay.
TEST(LinkProbe, TheStartRemovesTheProbesOfRunsThatAreGoneOnly) {
  QTemporaryDir dir;
  Touch(Probe(dir, QString()));
  Touch(Probe(dir, QStringLiteral(".2")));
  Touch(Probe(dir, QStringLiteral("-a1B2c3")));
  const QString live = Probe(dir, QStringLiteral("-Live00"));
  Touch(live);
  ASSERT_EQ(
      ::link(QFile::encodeName(live).constData(), QFile::encodeName(live + QStringLiteral(".2")).constData()),
      0);
  const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const QString target = dir.filePath(QStringLiteral("kept"));
  Touch(target);
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                      QFile::encodeName(Probe(dir, QStringLiteral("-Link00"))).constData()),
            0);
  const QString others = Probe(dir, QStringLiteral("-Other0"));
  Touch(others);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
  }

  EXPECT_EQ(data::RemoveDeadLinkProbes(dir.path()), root ? 3 : 4);
  QStringList left{QFileInfo(live).fileName(), QFileInfo(live).fileName() + QStringLiteral(".2"),
                   QFileInfo(Probe(dir, QStringLiteral("-Link00"))).fileName()};
  if (root) left << QFileInfo(others).fileName();
  left.sort();
  EXPECT_EQ(Probes(dir), left);
  EXPECT_TRUE(QFile::exists(target)) << "a link's target is never touched";
  ::close(held);
  EXPECT_EQ(data::RemoveDeadLinkProbes(dir.path()), 2) << "once its run is gone, the probe goes too";
}

}  // namespace
