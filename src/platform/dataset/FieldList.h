#pragma once
#include <QHash>
#include <QString>
#include <QVector>

#include "platform/dataset/FieldKind.h"

namespace plat::db {

// The fields of a table with a lookup by name that ignores case.
class FieldList {
 public:
  FieldList() = default;
  explicit FieldList(const QVector<FieldDef>& defs) : m_defs(defs) {
    for (int i = 0; i < m_defs.size(); ++i) m_index.insert(m_defs[i].name.toLower(), i);
  }
  const QVector<FieldDef>& Defs() const { return m_defs; }
  int Count() const { return int(m_defs.size()); }
  const FieldDef& At(int i) const { return m_defs[i]; }
  int IndexOf(const QString& name) const { return m_index.value(name.toLower(), -1); }
  // DbError "Field 'x' not found" when unknown.
  int Require(const QString& name) const;

 private:
  QVector<FieldDef> m_defs;
  QHash<QString, int> m_index;  // lower-case name -> position; the first of equal names wins
};

}  // namespace plat::db
