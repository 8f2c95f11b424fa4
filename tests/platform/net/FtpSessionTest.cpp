/*
 * Drives FtpSession against an FTP server on the loopback address and judges the result from the
 * server's side. The stored files are read straight from the server's home folder, and its journal
 * of received commands shows how many connections, logins and transfers took place. A session must
 * be connected before any other call, and it says goodbye when it is destroyed. The remaining
 * tests cover an upload stopped by its callback and connections that cannot be made.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "LocalFtpServer.h"
#include "LocalHttpServer.h"
#include "platform/base/AppException.h"
#include "platform/net/FtpSession.h"

using plat::net::FtpSession;

namespace {

// The marker keeps an absent file apart from an empty one, which matters for the zero-byte upload.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The sequence 5, 42, 79 and so on repeats after 253 bytes. That is an odd length, so blocks of a
// power-of-two size start at different points, and a lost or swapped block changes the data.
QByteArray Pattern(qint64 size) {
  QByteArray data(size, '\0');
  for (qint64 i = 0; i < size; ++i) data[i] = char((i * 37 + 5) % 253);
  return data;
}

}  // namespace

TEST(FtpSessionTest, FolderListingAndStoresOverOneConnection) {
  nettest::LocalFtpServer server;
  ASSERT_NE(server.Port(), 0);
  QTemporaryDir local;
  // Two full reads and a remainder, so the progress callback must run at least three times.
  const QByteArray big = Pattern(2 * plat::net::kFtpReadSize + 12345);
  ASSERT_TRUE(WriteFile(local.filePath("big"), big));
  ASSERT_TRUE(WriteFile(local.filePath("small"), "small"));
  ASSERT_TRUE(WriteFile(local.filePath("empty"), QByteArray()));
  const QString folder = QStringLiteral("备份/子 目录");
  QList<qint64> reads;
  {
    // The inner scope ends the session before the journal is examined; QUIT is sent only then.
    FtpSession ftp({QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("bak"),
                    QStringLiteral("ftp-密码-1"), 10000});
    ftp.Connect();
    EXPECT_TRUE(ftp.Features().contains(QStringLiteral("UTF8")));
    EXPECT_EQ(ftp.Quote(QStringLiteral("NOOP")), 200);
    EXPECT_EQ(ftp.Quote(QStringLiteral("OPTS NOSUCH")), 501);  // a refusal is a code, not an error
    EXPECT_EQ(ftp.NameList(QString()), QStringList());
    ftp.MakeDir(QStringLiteral("备份"));
    // Parents are created one level at a time; MakeDir raises when the parent does not exist, as
    // checked below.
    ftp.MakeDir(folder);
    EXPECT_EQ(ftp.NameList(QString()), QStringList{QStringLiteral("备份")});
    // The callback receives the running total, not the size of the last read, and returns true to
    // go on.
    ftp.Store(folder, QStringLiteral("数据.zip"), local.filePath("big"), [&reads](qint64 done) {
      reads << done;
      return true;
    });
    EXPECT_EQ(ReadAll(server.Home() + QStringLiteral("/备份/子 目录/数据.zip")), big);
    ftp.Store(folder, QStringLiteral("数据.zip"), local.filePath("small"));  // replaces, never appends
    ftp.Store(folder, QStringLiteral("空.zip"), local.filePath("empty"));
    // A missing local file is a FileError and must not reach the server: the journal below counts
    // three STOR commands, for the big, small and empty files.
    EXPECT_THROW(ftp.Store(folder, QStringLiteral("x.zip"), local.filePath("missing")), plat::FileError);
    EXPECT_THROW(ftp.MakeDir(QStringLiteral("missing/parent")), plat::NetError);
  }
  EXPECT_EQ(ReadAll(server.Home() + QStringLiteral("/备份/子 目录/数据.zip")), QByteArray("small"));
  EXPECT_EQ(ReadAll(server.Home() + QStringLiteral("/备份/子 目录/空.zip")), QByteArray());
  // The big file went out in reads of at most 1 MiB, the last one ending it.
  ASSERT_GE(reads.size(), 3);
  EXPECT_EQ(reads.last(), big.size());
  for (qsizetype i = 0; i < reads.size(); ++i) {
    // Consecutive totals are subtracted to get each read's size; the first is measured from 0.
    EXPECT_LE(reads[i] - (i ? reads[i - 1] : 0), plat::net::kFtpReadSize) << i;
  }
  const QStringList journal = server.Journal();
  EXPECT_EQ(journal.filter(QStringLiteral("STOR ")).size(), 3);
  EXPECT_TRUE(journal.filter(QStringLiteral("APPE ")).isEmpty());
  EXPECT_EQ(journal.count(QStringLiteral("USER bak")), 1);  // one control connection
  // count compares whole entries, so this also shows that the password is not journalled with the
  // command.
  EXPECT_EQ(journal.count(QStringLiteral("PASS")), 1);
  EXPECT_EQ(journal.count(QStringLiteral("QUIT")), 1);  // leave taken when the session ends
}

TEST(FtpSessionTest, StoreStoppedByTheCallerRaisesAndKeepsWhatArrived) {
  nettest::LocalFtpServer server;
  QTemporaryDir local;
  const QByteArray data = Pattern(4 * plat::net::kFtpReadSize);
  ASSERT_TRUE(WriteFile(local.filePath("data"), data));
  FtpSession ftp({QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("bak"),
                  QStringLiteral("ftp-密码-1"), 10000});
  ftp.Connect();
  try {
    // The callback returns false once two reads' worth of the four has gone out.
    ftp.Store(QString(), QStringLiteral("part.zip"), local.filePath("data"),
              [](qint64 done) { return done < 2 * plat::net::kFtpReadSize; });
    ADD_FAILURE() << "the store was not stopped";
  } catch (const plat::AppException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Upload cancelled."));
  }
  const QByteArray remote = ReadAll(server.Home() + QStringLiteral("/part.zip"));
  EXPECT_LT(remote.size(), data.size());
  // How much arrives before the stop is not fixed, so the remote file only has to be a shorter,
  // unaltered beginning of the data.
  EXPECT_EQ(remote, data.left(remote.size()));
}

TEST(FtpSessionTest, RefusedLoginAndClosedPortRaiseWithoutThePassword) {
  nettest::LocalFtpServer server;
  // The first port answers and refuses the login, the second has no listener; both must surface as
  // a NetError.
  for (const quint16 port : {server.Port(), nettest::UnusedPort()}) {
    FtpSession ftp(
        {QStringLiteral("127.0.0.1"), port, QStringLiteral("bak"), QStringLiteral("wrong-口令"), 10000});
    try {
      ftp.Connect();
      ADD_FAILURE() << "connected on " << port;
    } catch (const plat::NetError& e) {
      EXPECT_FALSE(e.Message().isEmpty());
      EXPECT_FALSE(e.Message().contains(QStringLiteral("wrong-口令")));
    }
  }
}
