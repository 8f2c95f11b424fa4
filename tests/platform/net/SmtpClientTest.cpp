#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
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

// The operator's text and step of a failure; an empty text after a success.
std::pair<QString, plat::NetStep> ShownFailureOf(const SmtpSettings& s) {
  try {
    SendMail(s, "Subject: x\r\n\r\nbody\r\n");
  } catch (const plat::NetError& e) {
    return {e.Shown(), e.Step()};
  }
  return {QString(), plat::NetStep::Connect};
}

// A two-byte file to attach, in `dir`; "" when it cannot be written.
QString SmallArchive(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("a.zip"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write("PK") != 2) return QString();
  return path;
}

}  // namespace

TEST(SmtpMimeTest, EncodedWordsAndRecipientLists) {
  EXPECT_EQ(EncodeMimeWord(QStringLiteral("abc")), QStringLiteral("=?UTF-8?B?YWJj?="));
  EXPECT_EQ(EncodeMimeWord(QString()), QString());
  EXPECT_EQ(EncodeMimeWord(QStringLiteral("数据")), QStringLiteral("=?UTF-8?B?5pWw5o2u?="));
  // 16 Chinese characters are 48 bytes: one word holds 15 (45 bytes), never half a character.
  const QString sixteen(16, QChar(0x6570));
  const QStringList words = EncodeMimeWord(sixteen).split(QStringLiteral("\r\n "));
  ASSERT_EQ(words.size(), 2);
  for (const QString& w : words) EXPECT_LE(w.size(), 75);
  EXPECT_EQ(QByteArray::fromBase64(words[1].mid(10, words[1].size() - 12).toLatin1()), QByteArray("数"));
  EXPECT_EQ(MimeParameter("filename", QStringLiteral("26.1.zip")), QByteArray("filename=\"26.1.zip\""));
  EXPECT_EQ(MimeParameter("filename", QStringLiteral("备份 1.zip")),
            QByteArray("filename*=UTF-8''%E5%A4%87%E4%BB%BD%201.zip"));
  const QStringList two = {QStringLiteral("a@x.cn"), QStringLiteral("b@x.cn")};
  EXPECT_EQ(SplitRecipients(QStringLiteral("a@x.cn,b@x.cn")), two);
  EXPECT_EQ(SplitRecipients(QStringLiteral("a@x.cn; b@x.cn;")), two);
  EXPECT_EQ(SplitRecipients(QStringLiteral(" ,; ")), QStringList());
}

// A character outside the basic plane is two UTF-16 units and four UTF-8
// bytes; wherever it falls against the end of an encoded word or a parameter
// section, it stays whole in one of them (a reader decodes each by itself).
TEST(SmtpMimeTest, ACharacterOutsideTheBasicPlaneIsNeverSplitBetweenWords) {
  const QString unit = QStringLiteral("𠀀公司");  // 4 + 3 + 3 bytes
  ASSERT_EQ(unit.size(), 4);
  for (int shift = 0; shift < 10; ++shift) {
    SCOPED_TRACE(shift);
    const QString text = QString(shift, QLatin1Char('a')) + unit.repeated(12);
    QString decoded;
    for (const QString& word : EncodeMimeWord(text, 9).split(QStringLiteral("\r\n "))) {
      ASSERT_TRUE(word.startsWith(QStringLiteral("=?UTF-8?B?")) && word.endsWith(QStringLiteral("?=")));
      const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12).toLatin1());
      const QString part = QString::fromUtf8(bytes);
      EXPECT_EQ(part.toUtf8(), bytes) << "a word ends inside a character: " << word.toStdString();
      EXPECT_FALSE(part.contains(QChar::ReplacementCharacter));
      decoded += part;
    }
    EXPECT_EQ(decoded, text);
    QString joined;
    for (QByteArray section : MimeParameter("filename", text).split(';')) {
      section = section.trimmed();
      const QByteArray value = section.mid(section.indexOf('=') + 1).replace("UTF-8''", "");
      const QByteArray bytes = QByteArray::fromPercentEncoding(value);
      EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "a section ends inside a character";
      joined += QString::fromUtf8(bytes);
    }
    EXPECT_EQ(joined, text);
  }
  // A strict reader reads them back as written, subject, sender and file name.
  QTemporaryDir dir;
  const QString archive = SmallArchive(dir);
  ASSERT_FALSE(archive.isEmpty());
  for (int shift = 0; shift < 4; ++shift) {
    SCOPED_TRACE(shift);
    MailContent mail;
    mail.fromName = QString(shift, QLatin1Char('a')) + unit.repeated(5);
    mail.fromAddress = QStringLiteral("backup@example.test");
    mail.recipients = {QStringLiteral("a@example.test")};
    mail.subject = QString(shift, QLatin1Char('a')) + unit.repeated(12);
    mail.body = unit;
    mail.attachments = {{archive, unit.repeated(3) + QStringLiteral(".zip")}};
    const nettest::StrictReading r = nettest::ReadStrictly(BuildMimeMessage(mail));
    EXPECT_EQ(r.error, QString());
    EXPECT_TRUE(r.defects.isEmpty()) << r.defects.join('\n').toStdString();
    EXPECT_EQ(r.subject, mail.subject);
    EXPECT_EQ(QString(r.fromName).remove(' '), mail.fromName);
    EXPECT_EQ(r.attachmentNames, QStringList{mail.attachments[0].name});
  }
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

