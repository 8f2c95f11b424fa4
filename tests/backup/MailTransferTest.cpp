#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <atomic>

#include "MailFtpFixture.h"
#include "backup/MailTransfer.h"
#include "platform/net/LocalMailServer.h"

using backup::MailTransfer;

namespace {

const QString kMailPassword = QStringLiteral("s3cret-码");

class MailTransferTest : public transfertest::TransferTest {
 protected:
  data::BackupSettings SettingsFor(const nettest::LocalMailServer& server) const {
    data::BackupSettings s;
    s.MailEnabled = 1;
    s.MailHost = QStringLiteral("127.0.0.1");
    s.MailPort = server.Port();
    s.MailUser = QStringLiteral("backup@example.test");
    s.MailPassword = kMailPassword;
    s.MailRecipients = QStringLiteral("boss@example.test;cash@example.test");
    return s;
  }
  QString Send(const nettest::LocalMailServer& server, const data::BackupSettings& s,
               const QStringList& files, int kind) {
    std::atomic<bool> cancel{false};
    MailTransfer transfer({server.CaBundle(), 5000, 20000});
    return transfer.Send({files, s, cancel, kind});
  }
};

// The decoded text of the first Base64 text part of a message.
QString BodyText(const QByteArray& message) {
  const qsizetype head = message.indexOf("Content-Type: text/plain");
  const qsizetype start = message.indexOf("\r\n\r\n", head) + 4;
  qsizetype end = message.indexOf("\r\n--", start);
  if (end < 0) end = message.size();
  return QString::fromUtf8(QByteArray::fromBase64(message.mid(start, end - start)));
}

// The decoded bytes of the attachment sent under the given encoded name.
QByteArray AttachmentBytes(const QByteArray& message, const QByteArray& encodedName) {
  const qsizetype head = message.indexOf("filename=\"" + encodedName + "\"");
  if (head < 0) return "<missing>";
  const qsizetype start = message.indexOf("\r\n\r\n", head) + 4;
  const qsizetype end = message.indexOf("\r\n--", start);
  return QByteArray::fromBase64(message.mid(start, end - start));
}

TEST_F(MailTransferTest, BackupMailCarriesEveryArchiveUnderItsSentName) {
  nettest::LocalMailServer server({true, true, true, QStringLiteral("backup@example.test"), kMailPassword});
  ASSERT_NE(server.Port(), 0);
  QByteArray big(300000, '\0');
  for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7 + 3);
  const QString first = MakeFile(QStringLiteral("bak/Zoravin_26.1_20240305.zip"), big);
  const QString second = MakeFile(QStringLiteral("bak/二号_备份.zip"), "PK\x05\x06 second");
  const QStringList files{QString(), first,  QStringLiteral("26.1.zip"),
                          QString(), second, QStringLiteral("26.1.zip")};

  EXPECT_EQ(Send(server, SettingsFor(server), files, 1), QString());

  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0].recipients, (QStringList{"boss@example.test", "cash@example.test"}));
  const QByteArray& m = received[0].data;
  const QByteArray subject = "Zoravin数据备份_26.1_" + QDate::currentDate().toString("yyyy-MM-dd").toUtf8();
  // A strict reader reads every header as it was meant.
  const nettest::StrictReading r = nettest::ReadStrictly(m);
  EXPECT_EQ(r.error, QString());
  EXPECT_EQ(r.defects, QStringList());
  EXPECT_EQ(r.subject, QString::fromUtf8(subject));
  EXPECT_EQ(r.fromName, QStringLiteral("测试公司"));
  EXPECT_EQ(r.fromAddress, QStringLiteral("backup@example.test"));
  EXPECT_EQ(r.attachmentNames, (QStringList{QStringLiteral("26.1.zip"), QStringLiteral("26.1.zip")}));
  const QByteArray sentName = "26.1.zip";
  EXPECT_EQ(m.count("filename=\"" + sentName + "\""), 2);
  EXPECT_EQ(AttachmentBytes(m, sentName), big);
  const qsizetype secondAt = m.lastIndexOf("filename=\"" + sentName + "\"");
  EXPECT_EQ(AttachmentBytes(m.mid(secondAt), sentName), QByteArray("PK\x05\x06 second"));

  const QString separator(140, QLatin1Char('-'));
  const QString folder = AppPath(QStringLiteral("bak"));
  const QStringList expected{QStringLiteral("测试公司，您好："),
                             QStringLiteral("以下是备份文件说明。"),
                             separator,
                             QStringLiteral("备份路径：") + folder,
                             QStringLiteral("备份名称：Zoravin_26.1_20240305.zip"),
                             QStringLiteral("附件名称：26.1.zip"),
                             separator,
                             QStringLiteral("备份路径：") + folder,
                             QStringLiteral("备份名称：二号_备份.zip"),
                             QStringLiteral("附件名称：26.1.zip"),
                             separator};
  EXPECT_EQ(BodyText(m), expected.join(QStringLiteral("\r\n")));
  EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(MailTransferTest, VerificationMailHasThreeLinesAndNoAttachment) {
  nettest::LocalMailServer server({true, true, true, QStringLiteral("backup@example.test"), kMailPassword});
  const QString archive = MakeFile(QStringLiteral("a.zip"), "zip");
  EXPECT_EQ(Send(server, SettingsFor(server), {QString(), archive, QStringLiteral("26.1.zip")}, 0),
            QString());
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1);
  const QByteArray& m = received[0].data;
  EXPECT_EQ(nettest::ReadStrictly(m).subject, QStringLiteral("Zoravin数据备份_验证邮件"));
  EXPECT_FALSE(m.contains("attachment"));
  const QStringList lines = BodyText(m).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("测试公司，您好："));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("请注意由于邮件服务商")));
}

