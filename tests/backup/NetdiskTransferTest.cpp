// The netdisk transfer against a local HTTPS server that plays the netdisk
// service: token exchange and renewal, the precreate, block and create
// requests, archives byte-identical on the server, query values that stay one
// value, and every failure with its text and log line, with nothing left on
// disk and no secret in a log line.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <atomic>

#include "MailFtpFixture.h"
#include "backup/NetdiskTransfer.h"
#include "backup/NetdiskUpload.h"
#include "data/ConfigFile.h"
#include "data/InstallSettings.h"
#include "platform/base/Clock.h"
#include "platform/net/LocalFileServer.h"
#include "platform/net/TestCertificate.h"
#include "platform/os/ProtectedText.h"

namespace {

using backup::NetdiskTransfer;

const QString kSecret = QStringLiteral("secret-key-4567");
const QString kApiKey = QStringLiteral("api-key-0123");
const QString kNetdiskFolder = QStringLiteral("备份 目录");
constexpr qint64 MiB = 1048576;

QByteArray NetdiskPattern(qint64 size, int seed) {
  QByteArray data(size, '\0');
  for (qint64 i = 0; i < size; ++i) data[i] = char((i * 131 + seed + i / 4096) % 253);
  return data;
}

QString Md5(const QByteArray& data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QStringList Values(const QJsonObject& request, const char* group, const char* name) {
  QStringList values;
  for (const QJsonValue& v :
       request.value(QLatin1String(group)).toObject().value(QLatin1String(name)).toArray()) {
    values << v.toString();
  }
  return values;
}

class NetdiskTransferTest : public transfertest::TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    ASSERT_FALSE(m_server.BaseUrl().isEmpty()) << "the local HTTPS server did not start";
    plat::os::ProtectedText::SetDefaultKeyPath(m_keyDir.filePath(QStringLiteral("secret.key")));
    plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
  }
  void TearDown() override {
    plat::Clock::Reset();
    TransferTest::TearDown();
  }

  backup::NetdiskService Service(int responseMs = 10000) const {
    backup::NetdiskService s;
    s.authUrl = s.fileUrl = s.uploadUrl = m_server.BaseUrl();
    s.apiKey = kApiKey;
    s.secretKey = kSecret;
    for (plat::net::HttpProfile* p : {&s.controlProfile, &s.blockProfile}) {
      p->connectMs = 3000;
      p->responseMs = responseMs;
      p->caBundle = m_server.CaBundle();
      p->headers = {QByteArrayLiteral("Accept: application/json;"),
                    QByteArrayLiteral("Content-Type: multipart/form-data;")};
    }
    return s;
  }
  data::BackupSettings Settings() const {
    data::BackupSettings s;
    s.NetdiskEnabled = 1;
    s.NetdiskAuthCode = QStringLiteral("good-code");
    s.NetdiskFolder = kNetdiskFolder;
    return s;
  }
  QString Send(const data::BackupSettings& s, const QStringList& files, int kind = 1, int responseMs = 10000,
               bool cancelled = false) {
    NetdiskTransfer transfer([this, responseMs] { return Service(responseMs); });
    std::atomic<bool> cancel{cancelled};
    return transfer.Send({files, s, cancel, kind});
  }
  QStringList Archive(const QString& name, const QByteArray& data) {
    return {QString(), MakeFile(name, data), QStringLiteral("26.1.zip")};
  }
  QList<QJsonObject> Requests(const QString& step) const {
    QList<QJsonObject> found;
    for (const QJsonObject& r : m_server.NetdiskRequests()) {
      if (r.value(QStringLiteral("step")).toString() == step) found << r;
    }
    return found;
  }
  // Files below the program folder apart from the archives and what the
  // transfer keeps on purpose (config.ini, the error log, the test file).
  QStringList LeftOver() const {
    QStringList names;
    QDirIterator it(AppPath(QString()), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString name = QDir(AppPath(QString())).relativeFilePath(it.next());
      if (!name.startsWith(QStringLiteral("archive")) && !name.startsWith(QStringLiteral("ErrorLog")) &&
          name != QStringLiteral("config.ini") && !name.startsWith(QStringLiteral("Zoravin数据备份_"))) {
        names << name;
      }
    }
    return names;
  }
  // Nothing that opens the account may reach a log line.
  void ExpectNoSecretLogged() const {
    const QString log = LogText();
    for (const QString& secret :
         {kSecret, QStringLiteral("good-code"), QStringLiteral("AT-"), QStringLiteral("RT-"),
          QStringLiteral("access_token"), QStringLiteral("https://")}) {
      EXPECT_FALSE(log.contains(secret)) << secret.toStdString() << " in " << log.toStdString();
    }
  }

