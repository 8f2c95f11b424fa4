#pragma once
// Idle time from the input this program receives: an event filter on the
// application object notes the time of every key, mouse, wheel and touch event.
#include <QObject>
#include <atomic>
#include <functional>

#include "platform/os/IdleSource.h"

namespace plat::os {

class EventFilterIdleSource : public QObject, public IdleSource {
  Q_OBJECT
 public:
  // clockMs: a monotonic clock in milliseconds (tests pass their own).
  explicit EventFilterIdleSource(std::function<qint64()> clockMs = {});
  ~EventFilterIdleSource() override;
  std::optional<qint64> IdleMilliseconds() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<qint64()> m_clock;
  std::atomic<qint64> m_lastInput;
};

}  // namespace plat::os
