#pragma once
// A program folder with fresh factory data and a data module, an administrator
// logged in, scripted prompts and a recording shell; the windows of later
// parts can be stood in for by recording stubs. Helpers wait for the workers
// a window started.
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "../data/DataFixture.h"
#include "datamodule/TClt_DM1.h"
#include "platform/os/IdleSource.h"
#include "platform/os/Shell.h"
#include "platform/ui/ScriptedPrompts.h"

class QDialog;

namespace shell {
class TFrm_Main;
}

namespace shelltest {

// Records what the program hands to the desktop instead of opening it.
class RecordingShell : public plat::os::Shell {
 public:
  void ShellOpen(const QString& pathOrUrl) override { opened << pathOrUrl; }
  bool StartCalculator() override { return ++calculators > 0; }
  bool StartDetachedAfterExit(const QString& program, const QStringList& arguments, const QString& outputFile,
                              StartedHook) override {
    started << program;
    startArguments << arguments;
    startOutputs << outputFile;
    return false;
  }
  QStringList opened;
  QStringList started;
  QList<QStringList> startArguments;
  QStringList startOutputs;
  int calculators = 0;
};

// One run of a stub window or dialog.
struct StubRun {
  QString form;
  QVariantMap members;
  bool lockTimerOn = false;  // the main window's idle lock while it ran
};

// Idle time as the test sets it.
class FakeIdleSource : public plat::os::IdleSource {
 public:
  std::optional<qint64> IdleMilliseconds() override { return idle; }
  std::optional<qint64> idle = 0;
};

// Deletes a main window once the workers it started have ended.
struct MainWindowDeleter {
  void operator()(shell::TFrm_Main* main) const;
};
using MainWindowPtr = std::unique_ptr<shell::TFrm_Main, MainWindowDeleter>;

class ShellTest : public datatest::DataTest {
 public:
  // Processes events until no worker runs any more.
  static void WaitForWorkers();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Logs in an operator who is not an administrator, with these right codes.
  static void LoginAsOperator(const QString& name, const QStringList& codes);
  static void LoginAsAdministrator();
  // Registers a recording stub for every window of a later part; modal stubs
  // answer `savedFlag`.
  void RegisterStubForms(int savedFlag = 0);
  // A main window shown and through its start-up thread, with a fake idle
  // source and an exit that only counts.
  MainWindowPtr StartMainWindow();
  // Names of the tab windows open now.
  static QStringList TabCaptions(shell::TFrm_Main& main);

  FakeIdleSource* m_idle = nullptr;
  int m_terminated = 0;

  std::unique_ptr<data::TClt_DM1> m_dm;
  std::unique_ptr<plat::ui::ScriptedPrompts::Scope> m_prompts;
  RecordingShell m_shell;
  QList<StubRun> m_runs;
};

}  // namespace shelltest
