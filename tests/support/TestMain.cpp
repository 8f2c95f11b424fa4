// Test entry: one application object (offscreen platform) for every test
// program, with the process formats fixed as the program fixes them at start.
// A program of a layer without widgets gets a QGuiApplication and links
// nothing of the widget layers; one of a widget layer (APP_TEST_WIDGETS) gets
// a QApplication, the worker wait and the scripted prompts of ProgramTest;
// a box shown outside a case's own scripted prompts fails that case at once.
//
// One faulty case never ends the program: an exception that leaves an event
// handler fails the case that was running, and a case that leaves a worker
// running is waited for (events keep being processed, so its hand-backs run)
// and fails when the worker has not ended in time. The program's later cases
// run in either case.
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

#ifdef APP_TEST_WIDGETS
#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <chrono>

#include "platform/ui/ScriptedPrompts.h"
#include "platform/ui/WorkerRegistry.h"
#include "support/PromptsStarter.h"
using ApplicationBase = QApplication;
#else
#include <QGuiApplication>
using ApplicationBase = QGuiApplication;
#endif

namespace {

class TestApplication : public ApplicationBase {
 public:
  using ApplicationBase::ApplicationBase;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return ApplicationBase::notify(receiver, event);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "an exception left an event handler: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "an exception of an unknown type left an event handler";
    }
    return true;
  }
};

#ifdef APP_TEST_WIDGETS
// How long a case's workers may go on after it ended (APP_TEST_WORKER_WAIT_MS).
int WorkerWaitMs() {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue("APP_TEST_WORKER_WAIT_MS", &ok);
  return ok && ms >= 0 ? ms : 60000;
}

bool WaitForWorkers(int limitMs) {
  QDeadlineTimer deadline(limitMs);
  while (plat::ui::WorkerRegistry::Running() > 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return plat::ui::WorkerRegistry::Running() == 0;
}

// Called before the result printer hears of the case's end (listeners hear of
// an end in the reverse order), so a failure added here is the case's own.
// Workers an earlier case left are not counted against the next one.
class WorkerLeftRunning : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { m_inherited = plat::ui::WorkerRegistry::Running(); }

  void OnTestEnd(const ::testing::TestInfo&) override {
    if (plat::ui::WorkerRegistry::Running() == 0) return;
    const int limit = WorkerWaitMs();
    if (!WaitForWorkers(limit) && plat::ui::WorkerRegistry::Running() > m_inherited) {
      ADD_FAILURE() << plat::ui::WorkerRegistry::Running() - m_inherited
                    << " worker(s) of this case still ran " << limit << " ms after it ended";
    }
  }

  int m_inherited = 0;
};

// Outside a case's own scripted prompts every box is a surprise: it fails the
// case that shows it at once and is answered No / Cancel / nothing, so a box
// no test expected never waits for a click that does not come.
void RefuseUnexpectedBoxes() {
  auto refusing = std::make_unique<plat::ui::ScriptedPrompts>();
  refusing->OnFailure([](const QString& failure) {
    ADD_FAILURE() << "a box no test expected was shown: " << failure.toStdString();
  });
  plat::ui::Prompts::Install(std::move(refusing)).reset();  // the Qt dialogs, when there were any
}

// A case that puts the Qt dialogs back in force (Prompts::Install(nullptr) in
// place of putting back what Install returned) would leave every later case
// of the program to meet real boxes, which wait for a click until ctest's
// limit: it fails, and the refusing prompts are put back for the next case.
class RealBoxesLeftInForce : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (dynamic_cast<plat::ui::ScriptedPrompts*>(&plat::ui::Prompts::Current()) != nullptr) return;
    ADD_FAILURE() << "this case left the real boxes in force: put back what Prompts::Install returned";
    RefuseUnexpectedBoxes();
  }
};

// Scripted prompts whose surprises fail the case; at its end every expected
// prompt must have been shown.
testsupport::PromptsScope StartScriptedPrompts() {
  using Scope = plat::ui::ScriptedPrompts::Scope;
  auto scope = std::shared_ptr<Scope>(new Scope, [](Scope* ended) {
    EXPECT_EQ((*ended)->Pending(), 0) << "expected prompts were not shown";
    delete ended;
  });
  (*scope)->OnFailure([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); });
  return {scope, &**scope};
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TestApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
#ifdef APP_TEST_WIDGETS
  testsupport::SetPromptsStarter(&StartScriptedPrompts);
  RefuseUnexpectedBoxes();
  ::testing::UnitTest::GetInstance()->listeners().Append(new WorkerLeftRunning);
  ::testing::UnitTest::GetInstance()->listeners().Append(new RealBoxesLeftInForce);
  const int result = RUN_ALL_TESTS();
  // Workers left by a failed case end before the application object goes.
  WaitForWorkers(60000);
  return result;
#else
  return RUN_ALL_TESTS();
#endif
}
