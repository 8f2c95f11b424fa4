/*
 * Checks the error log down to its bytes: one UTF-16 little-endian file per day, with each entry
 * holding the time, a code, three numbers and the message. It also settles what a caught exception
 * leaves in the log, which exceptions count as a deliberate abort and which text the operator is
 * shown. The log tests depend on CoreTest's fixed clock and temporary folder; the last two tests
 * need neither.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <stdexcept>

#include "CoreFixture.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"

namespace coretest {
namespace {

// Builds the expected bytes by hand, low byte first whatever the machine's own order: 第 (U+7B2C)
// gives 2C 7B. A character beyond U+FFFF goes out as its two surrogates.
QByteArray Utf16Le(const QString& text) {
  QByteArray bytes;
  for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  return bytes;
}

// A file that cannot be opened and an empty one both give an empty array, so comparing with
// QByteArray() does not prove that the file exists.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ErrorLogTest : public CoreTest {};

TEST_F(ErrorLogTest, LinesHaveTheExactLayoutAfterOneByteOrderMark) {
  const QString folder = m_app->Path() + QStringLiteral("/ErrorLog");
  // Makes sure that the first write below is the one that creates the folder.
  ASSERT_FALSE(QDir(folder).exists());
  const QString longText(70000, QLatin1Char('x'));  // written whole

  core::WriteErrorLog(QStringLiteral("A_10003"), QStringLiteral("database is locked"));
  // The last two arguments fill the second and third number: 57 and -1 give [0_57_-1], and leaving
  // them out gives [0_-1_0]. The line break inside the message is kept, so one entry can cover
  // several lines.
  core::WriteErrorLog(QStringLiteral("U_10000"), QStringLiteral("第一行\r\nsecond"), 57, -1);
  core::WriteErrorLog(QString(), QString());
  core::WriteErrorLog(QStringLiteral("gridtofile_10000"), longText, 0, 0);

  const QStringList lines = {
      QStringLiteral("[2024-03-05 14:07:31] [A_10003] [0_-1_0] database is locked\r\n"),
      QStringLiteral("[2024-03-05 14:07:31] [U_10000] [0_57_-1] 第一行\r\nsecond\r\n"),
      QStringLiteral("[2024-03-05 14:07:31] [] [0_-1_0] \r\n"),
      QStringLiteral("[2024-03-05 14:07:31] [gridtofile_10000] [0_0_0] ") + longText + QStringLiteral("\r\n"),
  };
  // The mark stands once before all four entries; a second one written by a later append would
  // break the comparison.
  QByteArray expected("\xFF\xFE");
  for (const QString& line : lines) expected += Utf16Le(line);
  EXPECT_EQ(FileBytes(folder + QStringLiteral("/2024-03-05.txt")), expected);
}

TEST_F(ErrorLogTest, AFailureAfterMidnightGoesToTheNewDaysFile) {
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
  core::WriteErrorLog(QStringLiteral("A_10000"), QStringLiteral("late"));
  // Two seconds on, but another date: the file is chosen from the clock at each write, not once
  // per run.
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)));
  core::WriteErrorLog(QStringLiteral("A_10000"), QStringLiteral("early"));

  EXPECT_EQ(LogEntries(QStringLiteral("2024-03-05")),
            QStringList{QStringLiteral("[2024-03-05 23:59:59] [A_10000] [0_-1_0] late\r\n")});
  EXPECT_EQ(LogEntries(QStringLiteral("2024-03-06")),
            QStringList{QStringLiteral("[2024-03-06 00:00:01] [A_10000] [0_-1_0] early\r\n")});
}

TEST_F(ErrorLogTest, AnUnwritableOrUnknownFolderDropsTheLineQuietly) {
  // The program folder is a file: no ErrorLog folder can be made inside it.
  const QString file = m_app->FilePath(QStringLiteral("plain-file"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  core::AppBaseDir = file;
  EXPECT_NO_THROW(core::WriteErrorLog(QStringLiteral("A_10000"), QStringLiteral("lost")));
  EXPECT_EQ(FileBytes(file), QByteArray());

  // No program folder known yet: nothing goes to the file system's root.
  core::AppBaseDir = QString();
  EXPECT_NO_THROW(core::WriteErrorLog(QStringLiteral("A_10000"), QStringLiteral("lost")));
  EXPECT_FALSE(QFile::exists(QStringLiteral("/ErrorLog/2024-03-05.txt")));
}

TEST_F(ErrorLogTest, ACaughtFailureIsLoggedOnceWithItsMessageAndAnAbortNotAtAll) {
  // WriteCaughtErrorLog is not given the exception and has to find the current one itself, so it
  // must be called inside the handler. Catching everything lets the thrown int reach it too.
  const auto logCaught = [](const std::function<void()>& fail) {
    try {
      fail();
    } catch (...) {
      core::WriteCaughtErrorLog(QStringLiteral("B_10008"), 7, -1);
    }
  };
  logCaught([] { throw plat::DbError(QStringLiteral("磁盘已满")); });
  logCaught([] { throw std::runtime_error("no such table: ss_sale"); });
  // An int carries no message, so its entry reads "unknown failure".
  logCaught([] { throw 42; });
  logCaught([] { throw plat::AbortMarker(); });
  core::WriteCaughtErrorLog(QStringLiteral("B_10008"));  // nothing is being handled

  // Five calls leave three entries: the abort marker and the call outside a handler add none.
  EXPECT_EQ(LogEntries(),
            (QStringList{
                QStringLiteral("[2024-03-05 14:07:31] [B_10008] [0_7_-1] 磁盘已满\r\n"),
                QStringLiteral("[2024-03-05 14:07:31] [B_10008] [0_7_-1] no such table: ss_sale\r\n"),
                QStringLiteral("[2024-03-05 14:07:31] [B_10008] [0_7_-1] unknown failure\r\n"),
            }));
}

TEST(AbortMarkerTest, OnlyTheMarkerCountsAsADeliberateAbort) {
  EXPECT_TRUE(core::IsAbortMarker(plat::AbortMarker()));
  // The exact message decides, not the type: a DbError with this text counts as an abort, while
  // one trailing space makes it an ordinary failure.
  EXPECT_TRUE(core::IsAbortMarker(plat::DbError(QStringLiteral("自定义异常处理"))));
  EXPECT_FALSE(core::IsAbortMarker(plat::DbError(QStringLiteral("自定义异常处理 "))));
  EXPECT_FALSE(core::IsAbortMarker(std::runtime_error("no such table")));
  EXPECT_EQ(core::ExceptionText(plat::DbError(QStringLiteral("表不存在"))), QStringLiteral("表不存在"));
}

// After "详细信息：" the operator reads the program's words: the thrower's
// own, a Chinese message, never a library's or the engine's English.
TEST(ShownTextTest, TheOperatorReadsTheProgramsWordsNeverALibrarys) {
  // Each case keeps a function, so ShownText runs inside the loop and a mismatch is reported with
  // its label. FileError carries two texts, of which the second is shown; with a single text, the
  // Chinese one is shown and the English ones are replaced by the fallback.
  const struct {
    const char* what;
    std::function<QString()> shown;
    QString expected;
  } cases[] = {
      {"own words",
       [] {
         return core::ShownText(plat::FileError(QStringLiteral("open failed: EACCES /x/y"),
                                                QStringLiteral("无法写入文件【y】！")));
       },
       QStringLiteral("无法写入文件【y】！")},
      {"Chinese message", [] { return core::ShownText(plat::DbError(QStringLiteral("表不存在"))); },
       QStringLiteral("表不存在")},
      {"engine text", [] { return core::ShownText(plat::DbError(QStringLiteral("no such table: ss_sale"))); },
       core::kUnexpectedFailureText},
      {"library text", [] { return core::ShownText(std::runtime_error("/home/x/a.zip: Permission denied")); },
       core::kUnexpectedFailureText},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown(), c.expected) << c.what;
  EXPECT_TRUE(core::kUnexpectedFailureText.endsWith(QStringLiteral("！")));
}

}  // namespace
}  // namespace coretest
