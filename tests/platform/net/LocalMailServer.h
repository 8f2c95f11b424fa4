#pragma once
// A real SMTP server on 127.0.0.1 for the mail tests (aiosmtpd), started on a
// free port and stopped with the object. Every message it accepts is kept as
// the exact bytes of its DATA, with the envelope beside it.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/net/TestCertificate.h"

namespace nettest {

struct MailServerOptions {
  bool startTls = true;     // offer STARTTLS (and require it before AUTH)
  bool authLogin = true;    // offer AUTH LOGIN; false offers AUTH PLAIN only
  bool authOffered = true;  // false offers no AUTH at all
  QString user = QStringLiteral("backup@example.test");
  QString password = QStringLiteral("s3cret-码");
  int refuseDelayMs = 0;         // how long a refused login waits before its answer, as real servers do
  int uploadBytesPerSecond = 0;  // > 0: what the client sends reaches the server this slowly
  int acceptDelayMs = 0;         // how long the server sits on a whole message before it answers
};

struct ReceivedMail {
  QString from;
  QStringList recipients;
  QByteArray data;  // the message as sent after DATA
};

// What a strict mail reader (Python's email package, default policy, which
// raises on a malformed header) makes of a message: the decoded subject, the
// sender's display name and address, each attachment's file name, and every
// defect it noted. `error` is set when the reader refused the message.
struct StrictReading {
  QString subject;
  QString fromName;
  QString fromAddress;
  QStringList attachmentNames;
  QStringList defects;
  QString error;
};
StrictReading ReadStrictly(const QByteArray& message);

// A server that takes connections and never says a word: the kernel accepts
// them into the listen queue, nobody reads or writes.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  quint16 Port() const { return m_port; }

 private:
  int m_socket = -1;
  quint16 m_port = 0;
};

class LocalMailServer {
 public:
  explicit LocalMailServer(MailServerOptions options = {});
  ~LocalMailServer();
  quint16 Port() const { return m_port; }  // 0 when the server did not start
  QString CaBundle() const { return m_cert.certificate; }
  QList<ReceivedMail> Received() const;

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  CertificateFiles m_cert;
  quint16 m_port = 0;
};

}  // namespace nettest
