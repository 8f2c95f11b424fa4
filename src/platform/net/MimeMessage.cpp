#include "platform/net/MimeMessage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include "platform/base/AppException.h"

namespace plat::net {
namespace {

// Base64 in lines of 76 characters, each ended with CR LF.
void AppendBase64Lines(QByteArray& out, const QByteArray& data) {
  const QByteArray b64 = data.toBase64();
  for (qsizetype i = 0; i < b64.size(); i += 76) {
    out += b64.mid(i, 76);
    out += "\r\n";
  }
}

QByteArray DateHeader() { return QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(); }

}  // namespace

QString EncodeMimeWord(const QString& text) {
  // 75 characters less "=?UTF-8?B?" and "?=" leave 63 for Base64: 45 bytes.
  constexpr qsizetype kBytesPerWord = 45;
  QStringList words;
  QByteArray chunk;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = text.mid(i, length).toUtf8();
    if (chunk.size() + bytes.size() > kBytesPerWord) {
      words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?=");
      chunk.clear();
    }
    chunk += bytes;
    i += length;
  }
  if (!chunk.isEmpty()) {
    words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?=");
  }
  return words.join(QStringLiteral("\r\n "));
}

QByteArray MimeParameter(const QByteArray& name, const QString& value) {
  bool plain = true;
  for (const QChar c : value) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == QLatin1Char('"') || c == QLatin1Char('\\')) {
      plain = false;
    }
  }
  if (plain) return name + "=\"" + value.toLatin1() + "\"";
  return name + "*=UTF-8''" + value.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

QStringList SplitRecipients(const QString& list) {
  QStringList out;
  for (const QString& part : list.split(QRegularExpression(QStringLiteral("[,;]")))) {
    const QString address = part.trimmed();
    if (!address.isEmpty()) out << address;
  }
  return out;
}

QByteArray BuildMimeMessage(const MailContent& mail) {
  const QByteArray boundary = "=_backup_" + QUuid::createUuid().toByteArray(QUuid::Id128);
  QByteArray out;
  const QByteArray fromName = EncodeMimeWord(mail.fromName).toUtf8();
  out += "From: " + (fromName.isEmpty() ? QByteArray() : fromName + " ") + "<" + mail.fromAddress.toUtf8() +
         ">\r\n";
  out += "To: " + mail.recipients.join(QStringLiteral(", ")).toUtf8() + "\r\n";
  out += "Subject: " + EncodeMimeWord(mail.subject).toUtf8() + "\r\n";
  out += "Date: " + DateHeader() + "\r\n";
  out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + "@backup.local>\r\n";
  out += "MIME-Version: 1.0\r\n";
  const QByteArray textHead =
      "Content-Type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: base64\r\n";
  if (mail.attachments.isEmpty()) {
    out += textHead + "\r\n";
    AppendBase64Lines(out, mail.body.toUtf8());
    return out;
  }
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "This is a multi-part message in MIME format.\r\n";
  out += "--" + boundary + "\r\n" + textHead + "\r\n";
  AppendBase64Lines(out, mail.body.toUtf8());
  for (const MailAttachment& a : mail.attachments) {
    QFile file(a.path);
    if (!file.open(QIODevice::ReadOnly)) {
      throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(a.path, file.errorString()),
                      QFileInfo::exists(a.path) ? QStringLiteral("无法读取文件【%1】！").arg(a.path)
                                                : QStringLiteral("文件【%1】不存在！").arg(a.path));
    }
    out += "--" + boundary + "\r\n";
    out += "Content-Type: application/octet-stream; " + MimeParameter("name", a.name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; " + MimeParameter("filename", a.name) + "\r\n\r\n";
    AppendBase64Lines(out, file.readAll());
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace plat::net
