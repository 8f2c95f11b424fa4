/*
 * Moves loaded rows into a target table on the thread that may touch it, directly or through the
 * hand-back kept under a mutex.
 */
#include "core/TableInstall.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace core {
namespace {

std::mutex g_mutex;
TableHandBack g_handBack;

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

void SetTableHandBack(TableHandBack handBack) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handBack = std::move(handBack);
}

void InstallLoadedTable(plat::db::MemTable& target, plat::db::MemTable* loaded) {
  // Holds the caller's table by reference, so the hand-back must not return before running it.
  const auto step = [&target, loaded] {
    target.Close();
    target.SetIndexFieldNames(QString());
    if (loaded) target.TakeData(std::move(*loaded));
  };
  TableHandBack handBack;
  {
    // Copied out so that the step runs without the lock.
    std::lock_guard<std::mutex> lock(g_mutex);
    handBack = g_handBack;
  }
  if (!handBack || OnGuiThread()) {
    step();
  } else {
    handBack(step);
  }
}

}  // namespace core