  nettest::LocalFileServer m_server;
  QTemporaryDir m_keyDir;
};

TEST_F(NetdiskTransferTest, ArchivesArriveByteIdenticalInFourMebibyteBlocks) {
  const qint64 sizes[] = {0, 3 * MiB, 4 * MiB, 9 * MiB};
  int seed = 0;
  for (qint64 size : sizes) {
    const QByteArray data = NetdiskPattern(size, ++seed);
    const QString name = QStringLiteral("archive%1.zip").arg(seed);
    const int before = int(m_server.NetdiskRequests().size());
    ASSERT_EQ(Send(Settings(), Archive(name, data)), QString()) << size;
    const QString remote = backup::kNetdiskAppFolder + kNetdiskFolder + QLatin1Char('/') + name;
    EXPECT_EQ(m_server.NetdiskFile(remote), data) << size;

    QStringList md5s;
    for (qint64 at = 0; at < size; at += backup::kNetdiskBlockSize)
      md5s << Md5(data.mid(at, backup::kNetdiskBlockSize));
    const QString list =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(md5s)).toJson(QJsonDocument::Compact));
    const QList<QJsonObject> all = m_server.NetdiskRequests().mid(before);
    QStringList steps, partseqs;
    for (const QJsonObject& r : all) {
      steps << r.value(QStringLiteral("step")).toString();
      if (steps.last() == QStringLiteral("superfile2")) partseqs << Values(r, "query", "partseq");
    }
    QStringList expectedSteps{QStringLiteral("token"), QStringLiteral("precreate")};
    QStringList expectedSeqs;
    for (int i = 0; i < md5s.size(); ++i) {
      expectedSteps << QStringLiteral("superfile2");
      expectedSeqs << QString::number(i);
    }
    expectedSteps << QStringLiteral("create");
    EXPECT_EQ(steps, expectedSteps) << size;
    EXPECT_EQ(partseqs, expectedSeqs) << size;
    const QJsonObject precreate = all.at(1);
    EXPECT_EQ(Values(precreate, "form", "block_list"), QStringList{list}) << size;
    EXPECT_EQ(Values(precreate, "form", "content-md5"), QStringList{Md5(data)}) << size;
    EXPECT_EQ(Values(precreate, "form", "size"), QStringList{QString::number(size)}) << size;
    EXPECT_EQ(Values(all.last(), "form", "block_list"), QStringList{list}) << size;
  }
  EXPECT_EQ(LeftOver(), QStringList()) << "no block file stays behind";
  EXPECT_EQ(LogEntries(), QStringList());
}

TEST_F(NetdiskTransferTest, TokensAreStoredProtectedAndRenewedAfterTwentyEightDays) {
  const QStringList files = Archive(QStringLiteral("archive.zip"), "abc");
  ASSERT_EQ(Send(Settings(), files), QString());
  const data::config::ConfigFile config;
  const QString section = data::config::kNetdisk;
  const QString access = config.ReadText(section, data::config::kNetdiskAccessToken);
  const QString refresh = config.ReadText(section, data::config::kNetdiskRefreshToken);
  ASSERT_TRUE(access.startsWith(QStringLiteral("AT-")));
  EXPECT_EQ(config.ReadText(section, data::config::kNetdiskTokenTime), QStringLiteral("2024-03-05 09:00:00"));
  EXPECT_EQ(config.ReadNumber(section, data::config::kNetdiskExpiresIn, 0), 2592000);
  QFile raw(AppPath(QStringLiteral("config.ini")));
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray rawText = raw.readAll();
  EXPECT_FALSE(rawText.contains(access.toUtf8()) || rawText.contains(refresh.toUtf8()));

  struct Case {
    const char* issued;
    QDateTime now;
    bool renewed;
  };
  const Case cases[] = {
      {"2024-03-01 23:59:59", QDateTime(QDate(2024, 3, 28), QTime(23, 59, 59)), false},
      {"2024-03-01 23:59:59", QDateTime(QDate(2024, 3, 29), QTime(0, 0, 1)), true},
      {"", QDateTime(QDate(2024, 3, 2), QTime(8, 0)), true},
  };
  data::BackupSettings s = Settings();
  s.NetdiskAccessToken = access;
  s.NetdiskRefreshToken = refresh;
  for (const Case& c : cases) {
    plat::Clock::SetFixed(c.now);
    s.NetdiskTokenTime = QString::fromUtf8(c.issued);
    const int before = int(Requests(QStringLiteral("token")).size());
    ASSERT_EQ(Send(s, files), QString()) << c.issued;
    const QList<QJsonObject> tokens = Requests(QStringLiteral("token"));
    ASSERT_EQ(tokens.size(), before + (c.renewed ? 1 : 0)) << c.issued;
    if (c.renewed) {
      EXPECT_EQ(Values(tokens.last(), "query", "grant_type"), QStringList{QStringLiteral("refresh_token")});
      EXPECT_EQ(Values(tokens.last(), "query", "refresh_token"), QStringList{s.NetdiskRefreshToken});
      EXPECT_EQ(data::config::ConfigFile().ReadText(section, data::config::kNetdiskTokenTime),
                data::config::FormatConfigDateTime(c.now));
      s.NetdiskAccessToken = data::config::ConfigFile().ReadText(section, data::config::kNetdiskAccessToken);
      s.NetdiskRefreshToken =
          data::config::ConfigFile().ReadText(section, data::config::kNetdiskRefreshToken);
    }
  }
  // An unreadable issue date: logged, and the stored token goes on working.
  s.NetdiskTokenTime = QStringLiteral("bald");
  const int before = int(Requests(QStringLiteral("token")).size());
  EXPECT_EQ(Send(s, files), QString());
  EXPECT_EQ(Requests(QStringLiteral("token")).size(), before);
  ASSERT_EQ(LogEntries().size(), 1);
  EXPECT_TRUE(LogEntries().first().contains(QStringLiteral("[S_10004]")))
      << LogEntries().first().toStdString();
  ExpectNoSecretLogged();
}

