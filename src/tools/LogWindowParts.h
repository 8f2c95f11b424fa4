#pragma once
// Pieces the two log windows share: their tool buttons, their grid of the
// four log columns, and the report of a failed load.
#include <QString>

#include "core/QueryCounts.h"

class QPushButton;
class QWidget;

namespace plat::db {
class MemTable;
}
namespace plat::ui {
class DataGrid;
}

namespace tools {

QPushButton* MakeToolButton(QWidget* parent, const QString& name, const QString& caption);

// 操作员, 操作时间, 单据编号, 事件 on `table`, keyed by logid, whole rows
// selected, the columns fitted to the width, the shared styles and no-data
// text. `tickBoxes`: rows are chosen with tick boxes (the system log).
plat::ui::DataGrid* MakeLogGrid(QWidget* parent, plat::db::MemTable* table, bool tickBoxes);

// "操作失败：<message>！" titled "提示". Any thread; returns when the box is closed.
void ReportLoadFailure(const core::QueryCounts& counts);

}  // namespace tools
