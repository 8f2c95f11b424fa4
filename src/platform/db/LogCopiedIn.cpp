#include "platform/db/LogCopiedIn.h"

#include <unistd.h>

#include <cstring>
#include <exception>

#include "platform/db/KeptDescriptors.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace plat::db {
namespace {

// The engine's shared index of a log begins with two copies of its header
// (48 bytes each, equal when it is not being written), then the checkpoint's
// record; numbers in the machine's own order.
constexpr int kHeaderBytes = 48;
constexpr int kInitialisedAt = 12;
constexpr int kLastFrameAt = 16;
constexpr int kCopiedFramesAt = 2 * kHeaderBytes;

quint32 Native(const unsigned char* p) {
  quint32 value = 0;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

bool LogCopiedIn(const QString& path) {
  // Read through a kept descriptor: closing one of the index's file would
  // drop the engine's locks on it.
  const KeptFile index = KeptDescriptor(path + QStringLiteral("-shm"));
  unsigned char head[kCopiedFramesAt + 4];
  if (index.Fd() < 0 || ::pread(index.Fd(), head, sizeof head, 0) != ssize_t(sizeof head)) return false;
  if (std::memcmp(head, head + kHeaderBytes, kHeaderBytes) != 0 || head[kInitialisedAt] != 1) return false;
  return Native(head + kLastFrameAt) == Native(head + kCopiedFramesAt);
}

bool CopyLogIn(const QString& path, const QByteArray& password) {
  try {
    UniqueHandle db(OpenKeyedHandle(path, password, OpenMode::ReadWrite, {}, kNewFilePageSize,
                                    std::chrono::milliseconds(0)));
    int logFrames = 0;
    int copiedFrames = 0;
    return sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                     &copiedFrames) == SQLITE_OK;
  } catch (const std::exception&) {
    // The book busy or not to be opened: its log stays as it is, and the
    // check that asked reads the book through the engine instead.
    return false;
  }
}

}  // namespace plat::db
