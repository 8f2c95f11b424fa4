#pragma once
// The stored login password of an operator (aa_staff.loginpwd) and the two
// shared routines every reader and writer of that column uses.
//
//   NULL             no password set: any typed text passes
//   ""               empty password: only the empty text passes
//   hashed form      salted one-way hash with marker: the text whose hash matches
//   any other text   plain value of older data: exactly that text
#include <QString>
#include <QVariant>

namespace app {

// True when the typed password passes the stored value (NULL = an invalid or
// null QVariant). Slow for the hashed form (~50 ms): never on the GUI thread.
bool StoredPasswordAccepts(const QVariant& stored, const QString& typed);

// True for the plain value of older data (a text that is neither empty nor
// the hashed form): it is replaced by the hashed form at the next login.
bool IsLegacyPlainPassword(const QVariant& stored);

// The value to store for a new password: the empty text for an empty password,
// else the hashed form (a new salt every time). Slow: never on the GUI thread.
QString StoredFormOfPassword(const QString& password);

}  // namespace app