TEST_F(NetdiskTransferTest, QueryValuesReachTheServerAsOneValueEach) {
  data::BackupSettings s = Settings();
  s.NetdiskFolder = QStringLiteral("a&type=x #1");
  s.NetdiskAuthCode = QStringLiteral("c&d=1 #x");
  m_server.SetNetdiskMode(QStringLiteral("token"), QString());
  const QStringList files = Archive(QStringLiteral("archive 1.zip"), "payload");
  ASSERT_EQ(Send(s, files), QString());
  const QString remote = backup::kNetdiskAppFolder + QStringLiteral("a&type=x #1/archive 1.zip");
  const QJsonObject token = Requests(QStringLiteral("token")).last();
  EXPECT_EQ(Values(token, "query", "code"), QStringList{QStringLiteral("c&d=1 #x")});
  EXPECT_EQ(Values(token, "query", "client_secret"), QStringList{kSecret});
  const QJsonObject block = Requests(QStringLiteral("superfile2")).last();
  EXPECT_EQ(Values(block, "query", "path"), QStringList{remote});
  EXPECT_EQ(Values(block, "query", "type"), QStringList{QStringLiteral("tmpfile")});
  EXPECT_EQ(Values(Requests(QStringLiteral("precreate")).last(), "form", "path"), QStringList{remote});
  EXPECT_EQ(m_server.NetdiskFile(remote), QByteArray("payload"));
}

TEST_F(NetdiskTransferTest, VerificationExchangesTheCodeAndUploadsTheTestFile) {
  EXPECT_EQ(Send(
                [&] {
                  data::BackupSettings s = Settings();
                  s.NetdiskAuthCode.clear();
                  return s;
                }(),
                {}, 0),
            QStringLiteral("授权码为空，请重新输入！"));
  EXPECT_TRUE(m_server.NetdiskRequests().isEmpty());

  ASSERT_EQ(Send(Settings(), {}, 0), QString());
  const QByteArray file = m_server.NetdiskFile(backup::kNetdiskAppFolder + kNetdiskFolder +
                                               QStringLiteral("/Zoravin数据备份_百度网盘验证文件.txt"));
  EXPECT_EQ(
      QString::fromUtf8(file),
      QStringLiteral(
          "测试公司，您好：\r\n这是一份来自Zoravin软件数据备份测试，备份数据将上传到您的百度网盘上。\r\n"
          "请注意当数据备份文件过大时可能会发送不成功，请手动上传到您的百度网盘上！\r\n2024-03-05 "
          "09:00:00\r\n"));
  EXPECT_EQ(Values(Requests(QStringLiteral("token")).last(), "query", "grant_type"),
            QStringList{QStringLiteral("authorization_code")});
}

