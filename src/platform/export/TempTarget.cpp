/*
 * Creates an empty file under a random name in the final folder, lets a writer fill it through
 * Device() or by Path(), and renames it over the final path in Commit. Until the rename succeeds
 * the object owns the temporary file, and the destructor deletes it. Commit must therefore be the
 * last call, after all bytes are written.
 */
#include "platform/export/TempTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/AppException.h"

namespace plat::exporter {

namespace {

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

QString TempTarget::FailureText(const QString& finalPath, const QString& reason) {
  return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(finalPath), reason);
}

TempTarget::TempTarget(const QString& finalPath) : m_finalPath(finalPath) {
  const QFileInfo info(finalPath);
  if (info.fileName().isEmpty()) throw FileError(FailureText(finalPath, QStringLiteral("No file name.")));
  if (info.isDir()) throw FileError(FailureText(finalPath, QStringLiteral("The path is a folder.")));
  const QString folder = info.absolutePath();
  // O_EXCL with a random suffix: the name is ours alone; 0666 lets the umask decide
  // the final permissions as for any other file the operator saves.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The same folder keeps both names on one file system as a rule, which rename(2) needs.
    const QString candidate = folder + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                              QString::number(QRandomGenerator::global()->generate(), 16) +
                              QStringLiteral(".tmp");
    const int fd =
        ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      // Set only once the file exists; a constructor that throws leaves nothing to remove.
      m_tempPath = candidate;
      return;
    }
    // Only a name already taken is worth another attempt; other errors, such as a missing folder,
    // are reported at once.
    if (errno != EEXIST) throw FileError(FailureText(finalPath, ErrnoText(errno)));
  }
  throw FileError(FailureText(finalPath, ErrnoText(EEXIST)));
}

TempTarget::~TempTarget() {
  m_file.close();
  if (!m_committed && !m_tempPath.isEmpty()) ::unlink(QFile::encodeName(m_tempPath).constData());
}

// Opens on the first call and returns the same open file afterwards, so a second call does not
// truncate what was written.
QIODevice& TempTarget::Device() {
  if (!m_file.isOpen()) {
    m_file.setFileName(m_tempPath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw FileError(FailureText(m_finalPath, m_file.errorString()));
  }
  return m_file;
}

void TempTarget::Commit() {
  // Skipped when the writer used Path() and Device() was never called.
  if (m_file.isOpen()) {
    // close() forgets an earlier write error, so look before closing.
    const bool written = m_file.flush() && m_file.error() == QFileDevice::NoError;
    // Copied now because close() resets the error text as well.
    const QString writeError = m_file.errorString();
    m_file.close();
    if (!written) throw FileError(FailureText(m_finalPath, writeError));
    if (m_file.error() != QFileDevice::NoError)
      throw FileError(FailureText(m_finalPath, m_file.errorString()));
  }
  // rename(2) replaces an existing file atomically; QFile::rename would refuse.
  if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_finalPath).constData()) != 0)
    throw FileError(FailureText(m_finalPath, ErrnoText(errno)));
  // After a failed rename this stays false, so the destructor still removes the temporary file.
  m_committed = true;
}

}  // namespace plat::exporter
