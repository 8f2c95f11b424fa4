#pragma once
// The main routine of the benchmarks that open windows: an offscreen
// QApplication with the program's number and date formats, then the
// benchmarks named on the command line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>

#include "platform/ui/Bootstrap.h"

// `ready` runs once the application exists, before any benchmark.
inline int RunOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& ready = {}) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  plat::ui::FixProcessFormats();
  if (ready) ready();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Runs the window thread's events, as the program does, until `done` holds;
// false when it did not within `limitMs`.
inline bool PumpEventsUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}