TEST(SmtpClientTest, AStrictReaderReadsTheHeadersAsWritten) {
  nettest::LocalMailServer server;
  ASSERT_NE(server.Port(), 0);
  QTemporaryDir dir;
  const QString archive = SmallArchive(dir);
  ASSERT_FALSE(archive.isEmpty());
  MailContent mail;
  // Quotes, brackets and a comma, which break a display name that is not encoded.
  mail.fromName = QStringLiteral("贸易行 \"总店\" (一分店)，有限公司");
  mail.fromAddress = QStringLiteral("backup@example.test");
  mail.recipients = {QStringLiteral("a@example.test")};
  mail.subject =
      QStringLiteral("Zoravin数据备份_26.1_2026-12-18 一个很长很长的主题，要折成几个编码字才能放下的那种");
  mail.body = QStringLiteral("正文");
  mail.attachments = {{archive, QStringLiteral("26.1.zip")}, {archive, QStringLiteral("数据 备份.zip")}};
  ASSERT_EQ(FailureOf(SettingsFor(server, QStringLiteral("s3cret-码")), BuildMimeMessage(mail)), QString());
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1);
  const nettest::StrictReading r = nettest::ReadStrictly(received[0].data);
  EXPECT_EQ(r.error, QString());
  EXPECT_EQ(r.defects, QStringList());
  EXPECT_EQ(r.subject, mail.subject);
  EXPECT_EQ(r.fromName, mail.fromName);
  EXPECT_EQ(r.fromAddress, mail.fromAddress);
  EXPECT_EQ(r.attachmentNames, (QStringList{QStringLiteral("26.1.zip"), QStringLiteral("数据 备份.zip")}));
  for (const QByteArray& line : received[0].data.split('\n')) EXPECT_LE(line.size(), 998);
}

