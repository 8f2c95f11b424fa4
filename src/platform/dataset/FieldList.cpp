/*
 * Turns a field name lookup that found nothing into a DbError naming the field.
 */
#include "platform/dataset/FieldList.h"

#include "platform/base/AppException.h"

namespace plat::db {

int FieldList::Require(const QString& name) const {
  const int i = IndexOf(name);
  if (i < 0) throw DbError(QStringLiteral("Field '%1' not found").arg(name));
  return i;
}

}  // namespace plat::db
