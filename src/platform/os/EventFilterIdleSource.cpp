/*
 * Measures idle time as the distance between now and the last input event seen by the application.
 * The constructor installs the object as a filter on the application, eventFilter stores the time
 * of each input event, and IdleMilliseconds subtracts it from the same clock: input at 5000 and a
 * query at 12000 give 7000.
 */
#include "platform/os/EventFilterIdleSource.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>

namespace plat::os {
namespace {

// A steady clock does not jump when the system time is set.
qint64 SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
      return true;
    default:
      return false;
  }
}

}  // namespace

// m_clock is declared before m_lastInput and so is ready when the start time is read; idle time
// counts from construction until the first input.
EventFilterIdleSource::EventFilterIdleSource(std::function<qint64()> clockMs)
    : m_clock(clockMs ? std::move(clockMs) : SteadyMilliseconds), m_lastInput(m_clock()) {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

EventFilterIdleSource::~EventFilterIdleSource() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

std::optional<qint64> EventFilterIdleSource::IdleMilliseconds() { return m_clock() - m_lastInput.load(); }

bool EventFilterIdleSource::eventFilter(QObject* watched, QEvent* event) {
  if (IsInput(event->type())) m_lastInput.store(m_clock());
  return QObject::eventFilter(watched, event);
}

}  // namespace plat::os

#include "moc_EventFilterIdleSource.cpp"
