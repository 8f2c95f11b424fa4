#pragma once
// Our template files (".fr3"): UTF-8 XML with a <Report> root holding the
// print options, the start script and the pages with their bands and objects.
// Writing a loaded template gives the same bytes again.
#include <QByteArray>
#include <QString>

namespace plat::report {

class TfrxReport;

class TemplateFile {
 public:
  // Fills a cleared `report`; false (report left cleared) when the bytes are
  // not a template of ours: not XML, another root element, a broken structure.
  static bool Read(const QByteArray& bytes, TfrxReport& report);
  static QByteArray Write(const TfrxReport& report);
};

}  // namespace plat::report
