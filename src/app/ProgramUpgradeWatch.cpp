/*
 * Polls on a timer owned by the watch, and tells the operator once when the replaced test first
 * returns true.
 */
#include "app/ProgramUpgradeWatch.h"

#include <QCoreApplication>
#include <QTimer>

#include "data/UpgradeOutcome.h"
#include "platform/ui/Prompts.h"

namespace app {
namespace {

constexpr int kUpgradeWatchIntervalMs = 30000;

}  // namespace

ProgramUpgradeWatch::ProgramUpgradeWatch(QObject* owner, std::function<bool()> replaced)
    : QObject(owner), m_replaced(std::move(replaced)), m_timer(new QTimer(this)) {
  if (!m_replaced) {
    m_replaced = [] { return data::ProgramFileReplaced(QCoreApplication::applicationPid()); };
  }
  m_timer->setInterval(kUpgradeWatchIntervalMs);
  connect(m_timer, &QTimer::timeout, this, [this] { Check(); });
  m_timer->start();
}

bool ProgramUpgradeWatch::Check() {
  if (m_told) return true;
  if (!m_replaced()) return false;
  // Set before the notice is shown, so a Check() made while it is open returns true at once and
  // shows no second one.
  m_told = true;
  m_timer->stop();
  plat::ui::Prompt::Info(kProgramUpgradedText);
  return true;
}

}  // namespace app
