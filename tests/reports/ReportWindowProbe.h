#pragma once
// Driving a statistics window in a test and reading its grid: showing it and
// waiting for its loads, pictures for looking at, bands and columns.
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/grid/DataGrid.h"
#include "reports/ReportWindow.h"

class QWidget;

namespace statstest {

// The size windows are shown at: `size`, or STATS_SHOTS_SIZE ("1024x700").
QSize ShotSize(const QSize& size);
// Shows the window at 1280x600 (or the shots' size) and waits for its first load and its worker.
void Show(reports::ReportWindow& window);
// Runs `action` and waits for the load it starts and the worker.
void WaitForLoad(reports::ReportWindow& window, const std::function<void()>& action);
// Saves a picture of the window as <name>.png into the folder named by
// STATS_SHOTS; nothing without it.
void Shot(QWidget& window, const QString& name);

QStringList BandCaptions(const plat::ui::DataGrid& grid);
// The index of the column showing `field`; -1 without one.
int ColumnOf(const plat::ui::DataGrid& grid, const QString& field);

}  // namespace statstest
