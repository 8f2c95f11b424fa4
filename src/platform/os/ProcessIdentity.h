#pragma once
// What tells one run of a program from every other: a process id is given
// again once its process has ended (soon on a busy machine, and after every
// reboot), so a note that names a process by its id alone may name another
// program later. The run is its id together with the boot it belongs to and
// the clock tick it started at; the account it runs as and its command line
// are read beside them.
#include <sys/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <optional>

namespace plat::os {

struct ProcessIdentity {
  qint64 pid = 0;
  uid_t owner = 0;
  // The run's token: "<boot id> <clock ticks since the boot at its start>",
  // held by no other process of this boot or of any other.
  QByteArray token;
  // When it started, by the wall clock (to the clock tick).
  QDateTime started;
  // Its command line, one argument an entry.
  QList<QByteArray> arguments;
};

// The process of that id as it runs now; none when no process has it (or
// its entry cannot be read).
std::optional<ProcessIdentity> ReadProcess(qint64 pid);

}  // namespace plat::os
