/*
 * Sends a backup by mail, or a verification mail when the request's kind is 0. Send has
 * BuildContent lay out subject, text and attachments, turns that into one MIME message and passes
 * it with the account's settings to the SMTP client. Whatever is thrown on the way ends in the one
 * handler, which logs it, records in m_silent whether the server went silent, and returns the text
 * for the operator.
 */
#include "backup/MailTransfer.h"

#include <QDate>
#include <QFileInfo>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/net/MimeMessage.h"
#include "platform/net/NetFailure.h"
#include "platform/net/SmtpClient.h"
#include "settings/SettingsValues.h"

namespace backup {
namespace {

const QString kFailurePrefix = QStringLiteral("验证失败！详细信息：");

// What failed, for the line of a backup copy.
QString CopyFailurePrefix(const std::exception& e) {
  // The network error is asked first because only it knows the step it failed in. Connect and
  // Greeting leave the switch and share the connection text.
  if (const auto* net = dynamic_cast<const plat::NetError*>(&e)) {
    switch (net->Step()) {
      case plat::NetStep::Login:
        return QStringLiteral("登录邮件服务器失败！详细信息：");
      case plat::NetStep::Sending:
        return QStringLiteral("发送邮件失败！详细信息：");
      case plat::NetStep::Connect:
      case plat::NetStep::Greeting:
        break;
    }
    return QStringLiteral("连接邮件服务器失败！详细信息：");
  }
  if (dynamic_cast<const plat::FileError*>(&e) != nullptr)
    return QStringLiteral("读取备份文件失败！详细信息：");
  // Anything else, such as the exceptions BuildContent throws for an unusable file list, is
  // reported as a failed sending.
  return QStringLiteral("发送邮件失败！详细信息：");
}

plat::net::MailContent BuildContent(const TransferRequest& request) {
  const data::BackupSettings& s = request.settings;
  const QString company = settings::CompanyName;
  plat::net::MailContent mail;
  mail.fromName = company;
  mail.fromAddress = s.MailUser;
  mail.recipients = plat::net::SplitRecipients(s.MailRecipients);
  QStringList lines{company + QStringLiteral("，您好：")};
  if (request.kind == 0) {
    mail.subject = QStringLiteral("Zoravin数据备份_验证邮件");
    lines
        << QStringLiteral("这是一封来自Zoravin软件数据备份测试，备份数据将以附件的方式发送给您。")
        << QStringLiteral(
               "请注意由于邮件服务商一般会对邮件附件大小进行限制，因此当数据备份文件过大时可能会发送不成功，"
               "请手动发送超大附件邮件！");
  } else {
    mail.subject = QStringLiteral("Zoravin数据备份_") + core::VersionText() + QStringLiteral("_") +
                   QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString separator(140, QLatin1Char('-'));
    lines << QStringLiteral("以下是备份文件说明。") << separator;
    const QStringList& files = request.files;
    if (files.isEmpty()) throw plat::AppException(QStringLiteral("No backup file to send."));
    // Each archive takes three entries, of which the second is the local path and the third gives
    // the attachment its name. Six entries make two attachments. With four, the second round needs
    // index 5 and throws, so a list with an incomplete group sends no mail at all.
    for (qsizetype i = 0; i < files.size(); i += 3) {
      if (i + 2 >= files.size()) {
        throw plat::AppException(QStringLiteral("List index out of bounds (%1)").arg(files.size()));
      }
      // The text names both the local file and the attachment, since the two names may differ and
      // the reader has to match them.
      const QFileInfo path(files[i + 1]);
      const QString sentName = QFileInfo(files[i + 2]).fileName();
      lines << QStringLiteral("备份路径：") + path.absolutePath()
            << QStringLiteral("备份名称：") + path.fileName() << QStringLiteral("附件名称：") + sentName
            << separator;
      mail.attachments.append({files[i + 1], sentName});
    }
  }
  // Mail text uses CRLF line ends.
  mail.body = lines.join(QStringLiteral("\r\n"));
  return mail;
}

}  // namespace

int MailTransfer::SubmissionPort(int configured) {
  // Only the low 16 bits count, the range of a TCP port: 65561 becomes 25 and so 587. Other
  // values, such as 2525, pass unchanged, and so does 0.
  const int port = configured & 0xFFFF;
  return port == 25 || port == 465 ? 587 : port;
}

QString MailTransfer::Send(const TransferRequest& request) {
  const data::BackupSettings& s = request.settings;
  // Cleared for each run, so that a silent server met last time does not speak against a retry
  // now.
  m_silent = false;
  try {
    // Built before SendMail is called, so a bad file list fails without the server being
    // contacted. The finished message is held in memory as a whole.
    const QByteArray message = plat::net::BuildMimeMessage(BuildContent(request));
    plat::net::SmtpSettings smtp;
    smtp.host = s.MailHost;
    smtp.port = SubmissionPort(s.MailPort);
    smtp.user = s.MailUser;
    smtp.password = s.MailPassword;
    smtp.recipients = plat::net::SplitRecipients(s.MailRecipients);
    smtp.connectMs = m_options.connectMs;
    smtp.readMs = m_options.readMs;
    smtp.loginMs = m_options.loginMs;
    smtp.replyMs = m_options.replyMs;
    smtp.caBundle = m_options.caBundle;
    plat::net::SendMail(smtp, message);
    return QString();
  } catch (const std::exception& e) {
    m_silent = dynamic_cast<const plat::net::NetSilence*>(&e) != nullptr;
    // The password is taken out of both texts, the library's wording for the log and the
    // operator's wording for the answer.
    const QString text = Redacted(core::ExceptionText(e), s.MailPassword);
    const QString shown = Redacted(core::ShownText(e), s.MailPassword);
    core::WriteErrorLog(kMailErrorCode, text, -1, -1);
    return (request.kind == 0 ? kFailurePrefix : CopyFailurePrefix(e)) + shown;
  }
}

}  // namespace backup
