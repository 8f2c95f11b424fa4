/*
 * Judges a typed password against the stored value and makes the value to store for a new one; the
 * hashing itself is left to plat::os.
 */
#include "app/LoginPassword.h"

#include "platform/os/PasswordHash.h"

namespace app {

bool StoredPasswordAccepts(const QVariant& stored, const QString& typed) {
  if (!stored.isValid() || stored.isNull()) return true;
  return plat::os::VerifyPassword(typed, stored.toString());
}

bool IsLegacyPlainPassword(const QVariant& stored) {
  if (!stored.isValid() || stored.isNull()) return false;
  const QString text = stored.toString();
  // The empty text is excluded because it is itself a stored form.
  return !text.isEmpty() && !plat::os::IsPasswordHash(text);
}

QString StoredFormOfPassword(const QString& password) {
  return password.isEmpty() ? QString() : plat::os::HashPassword(password);
}

}  // namespace app
