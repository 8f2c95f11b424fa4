#pragma once
// The files one save writes into the attachment folder, so that a rolled-back
// save leaves the folder as it found it: a file (or picture variant) that the
// save replaces is first moved aside under a hidden name; Rollback removes what
// the save wrote and moves the old files back, Commit drops the moved-aside
// copies. Neither raises.
#include <QString>
#include <QStringList>
#include <QVector>

namespace records {

class AttachmentFiles {
 public:
  AttachmentFiles() = default;
  ~AttachmentFiles();  // an open journal rolls back
  AttachmentFiles(const AttachmentFiles&) = delete;
  AttachmentFiles& operator=(const AttachmentFiles&) = delete;

  // Before the save writes path (and, for a picture, its variants): moves the
  // present files aside and records them. False when a present file cannot be
  // moved; the save must then fail.
  bool Prepare(const QString& folder, const QString& fileName);
  void Commit() noexcept;
  void Rollback() noexcept;

  // The names under which the copy of fileName and its picture variants lie.
  static QStringList StoredNames(const QString& fileName);

 private:
  struct Entry {
    QString path;
    QString aside;  // empty when nothing was there before
  };
  QVector<Entry> m_entries;
};

}  // namespace records
