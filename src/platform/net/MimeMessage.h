#pragma once
// A small MIME writer for the backup mail: one UTF-8 text part in Base64 and
// any number of file attachments in Base64. Header texts that may hold
// Chinese (the subject, the sender's name) are encoded words as RFC 2047
// has them; attachment names are plain quoted ASCII or RFC 2231 parameters,
// so that a strict mail reader shows every name as it was written.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace plat::net {

struct MailAttachment {
  QString path;  // the local file, read when the message is built
  QString name;  // the file name the recipient sees
};

struct MailContent {
  QString fromName;
  QString fromAddress;
  QStringList recipients;
  QString subject;
  QString body;  // lines joined with CR LF
  QList<MailAttachment> attachments;
};

// The text as RFC 2047 encoded words "=?UTF-8?B?<Base64>?=", holding whole
// characters only; several words are folded onto continuation lines (CR LF
// and a blank). Every line stays within 76 characters: the first word leaves
// room for the `firstLineUsed` characters before it ("Subject: " is 9).
// Empty for an empty text.
QString EncodeMimeWord(const QString& text, int firstLineUsed = 0);

// A MIME parameter such as `filename` for a file name: name="text" when the
// name is printable ASCII, else the RFC 2231 form name*=UTF-8''<percent-encoded>,
// cut into sections (name*0*=UTF-8''...; name*1*=...) on folded lines when it
// would not fit a line of 76 characters after the folding blank.
QByteArray MimeParameter(const QByteArray& name, const QString& value);

// Splits a recipient list at "," and ";", trimming blanks and dropping empty entries.
QStringList SplitRecipients(const QString& list);

// The whole message with CR LF line ends. A missing or unreadable attachment
// raises plat::FileError.
QByteArray BuildMimeMessage(const MailContent& mail);

}  // namespace plat::net