TEST_F(MailTransferTest, FailuresSayWhatFailedInTheSystemsWordsAndLogTheLibrarysText) {
  struct Case {
    const char* what;
    nettest::MailServerOptions options;
    bool missingArchive;
    QString step;    // what a backup copy's line says failed
    QString cause;   // the operator's cause, after "详细信息：" ("%1" = the server)
    QString logged;  // a part of the error-log line
  };
  const QString user = QStringLiteral("backup@example.test");
  const QList<Case> cases = {
      {"no STARTTLS",
       {false, true, true, user, kMailPassword},
       false,
       QStringLiteral("连接邮件服务器失败！"),
       QStringLiteral("服务器%1不支持加密连接（STARTTLS）！"),
       QStringLiteral("STARTTLS")},
      {"no AUTH LOGIN",
       {true, false, true, user, kMailPassword},
       false,
       QStringLiteral("登录邮件服务器失败！"),
       QStringLiteral("服务器%1不支持LOGIN登录方式，邮件没有发送！"),
       QStringLiteral("AUTH LOGIN")},
      {"no AUTH",
       {true, true, false, user, kMailPassword},
       false,
       QStringLiteral("登录邮件服务器失败！"),
       QStringLiteral("服务器%1不支持LOGIN登录方式，邮件没有发送！"),
       QStringLiteral("AUTH LOGIN")},
      {"password refused",
       {true, true, true, user, QStringLiteral("other")},
       false,
       QStringLiteral("登录邮件服务器失败！"),
       QStringLiteral("服务器%1拒绝登录，请检查用户名和密码（授权码）！"),
       QStringLiteral("535")},
      {"archive missing",
       {true, true, true, user, kMailPassword},
       true,
       QStringLiteral("读取备份文件失败！"),
       QStringLiteral("文件【%2】不存在！"),
       QStringLiteral("gone.zip")},
  };
  int lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nettest::LocalMailServer server(c.options);
    ASSERT_NE(server.Port(), 0);
    const QString archive =
        c.missingArchive ? AppPath(QStringLiteral("gone.zip")) : MakeFile("ok.zip", "zip");
    const QString cause =
        QString(c.cause)
            .replace(QStringLiteral("%1"), QStringLiteral("【127.0.0.1:%1】").arg(server.Port()))
            .replace(QStringLiteral("%2"), archive);
    const QStringList files{QString(), archive, QStringLiteral("26.1.zip")};
    EXPECT_EQ(Send(server, SettingsFor(server), files, 1), c.step + QStringLiteral("详细信息：") + cause);
    ++lines;
    if (!c.missingArchive) {
      // The settings dialog's check says "验证失败！" before the same cause.
      EXPECT_EQ(Send(server, SettingsFor(server), files, 0), QStringLiteral("验证失败！详细信息：") + cause);
      ++lines;
    }
    EXPECT_TRUE(server.Received().isEmpty());
    const QStringList log = LogEntries();
    ASSERT_EQ(log.size(), lines);
    EXPECT_TRUE(log.last().contains(QStringLiteral("[S_10001] [0_-1_-1] "))) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains(c.logged)) << log.last().toStdString();
  }
  EXPECT_FALSE(LogText().contains(kMailPassword));
}

TEST_F(MailTransferTest, ASlowlyRefusedLoginReadsAsRefusedNotAsATimeOut) {
  nettest::MailServerOptions options{true, true, true, QStringLiteral("backup@example.test"),
                                     QStringLiteral("other")};
  options.refuseDelayMs = 1500;
  nettest::LocalMailServer server(options);
  ASSERT_NE(server.Port(), 0);
  std::atomic<bool> cancel{false};
  // Every other reply must come within 1 s; the login's may take 10 s.
  MailTransfer transfer({server.CaBundle(), 500, 20000, 10000, 1000});
  const QString result = transfer.Send(
      {{QString(), MakeFile("ok.zip", "zip"), QStringLiteral("26.1.zip")}, SettingsFor(server), cancel, 1});
  EXPECT_EQ(
      result,
      QStringLiteral(
          "登录邮件服务器失败！详细信息：服务器【127.0.0.1:%1】拒绝登录，请检查用户名和密码（授权码）！")
          .arg(server.Port()));
  EXPECT_TRUE(LogText().contains(QStringLiteral("535"))) << LogText().toStdString();
  EXPECT_TRUE(server.Received().isEmpty());
}

TEST(MailTransferPortTest, SubmissionPortRule) {
  const QList<std::pair<int, int>> cases = {
      {25, 587}, {465, 587}, {587, 587}, {2525, 2525}, {65536 + 25, 587}};
  for (const auto& [configured, used] : cases)
    EXPECT_EQ(MailTransfer::SubmissionPort(configured), used) << configured;
}

}  // namespace
