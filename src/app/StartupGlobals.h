#pragma once
// The first thing start-up does: the run-time values that every other part
// reads (program folder, connection-definition names new for this run, page
// size, first-show flags, picture sizes), set once on the main thread before
// any other thread or window exists.
#include <QDateTime>
#include <QString>

namespace app {

// "yyyymmdd_hhmmsszzz_" + the first 19 hex digits of guidHex (a GUID's 32 hex
// digits without braces or dashes; an empty GUID leaves that part empty).
QString PoolNamePrefix(const QDateTime& now, const QString& guidHex);

// Sets the start-up values: ListPageSize 30, LoginOk false, FirstLoginPending
// and FirstCompanyInfoPending true, CopySourceSaleId 0, the picture sizes,
// AppBaseDir, and the three connection-definition names: one prefix from the
// clock and a new GUID, then "_" + stem + version text for each.
void InitStartupGlobals(const QString& appBaseDir);

}  // namespace app
