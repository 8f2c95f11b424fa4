#pragma once
// Login passwords: a salted, slow one-way hash with a marker, and the check of a
// typed password against a stored value of any form.
//
// Hashed form: "$pbkdf2-sha256$<iterations>$<salt Base64>$<digest Base64>",
// PBKDF2-HMAC-SHA256, 16-byte salt drawn anew for every password, 32-byte digest.
#include <QString>

namespace plat::os {

constexpr int kPasswordHashIterations = 100000;

// The hashed form of the password (~50 ms: call it off the GUI thread).
QString HashPassword(const QString& plain);
// True when the stored text carries the marker of the hashed form.
bool IsPasswordHash(const QString& stored);
// Hashed form: the typed text hashes to the stored digest (all 32 bytes,
// constant-time compare); a malformed hashed form, or one whose iteration count
// lies outside 10 000 to 1 000 000, matches nothing and is never run. Any other
// stored text (empty, or the plain value of older data): the typed text equals
// it, compared in constant time. A NULL column ("any password passes") is the
// caller's case and never reaches this check.
bool VerifyPassword(const QString& typed, const QString& stored);

}  // namespace plat::os
