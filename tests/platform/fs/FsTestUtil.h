#pragma once
// Small helpers that lay out files for the file-system tests.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace fstest {

inline void Put(const QString& path, const QByteArray& data) {
  QDir().mkpath(path.left(path.lastIndexOf('/')));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(data);
}

inline QByteArray Get(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every entry under the folder, hidden ones and links included, relative and sorted.
inline QStringList Tree(const QString& folder) {
  QStringList out;
  const QDir dir(folder);
  for (const QFileInfo& info :
       dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    out << info.fileName();
    if (info.isDir() && !info.isSymLink()) {
      for (const QString& sub : Tree(info.filePath())) out << info.fileName() + '/' + sub;
    }
  }
  out.sort();
  return out;
}

}  // namespace fstest
