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

QString EncodeMimeWord(const QString& text, int firstLineUsed) {
  // A line that holds encoded words is at most 76 characters; a word is at
  // most 75 ("=?UTF-8?B?" and "?=" around its Base64). The first word shares
  // its line with what stands before it, each further one has a line of its
  // own after the folding blank.
  constexpr int kLine = 76;
  constexpr int kWordFrame = 12;
  auto bytesFor = [](int room) { return qMax(3, (room - kWordFrame) / 4 * 3); };
  qsizetype limit = bytesFor(qMin(kLine - firstLineUsed, kLine - 1));
  QStringList words;
  QByteArray chunk;
  auto close = [&] {
    words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?=");
    chunk.clear();
    limit = bytesFor(kLine - 1);
  };
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = text.mid(i, length).toUtf8();
    if (!chunk.isEmpty() && chunk.size() + bytes.size() > limit) close();
    chunk += bytes;
    i += length;
  }
  if (!chunk.isEmpty()) close();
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
  const QByteArray encoded = value.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
  // On its own line after the folding blank, a parameter keeps within 76
  // characters; a longer one is cut into numbered sections, each holding
  // whole characters (a reader may decode each section by itself).
  constexpr qsizetype kLine = 75;
  const QByteArray whole = name + "*=UTF-8''" + encoded;
  if (whole.size() <= kLine) return whole;
  QByteArray out;
  int number = 0;
  QByteArray section = name + "*0*=UTF-8''";
  qsizetype headSize = section.size();  // the section's name, before any character
  for (qsizetype i = 0; i < value.size();) {
    const qsizetype length = value.at(i).isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
    const QByteArray unit = value.mid(i, length).toUtf8().toPercentEncoding("!#$&+-.^_`|~");
    i += length;
    // Room for the ";" that ends every section but the last.
    if (section.size() + unit.size() > kLine - 1 && section.size() > headSize) {
      out += section + ";\r\n ";
      section = name + "*" + QByteArray::number(++number) + "*=";
      headSize = section.size();
    }
    section += unit;
  }
  return out + section;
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
  // The sender's name starts on a line of its own, so that a name of up to
  // fifteen Chinese characters is one encoded word: a reader may join the
  // words of a longer one with a blank.
  const QByteArray fromName = EncodeMimeWord(mail.fromName).toUtf8();
  const QByteArray address = "<" + mail.fromAddress.toUtf8() + ">";
  QByteArray from = "From:";
  if (!fromName.isEmpty()) {
    from += "\r\n " + fromName;
    // The address goes on a line of its own when the last word's line has no room for it.
    const qsizetype lastLine = from.size() - (from.lastIndexOf("\r\n") + 2);
    from += lastLine + 1 + address.size() <= 76 ? " " : "\r\n ";
  } else {
    from += " ";
  }
  out += from + address + "\r\n";
  out += "To: " + mail.recipients.join(QStringLiteral(", ")).toUtf8() + "\r\n";
  out += "Subject: " + EncodeMimeWord(mail.subject, 9).toUtf8() + "\r\n";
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
  out += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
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
    out += "Content-Type: application/octet-stream;\r\n " + MimeParameter("name", a.name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment;\r\n " + MimeParameter("filename", a.name) + "\r\n\r\n";
    AppendBase64Lines(out, file.readAll());
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace plat::net
