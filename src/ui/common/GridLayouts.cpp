/*
 * Loads layout rows in two stages: the operator's own rows, then the factory rows when the first
 * query fails or finds nothing. The public loaders share this path and differ only in the
 * Selection they pass, which sets the hidden-row filter and the sort order of each stage and
 * whether a factory failure reaches the caller.
 */
#include "ui/common/GridLayouts.h"

#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/TableInstall.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace ui {
namespace {

struct Selection {
  bool ownShownOnly;      // the operator's rows: only shown ones
  bool defaultShownOnly;  // the factory rows: only shown ones
  QString ownOrder;
  QString defaultOrder;
  bool defaultFailurePasses;
};

const QString kByNumber = QStringLiteral("m_colno asc");
const QString kByShownThenNumber = QStringLiteral("m_showflag asc,m_colno asc");
// These constants copy the two order strings while they are initialised, so the strings must stay
// defined above them.
const Selection kGridColumns{true, true, kByNumber, kByNumber, false};
const Selection kLabelCaptions{true, false, kByNumber, kByShownThenNumber, false};
const Selection kForEdit{false, false, kByShownThenNumber, kByShownThenNumber, true};

QString GridNameCondition(const QString& gridName) {
  return QStringLiteral("gridname='") + core::QuoteSqlText(gridName) + QLatin1Char('\'');
}

// The factory rows into `target`; `target` is closed first and stays closed when the query fails.
void LoadDefaultRows(const QString& gridName, plat::db::MemTable* target, const Selection& selection) {
  core::InstallLoadedTable(*target, nullptr);
  QString sql = QStringLiteral("select * from xt_gridcfg where ") + GridNameCondition(gridName);
  if (selection.defaultShownOnly) sql += QStringLiteral(" and m_showflag=1");
  sql += QStringLiteral(" order by ") + selection.defaultOrder;
  try {
    plat::db::Connection connection(core::GridCfgPoolName);
    connection.Open();
    plat::db::Query query(connection);
    query.SetSQL(sql);
    query.Open();
    core::InstallLoadedTable(*target, &query.Data());
  } catch (const std::exception&) {
    if (selection.defaultFailurePasses) throw;
  }
}

QString LoadLayoutRows(const QString& gridName, plat::db::MemTable* target, const Selection& selection) {
  // For staff 7 and grid "g1" the filter reads staffid=7 and gridname='g1', followed by and
  // m_showflag=1 when only shown rows count.
  QString filter = QStringLiteral("staffid=") + QString::number(core::CurrentStaffId.load()) +
                   QStringLiteral(" and ") + GridNameCondition(gridName);
  if (selection.ownShownOnly) filter += QStringLiteral(" and m_showflag=1");
  const core::QueryCounts counts = core::OpenQueryToMemTable(
      target, QStringLiteral("aa_stafflvcfg"), QStringLiteral("*"), selection.ownOrder, QString(), filter);
  // With ownShownOnly set, an operator whose own rows are all hidden counts as having none and
  // gets the factory rows.
  if (counts.loaded && counts.rowCount > 0) return kLayoutOwn;
  LoadDefaultRows(gridName, target, selection);
  // Returned even when the factory query failed quietly; a closed target is then the only sign of
  // it.
  return kLayoutDefault;
}

}  // namespace

QString LoadGridLayout(const QString& gridName, plat::db::MemTable* target) {
  return LoadLayoutRows(gridName, target, kGridColumns);
}

void LoadLabelConfig(const QString& gridName, plat::db::MemTable* target) {
  LoadLayoutRows(gridName, target, kLabelCaptions);
}

QString LoadGridLayoutForEdit(const QString& gridName, plat::db::MemTable* target) {
  return LoadLayoutRows(gridName, target, kForEdit);
}

}  // namespace ui
