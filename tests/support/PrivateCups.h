#pragma once
// A private CUPS daemon for printing tests: cupsd on a free loopback port with
// its own configuration in a temporary folder, and a queue whose backend
// keeps each job's PDF. The system's CUPS configuration is never read or
// changed; a test points CUPS_SERVER at Server() before anything asks for
// printers.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A free TCP port on 127.0.0.1.
int FreePort();

class PrivateCups {
 public:
  // Starts cupsd; false (with the reason in Why()) when that is not possible here.
  bool Start();
  ~PrivateCups();
  QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
  QString Why() const { return m_why; }
  // Where the queue's backend writes the last job.
  QString Output() const { return m_dir.path() + "/out/job.pdf"; }
  // A raw queue of that name whose jobs go to Output(), made the default.
  bool AddPdfQueue(const QString& name);

 private:
  bool Fail(const QString& why);
  static void WriteText(const QString& path, const QString& text);

  QTemporaryDir m_dir;
  QString m_lpadmin;
  QProcess m_daemon;
  int m_port = 0;
  QString m_why;
};

}  // namespace testsupport