// Long Chinese names and subjects fold into lines of at most 76 characters,
// which a strict reader joins back into the texts as written.
TEST(SmtpMimeTest, LongNamesFoldWithinSeventySixCharacters) {
  QTemporaryDir dir;
  const QString archive = SmallArchive(dir);
  ASSERT_FALSE(archive.isEmpty());
  struct Case {
    QString fromName;
    QString subject;
    QString attachment;
  };
  const QList<Case> cases = {
      {QStringLiteral("上海浦东新区国际贸易有限责任公司"), QStringLiteral("数据备份数据备份数据备份数据备份"),
       QStringLiteral("26.1.zip")},
      {QStringLiteral("一二三四五六七八九十一二三四五"), QStringLiteral("Zoravin数据备份_26.1_2026-12-18"),
       QStringLiteral("上海浦东新区国际贸易有限责任公司第一分公司的数据备份文件.zip")},
      {QStringLiteral("上海浦东新区国际贸易有限责任公司第一分公司财务部出纳组的备份邮箱"),
       QStringLiteral("上海浦东新区国际贸易有限责任公司第一分公司财务部出纳组的数据备份"),
       QStringLiteral("备份.zip")},
      {QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("a b.zip")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromName.toStdString());
    MailContent mail;
    mail.fromName = c.fromName;
    mail.fromAddress = QStringLiteral("cashier.backup.mailbox@example.test");
    mail.recipients = {QStringLiteral("a@example.test")};
    mail.subject = c.subject;
    mail.body = QStringLiteral("正文");
    mail.attachments = {{archive, c.attachment}};
    const QByteArray message = BuildMimeMessage(mail);
    for (const QByteArray& line : message.split('\n')) {
      EXPECT_LE(line.size(), 77) << line.toStdString();  // 76 and the CR
    }
    const nettest::StrictReading r = nettest::ReadStrictly(message);
    EXPECT_EQ(r.error, QString());
    EXPECT_TRUE(r.defects.isEmpty()) << r.defects.join('\n').toStdString();
    EXPECT_EQ(r.subject, mail.subject);
    // A name of up to fifteen Chinese characters is one encoded word and reads
    // back as written; this reader joins the words of a longer one with a blank.
    EXPECT_EQ(c.fromName.size() <= 15 ? r.fromName : QString(r.fromName).remove(' '), mail.fromName)
        << r.fromName.toStdString();
    EXPECT_EQ(r.fromAddress, mail.fromAddress);
    EXPECT_EQ(r.attachmentNames, QStringList{c.attachment});
  }
}

TEST(SmtpClientTest, AServerThatStopsAnsweringFailsAtThatStep) {
  // Taken into the listen queue and never greeted.
  nettest::SilentServer silent;
  ASSERT_NE(silent.Port(), 0);
  SmtpSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = silent.Port();
  s.user = QStringLiteral("backup@example.test");
  s.password = QStringLiteral("pw");
  s.recipients = {QStringLiteral("a@example.test")};
  s.connectMs = 1000;
  s.replyMs = 1000;
  auto [greeting, greetingStep] = ShownFailureOf(s);
  EXPECT_EQ(greeting,
            QStringLiteral("服务器【127.0.0.1:%1】在2秒内没有应答，请检查服务器地址和端口，或稍后再试！")
                .arg(silent.Port()));
  EXPECT_EQ(greetingStep, plat::NetStep::Greeting);

  // Greets, then sits longer than its bound on a refused login, or on the
  // whole message taken. The client gives up at that bound, and does not sit
  // on for the goodbye either (the server keeps a message once it answers).
  nettest::MailServerOptions onLogin;
  onLogin.refuseDelayMs = 4000;
  nettest::MailServerOptions onMessage;
  onMessage.acceptDelayMs = 6000;
  const struct {
    const char* what;
    nettest::MailServerOptions options;
    QString password;
    plat::NetStep step;
  } sitting[] = {{"login", onLogin, QStringLiteral("wrong-pass"), plat::NetStep::Login},
                 {"message", onMessage, QStringLiteral("s3cret-码"), plat::NetStep::Sending}};
  for (const auto& c : sitting) {
    SCOPED_TRACE(c.what);
    nettest::LocalMailServer server(c.options);
    ASSERT_NE(server.Port(), 0);
    SmtpSettings l = SettingsFor(server, c.password);
    l.loginMs = 1000;
    auto [shown, step] = ShownFailureOf(l);
    EXPECT_TRUE(shown.contains(QStringLiteral("在1秒内没有应答"))) << shown.toStdString();
    EXPECT_EQ(step, c.step);
    EXPECT_TRUE(server.Received().isEmpty()) << "the client waited for the server after giving up";
  }

  // The same slow refusal within the login's bound reads as refused, even
  // where it takes longer than any other reply may.
  nettest::MailServerOptions slower;
  slower.refuseDelayMs = 1500;
  nettest::LocalMailServer refusing(slower);
  SmtpSettings r = SettingsFor(refusing, QStringLiteral("wrong-pass"));
  r.replyMs = 1000;
  r.loginMs = 10000;
  auto [refused, refusedStep] = ShownFailureOf(r);
  EXPECT_EQ(
      refused,
      QStringLiteral("服务器【127.0.0.1:%1】拒绝登录，请检查用户名和密码（授权码）！").arg(refusing.Port()));
  EXPECT_EQ(refusedStep, plat::NetStep::Login);
}

