/*
 * Reads from /proc what identifies one run of a process. ReadProcess joins the boot id and the
 * start tick into the token, and adds the tick to the boot time for the wall-clock start. If any
 * of these parts is missing it returns nothing, so a caller gets no half-filled identity.
 */
#include "platform/os/ProcessIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace plat::os {
namespace {

// A file that cannot be opened reads as empty, which ReadProcess then treats as a missing part.
QByteArray ProcFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// The wall-clock second the machine booted at.
std::optional<qint64> BootSeconds() {
  for (const QByteArray& line : ProcFileBytes(QStringLiteral("/proc/stat")).split('\n')) {
    if (!line.startsWith("btime ")) continue;
    bool ok = false;
    const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
    if (ok) return seconds;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProcessIdentity> ReadProcess(qint64 pid) {
  if (pid <= 0) return std::nullopt;
  const QString entry = QStringLiteral("/proc/%1").arg(pid);
  struct stat info {};
  if (::stat(QFile::encodeName(entry).constData(), &info) != 0) return std::nullopt;
  // The program's name stands in parentheses and may hold any byte: the
  // fields are counted from after its closing one (the start tick is the 22nd).
  const QByteArray stat = ProcFileBytes(entry + QStringLiteral("/stat"));
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  // Skipping the parenthesis and the blank after it makes entry 0 the 3rd field, so the 22nd is
  // entry 19 and at least 20 entries are needed.
  const QList<QByteArray> fields = stat.mid(close + 2).simplified().split(' ');
  if (fields.size() < 20) return std::nullopt;
  bool ok = false;
  const qint64 ticks = fields.at(19).toLongLong(&ok);
  const QByteArray boot = ProcFileBytes(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
  const std::optional<qint64> bootSeconds = BootSeconds();
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (!ok || boot.isEmpty() || !bootSeconds || perSecond <= 0) return std::nullopt;
  ProcessIdentity process;
  process.pid = pid;
  process.owner = info.st_uid;
  process.token = boot + ' ' + QByteArray::number(ticks);
  // At 100 ticks a second, 12345 ticks are 123450 ms after the boot.
  process.started = QDateTime::fromSecsSinceEpoch(*bootSeconds).addMSecs(ticks * 1000 / perSecond);
  QByteArray cmdline = ProcFileBytes(entry + QStringLiteral("/cmdline"));
  // Each argument ends in a zero byte; without the chop, split would add an empty argument at the
  // end.
  if (cmdline.endsWith('\0')) cmdline.chop(1);
  if (!cmdline.isEmpty()) process.arguments = cmdline.split('\0');
  return process;
}

}  // namespace plat::os
