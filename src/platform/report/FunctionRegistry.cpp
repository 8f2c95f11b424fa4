/*
 * Keeps the functions that templates may call and routes the calls to a single hook. A declaration
 * is cut into name and parameter list when it is added; Call later looks the name up, compares the
 * argument count with that list and hands the values on. One mutex guards both the list and the
 * hook, and Functions returns a copy, so a caller can walk it without the lock.
 */
#include "platform/report/FunctionRegistry.h"

#include <QRegularExpression>

#include "platform/base/AppException.h"

namespace plat::report {

ReportFunction FunctionRegistry::ParseDeclaration(const QString& declaration) {
  ReportFunction f;
  f.declaration = declaration;
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*(?:function|procedure)\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:\(([^)]*)\))?)"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(declaration);
  if (!m.hasMatch()) return f;
  f.name = m.captured(1);
  // Parameters are separated by ";" in the language, but registrations also
  // use ","; both separate.
  for (const QString& part :
       m.captured(2).split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
    // Blank parts are dropped, so "()" gives no parameters. "a, b: Double" gives two, "a" and "b:
    // Double"; Call relies on this count.
    const QString p = part.trimmed();
    if (!p.isEmpty()) f.parameters << p;
  }
  return f;
}

void FunctionRegistry::AddFunction(const QString& declaration, const QString& category,
                                   const QString& description) {
  ReportFunction f = ParseDeclaration(declaration);
  f.category = category;
  f.description = description;
  std::lock_guard lock(m_mutex);
  m_functions.push_back(f);
}

void FunctionRegistry::SetHook(Hook hook) {
  std::lock_guard lock(m_mutex);
  m_hook = std::move(hook);
}

QVector<ReportFunction> FunctionRegistry::Functions() const {
  std::lock_guard lock(m_mutex);
  return m_functions;
}

bool FunctionRegistry::Has(const QString& name) const {
  std::lock_guard lock(m_mutex);
  for (const ReportFunction& f : m_functions)
    if (!f.name.isEmpty() && f.name.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QVariant FunctionRegistry::Call(const QString& name, const QVariantList& args) const {
  ReportFunction found;
  Hook hook;
  {
    // The lock covers just the lookup and the copying. The hook runs after it is released, since a
    // hook that used this registry would otherwise block on the non-recursive mutex.
    std::lock_guard lock(m_mutex);
    // The loop runs on after a match, so of two registrations with the same name the later one
    // wins.
    for (const ReportFunction& f : m_functions)
      if (!f.name.isEmpty() && f.name.compare(name, Qt::CaseInsensitive) == 0) found = f;
    hook = m_hook;
  }
  if (found.name.isEmpty()) throw ReportError(QStringLiteral("未知的函数 %1").arg(name));
  if (found.parameters.size() != args.size())
    throw ReportError(QStringLiteral("函数 %1 需要 %2 个参数").arg(found.name).arg(found.parameters.size()));
  // Until SetHook has supplied a hook, a valid call yields an invalid QVariant instead of an
  // error.
  if (!hook) return {};
  return hook(found.name, args);
}

}  // namespace plat::report
