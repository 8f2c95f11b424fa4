#pragma once
// A small MIME writer for the backup mail: one UTF-8 text part in Base64 and
// any number of file attachments in Base64, with the header texts as encoded
// words of our own form.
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

// "=?UTF-8?B? " + Base64 of the UTF-8 bytes, on one line + " ?=". The blanks
// inside the word are part of the form the mail has always carried.
QString EncodeMimeWord(const QString& text);

// Splits a recipient list at "," and ";", trimming blanks and dropping empty entries.
QStringList SplitRecipients(const QString& list);

// The whole message with CR LF line ends. A missing or unreadable attachment
// raises plat::FileError.
QByteArray BuildMimeMessage(const MailContent& mail);

}  // namespace plat::net
