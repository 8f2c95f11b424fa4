#pragma once
// Lays a report out into prepared pages: the start script first, then per
// page template the report title on the first page, page header and footer on
// every page, each data band once per row of its dataset, the summary last,
// and a new page whenever the next band does not fit above the footer.
// Touches no widget, so it runs on any thread.
#include <QHash>
#include <vector>

#include "platform/report/PreparedPage.h"

namespace plat::db {
class MemTable;
}

namespace plat::report {

class TfrxReport;

class ReportPreparer {
 public:
  explicit ReportPreparer(const TfrxReport& report);
  ~ReportPreparer();

  // Checks every expression first (syntax, functions, dataset fields), then
  // lays out. Throws ReportError naming the object and the expression.
  std::vector<PreparedPage> Run();

 private:
  class Impl;
  const TfrxReport& m_report;
};

}  // namespace plat::report
