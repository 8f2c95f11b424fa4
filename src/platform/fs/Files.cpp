/*
 * Wraps Qt's file classes for checks, copying, whole-file reading and writing, and name handling.
 * Copies and writes go through QSaveFile, which fills a temporary file and renames it at commit,
 * so a failed write leaves the old file in place. The two whole-file functions throw FileError;
 * the rest answer through their return value.
 */
#include "platform/fs/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/base/AppException.h"
#include "platform/fs/WriteFailure.h"

namespace plat::fs {
namespace {

constexpr qint64 kCopyChunk = 1 << 20;

QString FileMessage(const char* what, const QString& path, const QString& reason) {
  return QString::fromLatin1(what) + QStringLiteral(" \"") + path + QStringLiteral("\". ") + reason;
}

}  // namespace

bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool DirectoryExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool ForceDirectories(const QString& path) { return !path.isEmpty() && QDir().mkpath(path); }

bool DeleteFile(const QString& path) {
  const QFileInfo info(path);
  // isDir follows links, so isSymLink lets a link to a folder through; QFile::remove then removes
  // the link alone.
  if (path.isEmpty() || (info.isDir() && !info.isSymLink())) return false;
  return QFile::remove(path);
}

bool CopyFileReplace(const QString& src, const QString& dst) {
  QFile in(src);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QSaveFile out(dst);
  if (!out.open(QIODevice::WriteOnly)) return false;
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(kCopyChunk);
    // No data before the end counts as a failure. After cancelWriting, commit returns false, so
    // the copy is reported as failed.
    if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
      out.cancelWriting();
      break;
    }
  }
  // A failing buffered write shows only in flush; commit alone would keep a short copy.
  return in.error() == QFileDevice::NoError && out.flush() && out.commit();
}

qint64 FileSize(const QString& path) {
  const QFileInfo info(path);
  return !path.isEmpty() && info.isFile() ? info.size() : -1;
}

QByteArray ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw FileError(FileMessage("Cannot open file", path, file.errorString()));
  QByteArray data = file.readAll();
  // readAll returns what it got even after an error, so only error() tells a short read.
  if (file.error() != QFileDevice::NoError) throw FileError(QStringLiteral("Stream read error"));
  return data;
}

void WriteWholeFile(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw FileError(FileMessage("Cannot create file", path, file.errorString()), FileWriteFailureText(path));
  }
  if (file.write(data) != data.size() || !file.flush() || !file.commit()) {
    throw FileError(FileMessage("Cannot create file", path, file.errorString()), FileWriteFailureText(path));
  }
}

QString ExtractFileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString ChangeFileExt(const QString& path, const QString& ext) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot in a folder name does not count: in "/a.b/name" the dot is at 2 and the slash at 4, so
  // ext is appended.
  if (dot > path.lastIndexOf(QLatin1Char('/'))) return path.left(dot) + ext;
  return path + ext;
}

}  // namespace plat::fs
