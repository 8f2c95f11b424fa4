#pragma once
// Loading the column layout of one grid: the logged-in operator's own rows
// (aa_stafflvcfg in the data database) when there are any, else the factory
// rows (xt_gridcfg in the grid-layout database). Each call fills the table the
// caller hands in, so two windows loading at the same time never share rows.
// Worker threads; each call opens its own connections.
#include <QString>

namespace plat::db {
class MemTable;
}

namespace ui {

inline const QString kLayoutOwn = QStringLiteral("自定义配置");
inline const QString kLayoutDefault = QStringLiteral("默认配置");

// The shown columns (m_showflag 1) in m_colno order. Returns kLayoutOwn when
// the operator's rows were found, else kLayoutDefault. A failing operator
// query is logged ("A_10000") and the factory rows are loaded; a failing
// factory query leaves `target` closed and is not logged (the grid then gets
// no columns).
QString LoadGridLayout(const QString& gridName, plat::db::MemTable* target);

// The rows for the label captions of an editor: the operator's shown rows, or
// every factory row of the grid (shown or not) ordered by m_showflag, m_colno.
// Failures as in LoadGridLayout.
void LoadLabelConfig(const QString& gridName, plat::db::MemTable* target);

// For the column configuration dialog: every row of the grid, shown or
// hidden, ordered by m_showflag then m_colno; result as in LoadGridLayout. A
// failing factory query leaves `target` closed and passes on to the caller.
QString LoadGridLayoutForEdit(const QString& gridName, plat::db::MemTable* target);

}  // namespace ui
