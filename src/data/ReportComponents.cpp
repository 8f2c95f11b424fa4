/*
 * Keeps the registered template functions as a plain list and forwards calls to the hook, without
 * checking the called name against that list.
 */
#include "data/ReportComponents.h"

namespace data {

void FunctionTableReport::AddFunction(const QString& declaration, const QString& category,
                                      const QString& description) {
  m_functions.push_back({declaration, category, description});
}

QVariant FunctionTableReport::Call(const QString& name, const QVariantList& args) const {
  return m_hook ? m_hook(name, args) : QVariant();
}

}  // namespace data
