/*
 * Keeps two small text files in the program folder: the journal of a replacement under way, and
 * the mark with the line to tell the operator. Both are written through WriteWhole, which
 * completes the text under a ".new" name before renaming it, and both are read back only when
 * their "end" line is in its place. The new file's mark is taken by NewFileMarkOf, stored as text
 * in the journal, parsed by ReadMark and compared by IsJournalsNewFile. Nothing is cached: each
 * call goes to the disk again.
 */
#include "book/ReplacementJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>

#include "core/Globals.h"
#include "platform/fs/Durable.h"
#include "platform/fs/Files.h"

namespace data {
namespace {

// Writer and reader share these keys, and the reader expects them in a fixed order; a changed key
// makes journals already on disk unreadable.
const QString kStepKey = QStringLiteral("step=");
const QString kAsideKey = QStringLiteral("aside=");
const QString kFileKey = QStringLiteral("file=");
const QString kCommandKey = QStringLiteral("command=");
const QString kChangedKey = QStringLiteral("changed=");

// The set-aside name comes from a text file, so one that could lead out of its folder is refused.
// An empty name passes.
bool PlainName(const QString& name) {
  return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

const QString kToldKey = QStringLiteral("told=");

// In the journal's own folder, so that the rename stays within one file system and replaces the
// journal in one step.
QString PartialPath() { return ReplacementJournalPath() + QStringLiteral(".new"); }

// Writes `text` under `partial`, a name of this program's own (a part a kill
// left there is removed first: a link in its place is removed, never
// followed), private to this account, flushes it and renames it over `path`
// (no moment lacks the older one), then flushes the folder. False on
// failure (errno says why); nothing this call wrote is left then.
bool WriteWhole(const QString& path, const QString& partial, const QByteArray& text) {
  const QByteArray partialName = QFile::encodeName(partial);
  ::unlink(partialName.constData());
  // O_EXCL fails the call when the name is still taken, such as by a part the unlink could not
  // remove: the text never goes into an existing file.
  const int fd = ::open(partialName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  // write may take less than it was given: if 100 of 300 bytes went, the next call gets the other
  // 200. A return of 0 ends the loop as a failure.
  for (qsizetype done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += n;
  }
  ok = ok && ::fsync(fd) == 0;
  // Taken before close, which may set errno itself; an error of close counts only when nothing
  // failed earlier.
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  const bool named = ok && ::rename(partialName.constData(), QFile::encodeName(path).constData()) == 0;
  if (ok && !named) error = errno;
  ok = named && plat::fs::SyncFolderOf(path);
  if (!ok) {
    // The cause of the failure (a full disk) outlives the clean-up.
    if (named) error = errno;
    ::unlink(partialName.constData());
    // The rename worked but the folder flush failed: path holds the new text and the older one is
    // already gone. A failure before the rename leaves path as it was.
    if (named) QFile::remove(path);
    errno = error;
  }
  return ok;
}

QString StepMarkPartialPath() { return StepMarkPath() + QStringLiteral(".new"); }

// "device:inode:size:nanoseconds"; an earlier version wrote "device:inode".
std::optional<NewFileMark> ReadMark(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 2 && parts.size() != 4) return std::nullopt;
  // The last two start true so that a two-part text passes the check below: "12:34" gives device
  // 12 and inode 34, with size and time left at their defaults.
  bool ok[4] = {false, false, true, true};
  NewFileMark mark;
  mark.file = {dev_t(parts.at(0).toULongLong(&ok[0])), ino_t(parts.at(1).toULongLong(&ok[1]))};
  if (parts.size() == 4) {
    mark.size = parts.at(2).toLongLong(&ok[2]);
    mark.changedNs = parts.at(3).toLongLong(&ok[3]);
  }
  if (!ok[0] || !ok[1] || !ok[2] || !ok[3]) return std::nullopt;
  return mark;
}

std::optional<ReplacementJournal> ReadJournalAt(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n'));
  // Written whole and renamed into place: a journal without its end line is
  // none of ours. An earlier version wrote the first three lines alone.
  const qsizetype end = lines.indexOf(QStringLiteral("end"));
  // The index of "end" tells the layout: 3 follows step, aside and file; 5 has command and changed
  // too. A text cut short gives -1.
  if (end != 3 && end != 5) return std::nullopt;
  if (!lines.at(0).startsWith(kStepKey) || !lines.at(1).startsWith(kAsideKey) ||
      !lines.at(2).startsWith(kFileKey))
    return std::nullopt;
  ReplacementJournal journal;
  journal.step = lines.at(0).mid(kStepKey.size());
  journal.aside = lines.at(1).mid(kAsideKey.size());
  // A mark that cannot be parsed does not refuse the journal: newFile stays unset, and
  // IsJournalsNewFile then accepts whatever file is there.
  journal.newFile = ReadMark(lines.at(2).mid(kFileKey.size()));
  if (end == 5) {
    if (!lines.at(3).startsWith(kCommandKey) || !lines.at(4).startsWith(kChangedKey)) return std::nullopt;
    journal.command = lines.at(3).mid(kCommandKey.size());
    journal.changedBefore = lines.at(4).mid(kChangedKey.size()) == QLatin1String("1");
  }
  if (!PlainName(journal.aside)) return std::nullopt;
  return journal;
}

}  // namespace

std::optional<NewFileMark> NewFileMarkOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  // The modification time is used because a rename leaves it alone. Seconds and nanoseconds become
  // one number: 2 s and 5 ns give 2000000005.
  return NewFileMark{{st.st_dev, st.st_ino},
                     qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool IsJournalsNewFile(const ReplacementJournal& journal, const QString& path) {
  const std::optional<NewFileMark> there = NewFileMarkOf(path);
  if (!there) return false;
  if (!journal.newFile) return true;
  const NewFileMark& named = *journal.newFile;
  // A journal of an earlier version knows the device and inode alone.
  if (named.size < 0) return there->file == named.file;
  // The size must match, and then either identity or time is enough: a file with another inode
  // still counts when its size and modification time are the same.
  return there->size == named.size && (there->file == named.file || there->changedNs == named.changedNs);
}

QString ReplacementJournalPath() { return core::AppBaseDir.Get() + QStringLiteral("/book.replacing"); }

bool WriteReplacementJournal(const ReplacementJournal& journal) {
  const QString path = ReplacementJournalPath();
  const QString partial = PartialPath();
  const QString file = journal.newFile ? QStringLiteral("%1:%2:%3:%4")
                                             .arg(quint64(journal.newFile->file.device))
                                             .arg(quint64(journal.newFile->file.inode))
                                             .arg(journal.newFile->size)
                                             .arg(journal.newFile->changedNs)
                                       : QString();
  // "end" lands at index 5, where ReadJournalAt looks for it. The step, aside and command must
  // hold no line break: one more line moves it to 6 and the journal reads as none.
  const QByteArray text =
      (kStepKey + journal.step + QLatin1Char('\n') + kAsideKey + journal.aside + QLatin1Char('\n') +
       kFileKey + file + QLatin1Char('\n') + kCommandKey + journal.command + QLatin1Char('\n') + kChangedKey +
       (journal.changedBefore ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral("\nend\n"))
          .toUtf8();
  return WriteWhole(path, partial, text);
}

std::optional<ReplacementJournal> ReadReplacementJournal() { return ReadJournalAt(ReplacementJournalPath()); }

// A journal whose text was finished but whose rename did not happen; the "end" line tells it from
// a half-written one.
std::optional<ReplacementJournal> ReadUnnamedReplacementJournal() { return ReadJournalAt(PartialPath()); }

bool ReplacementJournalThere() {
  return QFile::exists(ReplacementJournalPath()) || QFile::exists(PartialPath());
}

void RemoveReplacementJournal() {
  const QString path = ReplacementJournalPath();
  // The partial one goes first: a stop between the two removals leaves the named journal, not a
  // leftover that ReadUnnamedReplacementJournal would find.
  const bool partial = QFile::exists(PartialPath()) && QFile::remove(PartialPath());
  const bool whole = QFile::exists(path) && QFile::remove(path);
  if (partial || whole) plat::fs::SyncFolderOf(path);
}

QString StepMarkPath() { return core::AppBaseDir.Get() + QStringLiteral("/book.step"); }

bool WriteStepMark(const QString& line) {
  return WriteWhole(StepMarkPath(), StepMarkPartialPath(),
                    (kToldKey + line + QStringLiteral("\nend\n")).toUtf8());
}

void UpdateStepMark(const QString& line) {
  // Only replaces a mark that exists, so a step without one does not gain a line to tell.
  if (QFile::exists(StepMarkPath())) WriteStepMark(line);
}

QString ReadStepMark() {
  QFile file(StepMarkPath());
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n'));
  // A line written with a break in it fails here too, as "end" is then no longer second; the
  // caller gets the same empty text as for no mark.
  if (lines.size() < 2 || lines.at(1) != QLatin1String("end") || !lines.at(0).startsWith(kToldKey)) {
    return QString();
  }
  return lines.at(0).mid(kToldKey.size());
}

void RemoveStepMark() {
  const QString path = StepMarkPath();
  const bool partial = QFile::exists(StepMarkPartialPath()) && QFile::remove(StepMarkPartialPath());
  const bool whole = QFile::exists(path) && QFile::remove(path);
  if (partial || whole) plat::fs::SyncFolderOf(path);
}

}  // namespace data
