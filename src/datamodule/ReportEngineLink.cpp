/*
 * Passes both registrations on unchanged to the report given at construction, which is held by
 * reference and so must outlive this object.
 */
#include "datamodule/ReportEngineLink.h"

#include "platform/report/TfrxReport.h"

namespace data {

void EngineReportComponents::AddFunction(const QString& declaration, const QString& category,
                                         const QString& description) {
  m_report.AddFunction(declaration, category, description);
}

void EngineReportComponents::SetUserFunction(UserFunction hook) { m_report.SetUserFunction(std::move(hook)); }

}  // namespace data
