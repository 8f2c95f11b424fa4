#pragma once
// The resident set of the benchmark's own process, for counters of the memory
// a run holds.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/os/FreedMemory.h"

// VmRSS of this process in MB (/proc/self/status); with `trim`, after the heap
// gave back what earlier runs freed, so that a run's growth is its own.
inline double ResidentMegabytes(bool trim = false) {
  if (trim) plat::os::ReturnFreedMemory();
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return 0;
}
