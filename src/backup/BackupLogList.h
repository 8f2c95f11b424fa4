#pragma once
// The backup log list: the date periods of the window's tree and the filter
// each gives, the list query (newest first, page by page or all rows), and the
// state of the paging buttons and status panels after a load.
#include <QString>
#include <QStringList>

#include "core/QueryCounts.h"

namespace plat::db {
class MemTable;
}

namespace backup {

// Captions of the date tree: the root "全部" (index 0), then its eight periods.
QStringList BackupLogTreeCaptions();

// "1=1", plus " and " and the period's condition on bakdate for a node other
// than the root; `nodeIndex` below 0 (nothing selected) or 0 gives `baseFilter` alone.
QString BackupLogFilter(const QString& baseFilter, int nodeIndex);

// mode 1: page `page` of the list (after a count); mode 0: every matching row.
// Fills `target` (closed on failure, which the query routine logs).
core::QueryCounts LoadBackupLogPage(plat::db::MemTable* target, int mode, int page, const QString& filter);

// What started a load (the paging buttons' requests).
enum BackupLogAction : int { kLogFirst = 0, kLogPrior = 1, kLogNext = 2, kLogLast = 3, kLogAll = 4 };

struct BackupLogPaging {
  bool first = false, prior = false, next = false, last = false, all = false;  // buttons enabled
  int currentPage = 1;
  int pageCount = 0;
  int rowCount = 0;
  QString RowsText() const { return QStringLiteral("总记录：%1").arg(rowCount); }
  QString PagesText() const { return QStringLiteral("总页数：%1").arg(pageCount); }
  QString PageText() const { return QStringLiteral("当前页：%1").arg(currentPage); }
};

// The buttons and panels after a load of page `before.currentPage` that found
// `counts`, started by `action`. Buttons the rules do not decide keep their state.
BackupLogPaging NextBackupLogPaging(const BackupLogPaging& before, const core::QueryCounts& counts,
                                    int action);

}  // namespace backup
