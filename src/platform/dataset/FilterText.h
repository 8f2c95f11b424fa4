#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "platform/dataset/FieldList.h"
#include "platform/dataset/RowView.h"

namespace plat::db {

// A filter written as text:
//   condition := operand op literal | operand IS [NOT] NULL
//   operand   := field | UPPER(field) | LOWER(field)
//   op        := = <> != < > <= >=
//   literal   := number | 'text' ('' stands for one quote)
// joined by AND / OR / NOT and parentheses, keywords in any case.
// A NULL field value satisfies no comparison. Numeric fields compare by value,
// date fields by time (the literal read as "yyyy-mm-dd[ hh:mm:ss]"), text
// fields and UPPER/LOWER by UTF-16 code units, with case.
class FilterText {
 public:
  struct Node;

  explicit FilterText(const QString& text);  // DbError on bad text
  const QString& Text() const { return m_text; }
  // The predicate over rows of the given fields; DbError on an unknown field.
  std::function<bool(const RowView&)> Bind(const FieldList& fields) const;

 private:
  QString m_text;
  std::shared_ptr<const Node> m_root;
};

}  // namespace plat::db
