/*
 * Runs the helper program as a child process and follows its progress on its standard output.
 * BookHolder waits in its constructor for the first line, and Release() ends the helper by closing
 * its input. BookWriter returns once the process has started, so a caller can watch it with
 * HeldWithin() and then fetch the outcome with Result().
 */
#include "support/BookHolder.h"

#include <QStringList>

namespace testsupport {

BookHolder::BookHolder(const QString& path, const QByteArray& password, Hold hold) {
  QStringList arguments = {path, QString::fromLatin1(password)};
  if (hold == Hold::Writing) arguments << QStringLiteral("--writing");
  m_process.start(QStringLiteral(BOOK_HOLDER_PATH), arguments);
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

BookWriter::BookWriter(const QString& path, const QByteArray& password, const QString& statement) {
  m_process.start(QStringLiteral(BOOK_HOLDER_PATH), {path, QString::fromLatin1(password), statement});
  m_process.waitForStarted(10000);
}

BookWriter::~BookWriter() {
  if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(30000)) {
    m_process.kill();
    m_process.waitForFinished(10000);
  }
}

bool BookWriter::HeldWithin(int ms) {
  m_process.waitForReadyRead(ms);
  // readAll() empties the process's buffer, so the text is gathered in m_output for Result() to
  // read later.
  m_output += m_process.readAll();
  return m_output.startsWith("held");
}

QString BookWriter::Result(int ms) {
  m_process.waitForFinished(ms);
  m_output += m_process.readAll();
  // Splitting an empty text gives one empty element, so last() is valid even without output.
  const QList<QByteArray> lines = m_output.trimmed().split('\n');
  return QString::fromUtf8(lines.last().trimmed());
}

}  // namespace testsupport
