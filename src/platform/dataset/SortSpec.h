#pragma once
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

#include "platform/dataset/FieldList.h"

namespace plat::db {

// A sort index in the form "f1;f2:D;f3:AN": fields separated by ";", each
// optionally followed by ":" and option letters A (ascending, the default),
// D (descending), N (text without case).
class SortSpec {
 public:
  struct Key {
    QString field;
    bool descending = false;
    bool caseInsensitive = false;
    int index = -1;  // position once bound
    FieldKind kind = FieldKind::String;
  };

  SortSpec() = default;
  explicit SortSpec(const QString& text);  // DbError on an empty name or unknown option
  const QVector<Key>& Keys() const { return m_keys; }
  bool IsEmpty() const { return m_keys.isEmpty(); }
  // Resolves the names against the fields; DbError "Field 'x' not found".
  void Bind(const FieldList& fields);
  // The stable order of the rows by the bound keys, as positions into rows.
  // The key values are taken out once, so that sorting large tables does not
  // chase every row for each comparison.
  std::vector<int> Order(const std::vector<const QVector<QVariant>*>& rows) const;
  // The same for `count` rows whose values `value(row, field)` gives.
  std::vector<int> Order(std::size_t count, const std::function<QVariant(std::size_t, int)>& value) const;

 private:
  QVector<Key> m_keys;
};

}  // namespace plat::db
