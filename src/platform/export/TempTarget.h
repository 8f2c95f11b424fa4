#pragma once
// A file written beside its final place and moved over it in one step, so that a
// failed export never leaves a half-written file under the operator's name and an
// existing file is replaced only by a complete one.
#include <QFile>
#include <QString>

namespace plat::exporter {

class TempTarget {
 public:
  // Creates an empty temporary file in the folder of `finalPath`; throws FileError
  // when the folder cannot take a new file.
  explicit TempTarget(const QString& finalPath);
  ~TempTarget();
  TempTarget(const TempTarget&) = delete;
  TempTarget& operator=(const TempTarget&) = delete;

  // Where the writer puts its bytes until Commit().
  const QString& Path() const { return m_tempPath; }
  const QString& FinalPath() const { return m_finalPath; }

  // The temporary file opened for writing, for writers that do not write to
  // Path() themselves; write errors surface in Commit(). Throws FileError when
  // the file cannot be opened.
  QIODevice& Device();

  // Moves the temporary file over the final path (replacing a file there);
  // throws FileError on failure.
  void Commit();

  // The message of every write failure: the final path and the reason.
  static QString FailureText(const QString& finalPath, const QString& reason);

 private:
  QString m_finalPath;
  QString m_tempPath;
  QFile m_file;
  bool m_committed = false;
};

}  // namespace plat::exporter
