#include "records/AttachmentFiles.h"

#include <QFile>

#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"

namespace records {

AttachmentFiles::~AttachmentFiles() { Rollback(); }

QStringList AttachmentFiles::StoredNames(const QString& fileName) {
  return {fileName, QStringLiteral("u_") + fileName, QStringLiteral("l_") + fileName,
          QStringLiteral("s_") + fileName, QStringLiteral("m_") + fileName};
}

bool AttachmentFiles::Prepare(const QString& folder, const QString& fileName) {
  for (const QString& name : StoredNames(fileName)) {
    const QString path = folder + name;
    bool known = false;
    for (const Entry& entry : m_entries) known = known || entry.path == path;
    if (known) continue;  // the same name twice in one save: the first state is the one to restore
    Entry entry{path, QString()};
    if (plat::fs::FileExists(path)) {
      // Hidden and short: a stored name near the longest a file name takes leaves no room for more.
      entry.aside = folder + QStringLiteral(".") + plat::rtl::CreateGuidText();
      if (!QFile::rename(path, entry.aside)) return false;
    }
    m_entries.push_back(entry);
  }
  return true;
}

void AttachmentFiles::Commit() noexcept {
  for (const Entry& entry : m_entries) {
    if (!entry.aside.isEmpty()) plat::fs::DeleteFile(entry.aside);
  }
  m_entries.clear();
}

void AttachmentFiles::Rollback() noexcept {
  for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
    plat::fs::DeleteFile(it->path);
    if (!it->aside.isEmpty()) QFile::rename(it->aside, it->path);
  }
  m_entries.clear();
}

}  // namespace records
