// The line that names a book kept beside the new one: the name reads whole in
// a box of any width, and the older kept books removed are told with why they
// went (beyond the limit, or for lack of room).
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStorageInfo>

#include "DataFixture.h"
#include "book/BookReplacement.h"
#include "book/DataCompaction.h"
#include "data/ConnectionDefinitions.h"
#include "platform/fs/Files.h"
#include "support/MissingTool.h"
#include "support/MountNamespace.h"
#include "support/QtPrinters.h"
#include "support/WrappedLines.h"

namespace {

class KeptBookLine : public datatest::DataTest {
 protected:
  // Older kept books beside the data file, one of each minute before 09:00.
  void KeepOlder(int count) {
    for (int i = 1; i <= count; ++i) {
      const QString path =
          data::KeptBookPath(data::KeepReplaced::Repair, QDateTime(QDate(2024, 3, 1), QTime(8, 60 - i)));
      plat::fs::WriteWholeFile(path, "kept");
    }
  }
  // A compaction that keeps the book it replaces, as the repair runs it; the line it tells.
  QString CompactAndKeep(int& removed) {
    QString line;
    data::CompactionOptions options;
    options.keepReplaced = data::KeepReplaced::Repair;
    options.onKept = [&line, &removed](const QString& keptAs, int removedOlder) {
      removed = removedOlder;
      line = data::KeptBookText(keptAs, removedOlder);
    };
    EXPECT_EQ(data::CompactDataFile(options), data::kCompactDone);
    return line;
  }
};

// The name as the operator reads it: the joiners that hold it together are not seen.
QString AsRead(QString text) { return text.remove(QChar(0x2060)); }

// "【TP_datacfg26.1.mdb.修复前_" on one line and "20240305090000】" on the
// next: a name the operator looks for must read whole at every width.
TEST_F(KeptBookLine, TheNameNeverWrapsInsideItsBrackets) {
  const QString kept =
      data::KeptBookPath(data::KeepReplaced::Repair, QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
  const QString text = QStringLiteral("修复成功！") + data::KeptBookText(kept, 0);
  const QString name = QFileInfo(kept).fileName();
  EXPECT_TRUE(AsRead(text).contains(QStringLiteral("【") + name + QStringLiteral("】")))
      << AsRead(text).toStdString();
  const qsizetype open = text.indexOf(QStringLiteral("【"));
  const qsizetype close = text.indexOf(QStringLiteral("】"));
  const QFont font = QGuiApplication::font();
  const int nameWidth = QFontMetrics(font).horizontalAdvance(name);
  QStringList splitAt;
  for (int width = nameWidth / 3; width <= 3 * nameWidth; width += 7) {
    for (const auto& [start, length] : testsupport::WrappedLines(text, font, width)) {
      if (start > open + 1 && start <= close) splitAt << QString::number(width);
    }
  }
  EXPECT_TRUE(splitAt.isEmpty()) << "the name wraps at widths "
                                 << splitAt.join(QStringLiteral(", ")).toStdString();
}

TEST_F(KeptBookLine, OlderBooksBeyondTheLimitAreToldAsSuch) {
  KeepOlder(data::kKeptBooksLimit);
  int removed = -1;
  const QString line = CompactAndKeep(removed);
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(AsRead(line).endsWith(QStringLiteral("】，较早保留的 1 份已删除（最多保留最近 3 份）！")))
      << AsRead(line).toStdString();
}

// With less room in the data folder than two books, the older kept books go
// to leave room for the next step: the line says it was the room, not the limit.
TEST_F(KeptBookLine, OlderBooksRemovedForRoomAreToldAsSuchInsideTheNamespace) {
  if (qEnvironmentVariableIsEmpty(testsupport::kMountedFolderEnv)) {
    GTEST_SKIP() << "runs inside the mount namespace of OlderBooksRemovedForRoomAreToldAsSuch";
  }
  ASSERT_TRUE(AppPath(QString()).startsWith(qEnvironmentVariable(testsupport::kMountedFolderEnv)));
  KeepOlder(2);
  const qint64 book = QFileInfo(data::DataFilePath()).size();
  // Room for the compaction's copy, and less than two books once the old one is kept.
  const qint64 leave = book * 5 / 2;
  const qint64 free = QStorageInfo(AppPath(QString())).bytesAvailable();
  ASSERT_GT(free, leave + 64 * 1024);
  plat::fs::WriteWholeFile(AppPath(QStringLiteral("filler")), QByteArray(free - leave, 'f'));

  int removed = -1;
  const QString line = CompactAndKeep(removed);
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(data::KeptBooks().size(), 1);
  EXPECT_TRUE(AsRead(line).endsWith(QStringLiteral("】，较早保留的 2 份已删除（磁盘空间不足）！")))
      << AsRead(line).toStdString();
}

TEST(KeptBookLineWithLittleRoom, OlderBooksRemovedForRoomAreToldAsSuch) {
  QTemporaryDir folder;
  const testsupport::MountedRun run = testsupport::RunWithTmpfs(
      folder.path(), QStringLiteral("size=64m"),
      QStringLiteral("KeptBookLine.OlderBooksRemovedForRoomAreToldAsSuchInsideTheNamespace"),
      {QStringLiteral("TMPDIR=") + folder.path()});
  EXPECT_MOUNTED_RUN_PASSED(run);
}

}  // namespace
