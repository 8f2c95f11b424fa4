/*
 * Keeps the window factories, dialog runners and shared routines in one registry that each static
 * method of FormRegistry locks for the length of its call. Lookups return copies, so a factory or
 * dialog runs after the lock is released and may itself use the registry; the mutex is not
 * recursive.
 */
#include "shell/FormRegistry.h"

#include <QHash>
#include <mutex>

#include "book/DataCompaction.h"
#include "data/ClockRefresh.h"

namespace shell {
namespace {

// Only the clock and compaction routines have defaults; the other members stay empty until
// SetRoutines fills them.
ShellRoutines DefaultRoutines() {
  ShellRoutines routines;
  routines.SyncClock = [] { return data::SyncClockWithNtp(); };
  routines.CompactData = [](const ShellRoutines::Progress& progress) {
    data::CompactionOptions options;
    options.onProgress = progress;
    return data::CompactDataFile(options);
  };
  return routines;
}

struct Registry {
  std::mutex mutex;
  QHash<QString, TabWindowFactory> tabWindows;
  QHash<QString, ModalDialogRunner> dialogs;
  ShellRoutines routines = DefaultRoutines();
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void FormRegistry::RegisterTabWindow(const QString& form, TabWindowFactory factory) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // A second registration under the same name replaces the first.
  r.tabWindows.insert(form, std::move(factory));
}

void FormRegistry::RegisterModalDialog(const QString& form, ModalDialogRunner runner) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.dialogs.insert(form, std::move(runner));
}

TabWindowFactory FormRegistry::TabWindow(const QString& form) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // An unknown form yields an empty function, which the caller must test before calling.
  return r.tabWindows.value(form);
}

ModalDialogRunner FormRegistry::ModalDialog(const QString& form) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.dialogs.value(form);
}

bool FormRegistry::Has(const QString& form) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.tabWindows.contains(form) || r.dialogs.contains(form);
}

ShellRoutines FormRegistry::Routines() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.routines;
}

void FormRegistry::SetRoutines(const ShellRoutines& routines) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Replaces the whole set, defaults included. To change one routine, start from the copy that
  // Routines() returns.
  r.routines = routines;
}

void FormRegistry::Clear() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.tabWindows.clear();
  r.dialogs.clear();
  r.routines = DefaultRoutines();
}

}  // namespace shell
