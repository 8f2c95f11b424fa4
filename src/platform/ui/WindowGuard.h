#pragma once
// Tells a hand-back step whether the window it is bound to still takes steps:
// not when the window object is gone, nor once it was released (closed). A
// guard over no window (work of the program itself) always takes them. Built
// and copied on any thread; Alive() is asked on the GUI thread.
#include <QObject>
#include <QPointer>
#include <type_traits>

#include "platform/ui/WorkerHost.h"

namespace plat::ui {

class WindowGuard {
 public:
  WindowGuard() = default;
  template <class W>
  explicit WindowGuard(W* window) {
    if constexpr (std::is_base_of_v<WorkerHost, W>) m_host = window;
    if constexpr (std::is_base_of_v<QObject, W>) {
      m_object = window;
      m_tracksObject = window != nullptr;
    }
  }
  // A part of a window (a frame placed in it) and the window that books its workers.
  WindowGuard(QObject* part, const WorkerHost* host)
      : m_object(part), m_tracksObject(part != nullptr), m_host(host) {}

  // GUI thread.
  bool Alive() const {
    if (m_tracksObject && m_object.isNull()) return false;
    return m_host == nullptr || !m_host->Released();
  }

 private:
  QPointer<QObject> m_object;
  bool m_tracksObject = false;
  const WorkerHost* m_host = nullptr;
};

}  // namespace plat::ui
