#pragma once
// The master-row fragments of a save request, built from named values:
// FieldList() "a,b,c" and ValueList() "1,'x',null" for an insert, SetList()
// "a=1,b='x'" for an update. Values become literals as SqlLiteral writes them.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace records {

class MasterFields {
 public:
  MasterFields& Add(const QString& column, const QVariant& value);
  // A value that is already a literal (an expression the caller wrote).
  MasterFields& AddLiteral(const QString& column, const QString& literal);

  bool IsEmpty() const { return m_columns.isEmpty(); }
  QString FieldList() const;
  QString ValueList() const;
  QString SetList() const;

 private:
  QStringList m_columns;
  QStringList m_literals;
};

}  // namespace records
