#pragma once
// A band of a page: report title, page header, master data, page footer and
// the other band classes, told apart by their class name. A data band names
// the report dataset it repeats over.
#include "platform/report/TfrxComponent.h"

namespace plat::report {

class TfrxBand : public TfrxComponent {
 public:
  // `className` must be a band class (see ClassChain); anything else gives a
  // plain "TfrxBand".
  explicit TfrxBand(const QString& className);
  QString ClassName() const override { return m_class; }
  const ReportFont* ContainerFont() const override { return &Font; }

  QString DataSetName;  // data bands: the dataset's user name
  ReportFont Font;

  static bool IsBandClass(const QString& className);

 private:
  QString m_class;
};

}  // namespace plat::report
