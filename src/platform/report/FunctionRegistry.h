#pragma once
// The functions the host program adds to templates: declaration as the
// template language sees it ("function AmtToCN(dAmt: Double): String;"), the
// category and description the designer lists, and one hook every call
// arrives at. The data module fills it at start-up; the engine only calls it.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <mutex>

namespace plat::report {

struct ReportFunction {
  QString declaration;
  QString category;
  QString description;
  QString name;            // parsed from the declaration
  QStringList parameters;  // "dAmt: Double", ...
};

class FunctionRegistry {
 public:
  using Hook = std::function<QVariant(const QString& name, const QVariantList& args)>;

  // A declaration without a "function Name(" part is kept for the designer's
  // list but cannot be called.
  void AddFunction(const QString& declaration, const QString& category, const QString& description);
  void SetHook(Hook hook);

  QVector<ReportFunction> Functions() const;
  // The registered function of that name (letter case ignored), or null.
  bool Has(const QString& name) const;
  // Calls the hook with the registered spelling of the name. Throws ReportError
  // for a name that is not registered or a wrong number of arguments; errors of
  // the hook pass on.
  QVariant Call(const QString& name, const QVariantList& args) const;

  static ReportFunction ParseDeclaration(const QString& declaration);

 private:
  mutable std::mutex m_mutex;
  QVector<ReportFunction> m_functions;
  Hook m_hook;
};

}  // namespace plat::report
