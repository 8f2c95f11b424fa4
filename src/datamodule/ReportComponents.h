#pragma once
// The data module's report object as the rest of the module sees it: the
// place where template functions are registered and the one hook their calls
// arrive at. The report engine's report fills this role
// (data::EngineReportComponents).
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>

#include "data/ReportFunctions.h"

namespace data {

class ReportComponents {
 public:
  using UserFunction = std::function<QVariant(const QString& name, const QVariantList& args)>;

  virtual ~ReportComponents() = default;
  virtual void AddFunction(const QString& declaration, const QString& category,
                           const QString& description) = 0;
  virtual void SetUserFunction(UserFunction hook) = 0;
};

}  // namespace data
