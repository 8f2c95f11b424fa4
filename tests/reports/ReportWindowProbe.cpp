/*
 * Lets a test act on a window whose loads end later, on a worker. Actions go through WaitForLoad,
 * which returns once the load is finished and no worker is left; Show uses it for the first load.
 * Pictures depend on environment variables, so ordinary runs write none.
 */
#include "ReportWindowProbe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace statstest {

void WaitForLoad(reports::ReportWindow& window, const std::function<void()>& action) {
  // wait() needs a signal that arrives after it begins, so the action must start a load that ends
  // later.
  QSignalSpy loaded(&window, &reports::ReportWindow::LoadFinished);
  action();
  ASSERT_TRUE(loaded.wait(20000));
  // The worker ends just after its last step; the window must outlive it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.ActiveWorkers() == 0; }, 5000));
}

QSize ShotSize(const QSize& size) {
  // STATS_SHOTS_SIZE ("1024x700") shows the windows at another size for looking at.
  const QStringList parts = qEnvironmentVariable("STATS_SHOTS_SIZE").split('x');
  // Text that is not a number turns into 0.
  return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : size;
}

void Show(reports::ReportWindow& window) {
  WaitForLoad(window, [&window] {
    window.resize(ShotSize({1280, 600}));
    window.show();
  });
}

void Shot(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("STATS_SHOTS");
  if (folder.isEmpty()) return;
  QApplication::processEvents();
  window.grab().save(QDir(folder).filePath(name + ".png"));
}

QStringList BandCaptions(const plat::ui::DataGrid& grid) {
  QStringList captions;
  for (const plat::ui::GridBand& band : grid.Bands()) captions << band.caption;
  return captions;
}

int ColumnOf(const plat::ui::DataGrid& grid, const QString& field) {
  for (int i = 0; i < grid.Columns().size(); ++i) {
    if (grid.Columns()[i].field == field) return i;
  }
  return -1;
}

}  // namespace statstest
