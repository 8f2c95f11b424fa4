#pragma once
// Puts the company name and a print style's custom title into a bill template
// that was just loaded: the numbered title memos Title1 to Title4 get it, and
// a template without any title object gets a centred bold title line on every
// page, unless it is built around one master-data band. Works on the loaded
// template only; the template file is never written.
#include <QString>

namespace plat::report {
class TfrxReport;
}

namespace printing {

// Company name and custom title joined without a separator.
QString ReportTitleText(const QString& customTitle, const QString& companyName);

// Errors of the report library pass on; what was changed before stays.
void ApplyReportTitle(const QString& customTitle, const QString& companyName,
                      plat::report::TfrxReport& report);

}  // namespace printing
