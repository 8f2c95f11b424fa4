#pragma once
// The files below a folder, hidden ones too, as paths relative to it, sorted.
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

namespace testsupport {

inline QStringList FilesBelow(const QString& folder) {
  QStringList out;
  const QDir root(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << root.relativeFilePath(it.next());
  out.sort();
  return out;
}

}  // namespace testsupport
