#pragma once
// The data module's report object as the rest of the module sees it: the
// place where template functions are registered and the one hook their calls
// arrive at. FunctionTableReport keeps the registrations and dispatches calls
// until the report engine takes over this role.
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

class FunctionTableReport : public ReportComponents {
 public:
  void AddFunction(const QString& declaration, const QString& category, const QString& description) override;
  void SetUserFunction(UserFunction hook) override { m_hook = std::move(hook); }

  const QVector<ReportFunctionInfo>& Functions() const { return m_functions; }
  // A template's call: handed to the hook; an invalid QVariant without one.
  QVariant Call(const QString& name, const QVariantList& args) const;

 private:
  QVector<ReportFunctionInfo> m_functions;
  UserFunction m_hook;
};

}  // namespace data
