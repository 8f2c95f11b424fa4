#pragma once
// Hands the data module's template-function registrations and its one
// user-function hook to the report engine's report object, so that templates
// can call AmtToCN, NumToCN, AmtToNum and DefineDataSort.
#include "datamodule/ReportComponents.h"

namespace plat::report {
class TfrxReport;
}

namespace data {

class EngineReportComponents : public ReportComponents {
 public:
  explicit EngineReportComponents(plat::report::TfrxReport& report) : m_report(report) {}
  void AddFunction(const QString& declaration, const QString& category, const QString& description) override;
  void SetUserFunction(UserFunction hook) override;
  plat::report::TfrxReport& Report() const { return m_report; }

 private:
  plat::report::TfrxReport& m_report;
};

}  // namespace data
