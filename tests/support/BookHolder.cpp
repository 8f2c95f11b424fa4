#include "support/BookHolder.h"

#include <QStringList>

namespace testsupport {

BookHolder::BookHolder(const QString& path, const QByteArray& password) {
  m_process.start(QStringLiteral(BOOK_HOLDER_PATH), {path, QString::fromLatin1(password)});
  if (!m_process.waitForStarted(10000)) return;
  for (int tries = 0; tries < 100 && m_process.state() == QProcess::Running && !m_process.canReadLine();
       ++tries) {
    m_process.waitForReadyRead(100);
  }
  m_held = m_process.readLine().trimmed() == "held";
}

BookHolder::~BookHolder() { Release(); }

void BookHolder::Release() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.closeWriteChannel();
  if (!m_process.waitForFinished(10000)) {
    m_process.kill();
    m_process.waitForFinished(10000);
  }
}

}  // namespace testsupport