// A large backup on a slow line takes longer to go out than any reply may
// take: the limits bound the server's silence, not a transfer that moves.
TEST(SmtpClientTest, AnUploadLongerThanEveryReplyLimitIsNotCutOff) {
  nettest::MailServerOptions slowLine;
  slowLine.uploadBytesPerSecond = 1 << 20;
  nettest::LocalMailServer server(slowLine);
  ASSERT_NE(server.Port(), 0);
  SmtpSettings s = SettingsFor(server, QStringLiteral("s3cret-码"));
  s.replyMs = 1000;
  s.loginMs = 1000;
  QByteArray message = "Subject: big\r\n\r\n";
  const QByteArray line = QByteArray(76, 'A') + "\r\n";
  while (message.size() < 3 << 20) message += line;
  QElapsedTimer upload;
  upload.start();
  EXPECT_EQ(FailureOf(s, message).toStdString(), "");
  // The line lets 1 MiB a second through: the message took several limits to go out.
  ASSERT_GT(upload.elapsed(), 3 * s.loginMs);
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0].data.size(), message.size());
  EXPECT_TRUE(received[0].data == message);
}

TEST(SmtpClientTest, RefusalsNameTheReasonAndNeverThePassword) {
  struct Case {
    const char* what;
    nettest::MailServerOptions options;
    QString password;
    QString expected;  // a part of the failure text
    QString shown;     // a part of the operator's text
  };
  nettest::MailServerOptions plain;
  plain.startTls = false;
  nettest::MailServerOptions plainOnly;
  plainOnly.authLogin = false;
  nettest::MailServerOptions noAuth;
  noAuth.authOffered = false;
  const QList<Case> cases = {
      {"no STARTTLS", plain, QStringLiteral("s3cret-码"), QStringLiteral("STARTTLS"),
       QStringLiteral("不支持加密连接（STARTTLS）！")},
      {"no AUTH LOGIN", plainOnly, QStringLiteral("s3cret-码"), QStringLiteral("AUTH LOGIN"),
       QStringLiteral("不支持LOGIN登录方式，邮件没有发送！")},
      {"no AUTH at all", noAuth, QStringLiteral("s3cret-码"), QStringLiteral("AUTH LOGIN"),
       QStringLiteral("不支持LOGIN登录方式，邮件没有发送！")},
      {"wrong password",
       {},
       QStringLiteral("wrong-pass"),
       QStringLiteral("535"),
       QStringLiteral("拒绝登录，请检查用户名和密码（授权码）！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nettest::LocalMailServer server(c.options);
    ASSERT_NE(server.Port(), 0);
    const QString failure = FailureOf(SettingsFor(server, c.password), "Subject: x\r\n\r\nbody\r\n");
    EXPECT_TRUE(failure.contains(c.expected)) << failure.toStdString();
    EXPECT_FALSE(failure.contains(c.password));
    const QString shown = ShownFailureOf(SettingsFor(server, c.password)).first;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("服务器【127.0.0.1:%1】").arg(server.Port())))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.shown)) << shown.toStdString();
    EXPECT_TRUE(server.Received().isEmpty());
  }
}

TEST(SmtpClientTest, UntrustedCertificateAndClosedPortFail) {
  nettest::LocalMailServer server;
  SmtpSettings s = SettingsFor(server, QStringLiteral("s3cret-码"));
  QTemporaryDir other;
  s.caBundle = nettest::MakeSelfSignedCertificate(other.path()).certificate;
  EXPECT_TRUE(ShownFailureOf(s).first.contains(QStringLiteral("证书验证失败")))
      << ShownFailureOf(s).first.toStdString();
  EXPECT_TRUE(server.Received().isEmpty());

  {
    nettest::SilentServer gone;
    s.port = gone.Port();
  }
  EXPECT_EQ(ShownFailureOf(s).first,
            QStringLiteral("无法连接服务器【127.0.0.1:%1】，请检查服务器地址和端口！").arg(s.port));
}
