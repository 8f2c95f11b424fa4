/*
 * Keeps one process-wide set of callbacks through which start-up opens windows whose classes it
 * does not know. The setters store a callback under the mutex; the functions that use one copy it
 * out under the same mutex. Without a registered factory the main window is a plain one, and the
 * company prompt reports false.
 */
#include "app/WindowHooks.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <mutex>
#include <utility>

#include "core/Globals.h"

namespace app {
namespace {

struct Hooks {
  std::mutex mutex;
  MainWindowFactory mainWindow;
  CompanyInfoPrompt companyInfo;
  DamagedBookWayOut damagedBook;
  // Becomes null by itself when the window is destroyed, so MainWindowInstance does not return a
  // dangling pointer.
  QPointer<QWidget> instance;  // GUI thread only
};

Hooks& TheHooks() {
  // Built on first use, so a registration finds it ready however early it comes.
  static Hooks hooks;
  return hooks;
}

QWidget* CreatePlainMainWindow() {
  auto* window = new QMainWindow;
  window->setObjectName(QStringLiteral("Frm_Main"));
  window->setWindowTitle(core::ApplicationTitle());
  window->resize(1024, 700);
  auto* operatorLabel = new QLabel(core::CurrentStaffName.Get() + QLatin1Char('[') +
                                   core::CurrentRightLevel.Get() + QLatin1Char(']'));
  operatorLabel->setObjectName(QStringLiteral("LB_Operator"));
  window->statusBar()->addWidget(operatorLabel);
  return window;
}

}  // namespace

void SetMainWindowFactory(MainWindowFactory factory) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.mainWindow = std::move(factory);
}

void SetCompanyInfoPrompt(CompanyInfoPrompt prompt) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.companyInfo = std::move(prompt);
}

void SetDamagedBookWayOut(DamagedBookWayOut wayOut) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.damagedBook = std::move(wayOut);
}

DamagedBookWayOut DamagedBookWayOutHook() {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.damagedBook;
}

QWidget* CreateMainWindow() {
  MainWindowFactory factory;
  {
    Hooks& h = TheHooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    factory = h.mainWindow;
  }
  // Runs after the lock has ended: a factory that registers a hook itself would otherwise block on
  // the non-recursive mutex.
  QWidget* window = factory ? factory() : CreatePlainMainWindow();
  TheHooks().instance = window;
  return window;
}

QWidget* MainWindowInstance() { return TheHooks().instance.data(); }

bool ShowCompanyInfoPrompt() {
  CompanyInfoPrompt prompt;
  {
    Hooks& h = TheHooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    prompt = h.companyInfo;
  }
  if (!prompt) return false;
  prompt();
  return true;
}

}  // namespace app
