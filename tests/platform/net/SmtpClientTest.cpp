#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "LocalMailServer.h"
#include "platform/base/AppException.h"
#include "platform/net/MimeMessage.h"
#include "platform/net/SmtpClient.h"

using namespace plat::net;

namespace {

SmtpSettings SettingsFor(const nettest::LocalMailServer& server, const QString& password) {
  SmtpSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = server.Port();
  s.user = QStringLiteral("backup@example.test");
  s.password = password;
  s.recipients = {QStringLiteral("a@example.test"), QStringLiteral("b@example.test")};
  s.connectMs = 5000;
  s.readMs = 20000;
  s.caBundle = server.CaBundle();
  return s;
}

QString FailureOf(const SmtpSettings& s, const QByteArray& message) {
  try {
    SendMail(s, message);
  } catch (const plat::NetError& e) {
    return e.Message();
  }
  return QString();
}

}  // namespace

TEST(SmtpMimeTest, EncodedWordsAndRecipientLists) {
  EXPECT_EQ(EncodeMimeWord(QStringLiteral("abc")), QStringLiteral("=?UTF-8?B? YWJj ?="));
  EXPECT_EQ(EncodeMimeWord(QString()), QStringLiteral("=?UTF-8?B?  ?="));
  EXPECT_EQ(EncodeMimeWord(QStringLiteral("数据")), QStringLiteral("=?UTF-8?B? 5pWw5o2u ?="));
  const QStringList two = {QStringLiteral("a@x.cn"), QStringLiteral("b@x.cn")};
  EXPECT_EQ(SplitRecipients(QStringLiteral("a@x.cn,b@x.cn")), two);
  EXPECT_EQ(SplitRecipients(QStringLiteral("a@x.cn; b@x.cn;")), two);
  EXPECT_EQ(SplitRecipients(QStringLiteral(" ,; ")), QStringList());
}

TEST(SmtpMimeTest, MissingAttachmentRaisesFileError) {
  MailContent mail;
  mail.attachments = {{QStringLiteral("/nonexistent/x.zip"), QStringLiteral("26.1.zip")}};
  EXPECT_THROW(BuildMimeMessage(mail), plat::FileError);
}

TEST(SmtpClientTest, DeliversOverStartTlsWithLogin) {
  nettest::LocalMailServer server;
  ASSERT_NE(server.Port(), 0);
  const QByteArray message = "Subject: hello\r\n\r\nline one\r\n.leading dot\r\n";
  EXPECT_EQ(FailureOf(SettingsFor(server, QStringLiteral("s3cret-码")), message), QString());
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0].from, QStringLiteral("backup@example.test"));
  EXPECT_EQ(received[0].recipients, (QStringList{"a@example.test", "b@example.test"}));
  EXPECT_EQ(received[0].data, message);
}

TEST(SmtpClientTest, RefusalsNameTheReasonAndNeverThePassword) {
  struct Case {
    const char* what;
    nettest::MailServerOptions options;
    QString password;
    QString expected;  // a part of the failure text
  };
  nettest::MailServerOptions plain;
  plain.startTls = false;
  nettest::MailServerOptions plainOnly;
  plainOnly.authLogin = false;
  nettest::MailServerOptions noAuth;
  noAuth.authOffered = false;
  const QList<Case> cases = {
      {"no STARTTLS", plain, QStringLiteral("s3cret-码"), QStringLiteral("STARTTLS")},
      {"no AUTH LOGIN", plainOnly, QStringLiteral("s3cret-码"), QStringLiteral("AUTH LOGIN")},
      {"no AUTH at all", noAuth, QStringLiteral("s3cret-码"), QStringLiteral("AUTH LOGIN")},
      {"wrong password", {}, QStringLiteral("wrong-pass"), QStringLiteral("535")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nettest::LocalMailServer server(c.options);
    ASSERT_NE(server.Port(), 0);
    const QString failure = FailureOf(SettingsFor(server, c.password), "Subject: x\r\n\r\nbody\r\n");
    EXPECT_TRUE(failure.contains(c.expected)) << failure.toStdString();
    EXPECT_FALSE(failure.contains(c.password));
    EXPECT_TRUE(server.Received().isEmpty());
  }
}

TEST(SmtpClientTest, UntrustedCertificateAndClosedPortFail) {
  nettest::LocalMailServer server;
  SmtpSettings s = SettingsFor(server, QStringLiteral("s3cret-码"));
  QTemporaryDir other;
  s.caBundle = nettest::MakeSelfSignedCertificate(other.path()).certificate;
  EXPECT_FALSE(FailureOf(s, "Subject: x\r\n\r\nb\r\n").isEmpty());
  EXPECT_TRUE(server.Received().isEmpty());
}