TEST_F(NetdiskTransferTest, TheListWalkReportsMissingFilesStopsAndShortLists) {
  const QStringList good = Archive(QStringLiteral("archive.zip"), "ok");
  const QStringList missing{QString(), AppPath(QStringLiteral("archive-gone.zip")),
                            QStringLiteral("26.1.zip")};
  EXPECT_EQ(Send(Settings(), missing + good),
            QStringLiteral("备份文件【%1】不存在！").arg(AppPath(QStringLiteral("archive-gone.zip"))));
  EXPECT_EQ(m_server.NetdiskFile(backup::kNetdiskAppFolder + kNetdiskFolder + QStringLiteral("/archive.zip")),
            QByteArray("ok"));
  EXPECT_EQ(Requests(QStringLiteral("create")).size(), 1);

  EXPECT_EQ(Send(Settings(), good, 1, 10000, true), QStringLiteral("序号1：终止传输！"));
  EXPECT_EQ(Requests(QStringLiteral("precreate")).size(), 1);

  const QString shortList = Send(Settings(), good + QStringList{QString()});
  EXPECT_TRUE(shortList.startsWith(QStringLiteral("序号4：上传备份文件失败！详细信息：")))
      << shortList.toStdString();
  ASSERT_EQ(LogEntries().size(), 1);
  EXPECT_TRUE(LogEntries().first().contains(QStringLiteral("[S_10005]")));
}

TEST_F(NetdiskTransferTest, EveryFailureHasItsTextAndNeverPassesForSuccess) {
  struct Case {
    const char* name;
    QString modeKey, modeValue;
    QString expected;  // the whole text, or its beginning when `prefixOnly`
    bool prefixOnly;
    QString logCode;   // empty: no log line
    bool storedToken;  // start with a stored (expired) token instead of the code
    int responseMs;
  };
  const QString html = QStringLiteral("<html><body>502 Bad Gateway</body></html>");
  const QString expired = QStringLiteral("{\"errno\": -6, \"errmsg\": \"Invalid Bduss\", \"request_id\": 1}");
  const Case cases[] = {
      {"code refused",
       "token",
       "refuse",
       QStringLiteral("获取Token失败！详细信息：invalid_grant[Invalid Authorization Code]"),
       false,
       {},
       false,
       10000},
      {"token page",
       "token",
       "html",
       QStringLiteral("获取Token失败！详细信息：") + html,
       false,
       {},
       false,
       10000},
      {"token never answered", "token", "hang", QStringLiteral("获取Token失败！详细信息：服务器【127.0.0.1:"),
       true, "S_10002", false, 1500},
      {"expired token",
       "expired",
       "AT-old",
       QStringLiteral("序号1：预上传解析uploadid失败！详细信息：") + expired,
       false,
       {},
       true,
       10000},
      {"precreate page",
       "precreate",
       "html",
       QStringLiteral("序号1：预上传失败！详细信息：") + html,
       false,
       {},
       false,
       10000},
      {"precreate error",
       "precreate",
       "error",
       QStringLiteral("序号1：预上传解析uploadid失败！详细信息："),
       true,
       {},
       false,
       10000},
      {"precreate empty id",
       "precreate",
       "empty",
       QStringLiteral("序号1：预上传获取uploadid失败！详细信息："),
       true,
       {},
       false,
       10000},
      {"precreate never answered", "precreate", "hang", QStringLiteral("序号1：上传失败！详细信息："), true,
       "S_10006", false, 1500},
      {"block refused",
       "block_fail_at",
       "1",
       QStringLiteral("序号1：分片1上传解析md5失败！详细信息："),
       true,
       {},
       false,
       10000},
      {"connection cut in a block", "block_cut_at", "1", QStringLiteral("序号1：上传失败！详细信息："), true,
       "S_10006", false, 10000},
      {"create refused",
       "create",
       "error",
       QStringLiteral("序号1：合并备份文件失败！详细信息：服务器返回错误码-8！"),
       false,
       {},
       false,
       10000},
      {"create page",
       "create",
       "html",
       QStringLiteral("序号1：合并备份文件失败！详细信息：") + html,
       false,
       {},
       false,
       10000},
  };
  const QStringList files = Archive(QStringLiteral("archive.zip"), NetdiskPattern(9 * MiB, 7));
  const QString remote = backup::kNetdiskAppFolder + kNetdiskFolder + QStringLiteral("/archive.zip");
  for (const Case& c : cases) {
    m_server.SetNetdiskMode(c.modeKey, c.modeValue);
    data::BackupSettings s = Settings();
    if (c.storedToken) {
      s.NetdiskAccessToken = QStringLiteral("AT-old");
      s.NetdiskTokenTime = QStringLiteral("2024-03-05 08:00:00");
    }
    const int logged = int(LogEntries().size());
    const int creates = int(Requests(QStringLiteral("create")).size());
    const QString result = Send(s, files, 1, c.responseMs);
    m_server.SetNetdiskMode(c.modeKey, QString());
    if (c.prefixOnly) {
      EXPECT_TRUE(result.startsWith(c.expected) && result.size() > c.expected.size())
          << c.name << ": " << result.toStdString();
    } else {
      EXPECT_EQ(result, c.expected) << c.name;
    }
    const QStringList newLines = LogEntries().mid(logged);
    if (c.logCode.isEmpty()) {
      EXPECT_TRUE(newLines.isEmpty()) << c.name << ": " << newLines.join(QLatin1Char('|')).toStdString();
    } else {
      ASSERT_EQ(newLines.size(), 1) << c.name;
      EXPECT_TRUE(newLines.first().contains(QLatin1Char('[') + c.logCode + QLatin1Char(']'))) << c.name;
      EXPECT_TRUE(newLines.first().contains(QStringLiteral("[0_-1_-1]"))) << c.name;
    }
    if (QString::fromUtf8(c.name) != QStringLiteral("create page")) {
      EXPECT_EQ(Requests(QStringLiteral("create")).size(),
                creates + (c.modeKey == QStringLiteral("create") ? 1 : 0))
          << c.name;
    }
    EXPECT_TRUE(m_server.NetdiskFile(remote).isNull()) << c.name;
    EXPECT_EQ(LeftOver(), QStringList()) << c.name;
  }
  ExpectNoSecretLogged();
}

