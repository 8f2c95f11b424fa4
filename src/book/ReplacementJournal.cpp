#include "book/ReplacementJournal.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>

#include "core/Globals.h"
#include "platform/fs/Durable.h"
#include "platform/fs/Files.h"

namespace data {
namespace {

const QString kStepKey = QStringLiteral("step=");
const QString kAsideKey = QStringLiteral("aside=");
const QString kFileKey = QStringLiteral("file=");

bool PlainName(const QString& name) {
  return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace

QString ReplacementJournalPath() { return core::AppBaseDir.Get() + QStringLiteral("/book.replacing"); }

bool WriteReplacementJournal(const ReplacementJournal& journal) {
  const QString path = ReplacementJournalPath();
  const QString partial = path + QStringLiteral(".new");
  const QString file =
      journal.newFile
          ? QStringLiteral("%1:%2").arg(quint64(journal.newFile->device)).arg(quint64(journal.newFile->inode))
          : QString();
  const QByteArray text = (kStepKey + journal.step + QLatin1Char('\n') + kAsideKey + journal.aside +
                           QLatin1Char('\n') + kFileKey + file + QStringLiteral("\nend\n"))
                              .toUtf8();
  bool ok = false;
  {
    QFile file(partial);
    ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() &&
         file.flush();
  }
  ok = ok && plat::fs::SyncFile(partial);
  // Renamed over any journal at the name: no moment lacks one.
  const bool named =
      ok && ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) == 0;
  ok = named && plat::fs::SyncFolderOf(path);
  if (!ok) {
    // The cause of the failure (a full disk) outlives the clean-up.
    const int error = errno;
    QFile::remove(partial);
    if (named) QFile::remove(path);
    errno = error;
  }
  return ok;
}

std::optional<ReplacementJournal> ReadReplacementJournal() {
  QFile file(ReplacementJournalPath());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n'));
  // Written whole and renamed into place: a journal without its end line is none of ours.
  if (lines.size() < 4 || lines.at(3) != QLatin1String("end")) return std::nullopt;
  if (!lines.at(0).startsWith(kStepKey) || !lines.at(1).startsWith(kAsideKey) ||
      !lines.at(2).startsWith(kFileKey))
    return std::nullopt;
  ReplacementJournal journal;
  journal.step = lines.at(0).mid(kStepKey.size());
  journal.aside = lines.at(1).mid(kAsideKey.size());
  const QStringList identity = lines.at(2).mid(kFileKey.size()).split(QLatin1Char(':'));
  bool deviceRead = false, inodeRead = false;
  if (identity.size() == 2) {
    const plat::fs::FileIdentity read{dev_t(identity.at(0).toULongLong(&deviceRead)),
                                      ino_t(identity.at(1).toULongLong(&inodeRead))};
    if (deviceRead && inodeRead) journal.newFile = read;
  }
  if (!PlainName(journal.aside)) return std::nullopt;
  return journal;
}

void RemoveReplacementJournal() {
  const QString path = ReplacementJournalPath();
  QFile::remove(path + QStringLiteral(".new"));
  if (QFile::exists(path) && QFile::remove(path)) plat::fs::SyncFolderOf(path);
}

}  // namespace data
