/*
 * Checks AppendErrorLogLine, which adds an entry to a UTF-16 little-endian text file named after
 * the current day in the folder it is given. The fixture pins Clock to one moment, so the file
 * name is known beforehand, and releases it after the test. Entries go in through the call under
 * test, come back as raw bytes through Get, and Text decodes them while checking the even length
 * and the single byte-order mark.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <thread>
#include <vector>

#include "FsTestUtil.h"
#include "platform/base/Clock.h"
#include "platform/fs/ErrorLogFile.h"

namespace plat::fs {
namespace {

using fstest::Get;
using fstest::Put;

// The text of a log file after the U+FEFF that opens it; no other U+FEFF may follow.
QString Text(const QByteArray& bytes) {
  // These are EXPECTs because gtest's ASSERT macros need a void function. The loop bound below
  // therefore has to cope with an odd length, and leaves out a lone last byte.
  EXPECT_EQ(bytes.size() % 2, 0);
  EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
  QString text;
  for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
    // Low byte first: 20 52 gives 0x20 | 0x52 << 8 = 0x5220, 删. Without the uchar casts a byte
    // from 0x80 up could sign-extend and spoil the other half.
    text +=
        QChar(static_cast<char16_t>(static_cast<uchar>(bytes[i]) | static_cast<uchar>(bytes[i + 1]) << 8));
  }
  EXPECT_FALSE(text.contains(QChar(0xFEFF)));
  return text;
}

class ErrorLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
  }
  // The fixed time is static state, so it would otherwise reach the tests that run later.
  void TearDown() override { Clock::Reset(); }
  QString P(const QString& name) const { return m_dir.filePath(name); }

  QTemporaryDir m_dir;
};

// One byte-order mark opens the file; the entries follow as they were given.
TEST_F(ErrorLogFileTest, TheFileOpensWithOneByteOrderMark) {
  const QString first = QStringLiteral("[2024-03-05 14:07:31] [A_10003] [0_-1_0] 删除失败\r\n");
  const QString second = QStringLiteral("[2024-03-05 14:07:32] [] [0_57_-1] line one\r\nline two\r\n");
  AppendErrorLogLine(P("ErrorLog"), first);
  // The trailing slash must lead to the same folder, since both entries are read back from one
  // file.
  AppendErrorLogLine(P("ErrorLog/"), second);

  const QByteArray bytes = Get(P("ErrorLog/2024-03-05.txt"));
  // The explicit length keeps the closing zero byte, the high half of '['.
  QByteArray expected("\xFF\xFE[\0", 4);
  EXPECT_EQ(bytes.left(4), expected);
  EXPECT_EQ(bytes.count(QByteArray("\xFF\xFE")), 1);
  EXPECT_EQ(Text(bytes), first + second);
}

TEST_F(ErrorLogFileTest, ANewDayStartsANewFile) {
  AppendErrorLogLine(P("ErrorLog"), "before midnight\r\n");
  Clock::SetFixed(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)));
  AppendErrorLogLine(P("ErrorLog"), "after midnight\r\n");
  EXPECT_EQ(Text(Get(P("ErrorLog/2024-03-05.txt"))), QStringLiteral("before midnight\r\n"));
  EXPECT_EQ(Text(Get(P("ErrorLog/2024-03-06.txt"))), QStringLiteral("after midnight\r\n"));
}

TEST_F(ErrorLogFileTest, UnwritableFolderDropsTheEntryQuietly) {
  Put(P("file"), "x");
  EXPECT_NO_THROW(AppendErrorLogLine(P("file/ErrorLog"), "lost\r\n"));
  EXPECT_EQ(Get(P("file")), "x");
}

TEST_F(ErrorLogFileTest, EntriesFromManyThreadsNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 200;
  // Entry i of thread t is stored at t * 200 + i, so entry 5 of thread 2 is at 405, with 50 + 185
  // = 235 filler characters.
  QStringList written;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) {
      // Long, varied entries so that a torn write would show.
      written << QStringLiteral("[T%1] entry %2 ").arg(t).arg(i) +
                     QString(50 + (i * 37) % 400, QChar(u'错' + t)) + QStringLiteral("\r\n");
    }
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) AppendErrorLogLine(P("ErrorLog"), written[t * kPerThread + i]);
    });
  }
  for (std::thread& thread : threads) thread.join();

  QStringList entries;
  for (const QString& line :
       Text(Get(P("ErrorLog/2024-03-05.txt"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    entries << line + QStringLiteral("\r\n");
  }
  // The order among threads is not fixed, so both lists are sorted; a lost, doubled or torn entry
  // still makes them differ.
  std::sort(entries.begin(), entries.end());
  written.sort();
  EXPECT_EQ(entries, written);
}

}  // namespace
}  // namespace plat::fs
