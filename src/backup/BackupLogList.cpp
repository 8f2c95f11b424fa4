/*
 * Supplies the backup log's period tree, its page query and the state of its paging buttons. A
 * node index picks an entry of kPeriods, BackupLogFilter turns it into a condition, and
 * LoadBackupLogPage runs the query with the filter it is given. The counts it returns feed
 * NextBackupLogPaging. Captions and conditions share one table, so a node's position is its index
 * in both.
 */
#include "backup/BackupLogList.h"

#include "core/PagedQuery.h"

namespace backup {
namespace {

// `start` and `end` enclose the column name bakdate.
struct Period {
  const char16_t* caption;
  const char16_t* start;
  const char16_t* end;
};

// The tree's nodes in their order; the root has no condition.
const Period kPeriods[] = {
    {u"全部", u"", u""},
    {u"今日", u"datediff('d',", u",date())=0"},
    {u"昨日", u"datediff('d',", u",date())=1"},
    {u"本周", u"datediff('ww',", u",date())=0"},
    {u"上周", u"datediff('ww',", u",date())=1"},
    {u"本月", u"datediff('m',", u",date())=0"},
    {u"上月", u"datediff('m',", u",date())=1"},
    {u"今年", u"datediff('yyyy',", u",date())=0"},
    {u"去年", u"datediff('yyyy',", u",date())=1"},
};

}  // namespace

QStringList BackupLogTreeCaptions() {
  QStringList captions;
  for (const Period& p : kPeriods) captions << QString::fromUtf16(p.caption);
  return captions;
}

// Node 2 on the base "a=1" gives "a=1 and datediff('d',bakdate,date())=1". The base must already
// hold a condition, since " and " follows it directly. The root and an index outside the table
// return the base unchanged.
QString BackupLogFilter(const QString& baseFilter, int nodeIndex) {
  if (nodeIndex <= 0 || nodeIndex >= int(std::size(kPeriods))) return baseFilter;
  const Period& p = kPeriods[nodeIndex];
  return baseFilter + QStringLiteral(" and ") + QString::fromUtf16(p.start) + QStringLiteral("bakdate") +
         QString::fromUtf16(p.end);
}

// Newest rows come first, by descending baklogid.
core::QueryCounts LoadBackupLogPage(plat::db::MemTable* target, int mode, int page, const QString& filter) {
  return core::OpenPagedQuery(target, mode, QStringLiteral("xt_baklog"), QStringLiteral("*"),
                              QStringLiteral("baklogid desc"), QStringLiteral("baklogid"), page, filter);
}

// The caller sets currentPage beforehand; this corrects it at the ends and derives the buttons.
// Flags an action does not set keep their earlier value.
BackupLogPaging NextBackupLogPaging(const BackupLogPaging& before, const core::QueryCounts& counts,
                                    int action) {
  BackupLogPaging p = before;
  p.pageCount = counts.pageCount;
  p.rowCount = counts.rowCount;
  if (p.currentPage == 1) {
    p.next = p.last = p.all = p.pageCount > 1;
    p.first = p.prior = false;
  }
  switch (action) {
    case kLogFirst:
      p.first = p.prior = false;
      p.next = p.last = p.pageCount > p.currentPage;
      break;
    case kLogPrior:
      if (p.currentPage <= 1) {
        p.first = p.prior = false;
        // Corrected before the comparison below: page 0 of 1 would otherwise leave next and last
        // enabled.
        if (p.currentPage < 1) p.currentPage = 1;
      }
      p.next = p.last = p.pageCount > p.currentPage;
      break;
    case kLogNext:
      if (p.currentPage >= p.pageCount) {
        p.next = p.last = false;
        // Page 5 of 4 becomes 4 before first and prior are derived from it.
        if (p.currentPage > p.pageCount) p.currentPage = p.pageCount;
      }
      p.first = p.prior = p.currentPage >= 2;
      break;
    case kLogLast:
      p.next = p.last = false;
      p.first = p.prior = p.currentPage >= 2;
      break;
    case kLogAll:
      p.first = p.prior = p.next = p.last = p.all = false;
      break;
    default:
      break;
  }
  return p;
}

}  // namespace backup
