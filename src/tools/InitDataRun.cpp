#include "tools/InitDataRun.h"

#include "data/DataCompaction.h"
#include "tools/DataMaintenance.h"

namespace tools {

InitDataRoutines DefaultInitDataRoutines() {
  return {[](int mode) { return RunDataMaintenance(mode); }, [] { return data::CompactDataFile(); }};
}

QString RunInitData(bool base, bool business, const InitDataRoutines& routines) {
  QString baseResult;
  QString businessResult;
  if (base) baseResult = routines.maintain(kEraseBase);
  // The business erase runs whatever the base erase answered.
  if (business) businessResult = routines.maintain(kEraseBusiness);
  const QString joined = baseResult + businessResult;
  if (!joined.isEmpty()) return joined;
  const QString refreshed = routines.maintain(kRefreshKeys);
  if (refreshed != kRefreshDone) return refreshed.isEmpty() ? kRefreshFailed : refreshed;
  const QString compacted = routines.compact();
  if (compacted != data::kCompactDone) return compacted.isEmpty() ? data::kCompactFailed : compacted;
  return QString();
}

}  // namespace tools