TEST_F(NetdiskTransferTest, AServerThatIsNotThereIsATransportFailure) {
  NetdiskTransfer transfer([this] {
    backup::NetdiskService s = Service();
    s.authUrl = QStringLiteral("https://127.0.0.1:1");
    return s;
  });
  std::atomic<bool> cancel{false};
  EXPECT_EQ(
      transfer.Send({Archive(QStringLiteral("archive.zip"), "x"), Settings(), cancel, 1}),
      QStringLiteral("获取Token失败！详细信息：无法连接服务器【127.0.0.1:1】，请检查服务器地址和端口！"));
  ASSERT_EQ(LogEntries().size(), 1);
  EXPECT_TRUE(LogEntries().first().contains(QStringLiteral("[S_10002]")));
  ExpectNoSecretLogged();
}

// Without the application's registration no request is sent: the answer says what is missing.
TEST_F(NetdiskTransferTest, WithoutTheRegistrationNothingIsRequested) {
  for (const bool keyMissing : {true, false}) {
    NetdiskTransfer transfer([this, keyMissing] {
      backup::NetdiskService s = Service();
      (keyMissing ? s.apiKey : s.secretKey).clear();
      return s;
    });
    std::atomic<bool> cancel{false};
    EXPECT_EQ(transfer.Send({Archive(QStringLiteral("archive.zip"), "x"), Settings(), cancel, 1}),
              QStringLiteral("获取Token失败！") + data::MissingNetdiskRegistrationText());
  }
  EXPECT_TRUE(m_server.NetdiskRequests().isEmpty());
}

TEST(NetdiskBlocksTest, DigestsAndRemotePaths) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("f.bin"));
  const QByteArray data = NetdiskPattern(backup::kNetdiskBlockSize + 1, 3);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  f.close();
  const backup::NetdiskDigests d = backup::NetdiskFileDigests(path);
  EXPECT_EQ(d.size, data.size());
  EXPECT_EQ(d.blockMd5s, QStringList({Md5(data.left(backup::kNetdiskBlockSize)), Md5(data.right(1))}));
  EXPECT_EQ(d.contentMd5, Md5(data));
  EXPECT_EQ(backup::TextMd5Hex(QStringLiteral("备")), Md5(QStringLiteral("备").toUtf8()));
  EXPECT_EQ(backup::NetdiskDigests().BlockListText(), QStringLiteral("[]"));

  EXPECT_EQ(NetdiskTransfer::RemotePath(QString(), QStringLiteral("D:\\备份\\20240301120000.zip")),
            QStringLiteral("/apps/Zoravin图文助理/20240301120000.zip"));
  EXPECT_EQ(NetdiskTransfer::RemotePath(QStringLiteral("a/"), QStringLiteral("/srv/b.zip")),
            QStringLiteral("/apps/Zoravin图文助理/a//b.zip"));
}

}  // namespace
