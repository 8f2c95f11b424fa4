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

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(FtpSessionTest, FolderListingStoreAndAppendOverOneConnection) {
  nettest::LocalFtpServer server;
  ASSERT_NE(server.Port(), 0);
  QTemporaryDir local;
  QFile a(local.filePath("a")), b(local.filePath("b"));
  ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
  a.write("first-");
  b.write("second");
  a.close();
  b.close();
  {
    FtpSession ftp({QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("bak"), QStringLiteral("ftp-密码-1"), 10000});
    ftp.Connect();
    EXPECT_TRUE(ftp.Features().contains(QStringLiteral("UTF8")));
    EXPECT_EQ(ftp.Quote(QStringLiteral("NOOP")), 200);
    EXPECT_EQ(ftp.Quote(QStringLiteral("OPTS NOSUCH")), 501);  // a refusal is a code, not an error
    EXPECT_EQ(ftp.NameList(QString()), QStringList());
    ftp.MakeDir(QStringLiteral("备份"));
    ftp.MakeDir(QStringLiteral("备份/子 目录"));
    EXPECT_EQ(ftp.NameList(QString()), QStringList{QStringLiteral("备份")});
    ftp.StoreEmpty(QStringLiteral("备份/子 目录"), QStringLiteral("数据.zip"));
    ftp.Append(QStringLiteral("备份/子 目录"), QStringLiteral("数据.zip"), local.filePath("a"));
    ftp.Append(QStringLiteral("备份/子 目录"), QStringLiteral("数据.zip"), local.filePath("b"));
    EXPECT_THROW(ftp.MakeDir(QStringLiteral("missing/parent")), plat::NetError);
  }
  EXPECT_EQ(ReadAll(server.Home() + QStringLiteral("/备份/子 目录/数据.zip")), QByteArray("first-second"));
  EXPECT_EQ(server.Journal().count(QStringLiteral("USER bak")), 1);  // one control connection
  EXPECT_EQ(server.Journal().count(QStringLiteral("PASS")), 1);
}

TEST(FtpSessionTest, RefusedLoginAndClosedPortRaiseWithoutThePassword) {
  nettest::LocalFtpServer server;
  for (const quint16 port : {server.Port(), nettest::UnusedPort()}) {
    FtpSession ftp({QStringLiteral("127.0.0.1"), port, QStringLiteral("bak"), QStringLiteral("wrong-口令"), 10000});
    try {
      ftp.Connect();
      ADD_FAILURE() << "connected on " << port;
    } catch (const plat::NetError& e) {
      EXPECT_FALSE(e.Message().isEmpty());
      EXPECT_FALSE(e.Message().contains(QStringLiteral("wrong-口令")));
    }
  }
}
