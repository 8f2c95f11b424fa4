#include <gtest/gtest.h>

#include "platform/os/PasswordHash.h"

namespace {

using plat::os::HashPassword;
using plat::os::IsPasswordHash;
using plat::os::VerifyPassword;

TEST(PasswordHash, HashesAreSaltedAndVerify) {
  const QString a = HashPassword(QStringLiteral("密码123"));
  const QString b = HashPassword(QStringLiteral("密码123"));
  EXPECT_TRUE(a.startsWith(QStringLiteral("$pbkdf2-sha256$100000$")));
  EXPECT_TRUE(IsPasswordHash(a));
  EXPECT_NE(a, b) << "a new salt for every password";
  EXPECT_TRUE(VerifyPassword(QStringLiteral("密码123"), a));
  EXPECT_TRUE(VerifyPassword(QStringLiteral("密码123"), b));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("密码124"), a));
  EXPECT_FALSE(VerifyPassword(QString(), a));
  EXPECT_FALSE(VerifyPassword(a, a)) << "the stored text itself is no password";
}

// Stored forms of PBKDF2-HMAC-SHA256("password", "salt", n), digests made by
// another implementation (Python's hashlib).
QString Stored(int iterations, const char* digest) {
  return QStringLiteral("$pbkdf2-sha256$%1$c2FsdA==$%2").arg(iterations).arg(QLatin1String(digest));
}

TEST(PasswordHash, IndependentPbkdf2Digest) {
  const QString stored = Stored(10000, "XsArkaS1nG9Z3V++TKZJ7OT6hWjNuLo2z0FCbogFUis=");
  EXPECT_TRUE(VerifyPassword(QStringLiteral("password"), stored));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("Password"), stored));
}

TEST(PasswordHash, EveryByteOfTheDigestCounts) {
  // The true digest with only its last byte changed: a comparison that stops
  // short of the end would let it pass.
  EXPECT_FALSE(VerifyPassword(QStringLiteral("password"),
                              Stored(10000, "XsArkaS1nG9Z3V++TKZJ7OT6hWjNuLo2z0FCbogFUio=")));
  // ... and with only its first byte changed.
  EXPECT_FALSE(VerifyPassword(QStringLiteral("password"),
                              Stored(10000, "X8ArkaS1nG9Z3V++TKZJ7OT6hWjNuLo2z0FCbogFUis=")));
}

TEST(PasswordHash, IterationCountsOutsideTheSaneRangeAreRefusedEvenWithTheTrueDigest) {
  // Each digest is right for its count: only the range check can refuse it.
  EXPECT_FALSE(VerifyPassword(QStringLiteral("password"),
                              Stored(9999, "pQE/wfuOdhI1ZrVBm3f0ftVOv3iO5fSWF59KM9Tojto=")));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("password"),
                              Stored(1000001, "LTtoDeAA/5AZnMMORy+TVqSAsVh7+EBoPCrsOdtoZuI=")));
  EXPECT_FALSE(
      VerifyPassword(QStringLiteral("password"), Stored(1, "Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs=")));
}

TEST(PasswordHash, PlainAndMalformedStoredValues) {
  struct Case {
    const char* stored;
    const char* typed;
    bool passes;
  };
  const Case cases[] = {
      {"", "", true},  // empty password
      {"", "x", false},
      {"abc", "abc", true},  // plain value of older data
      {"abc", "ABC", false},
      {"abc", "abc ", false},
      {"abc", "ab", false},
      {"密码", "密码", true},
      // Marked but malformed: matches nothing, not even its own text.
      {"$pbkdf2-sha256$1$c2FsdA==", "$pbkdf2-sha256$1$c2FsdA==", false},
      {"$pbkdf2-sha256$0$c2FsdA==$Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs=", "password", false},
      {"$pbkdf2-sha256$x$c2FsdA==$Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs=", "password", false},
      {"$pbkdf2-sha256$999999999$c2FsdA==$Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs=", "password", false},
      {"$pbkdf2-sha256$1$c2F*dA==$Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs=", "password", false},
      {"$pbkdf2-sha256$1$c2FsdA==$Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVI", "password", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerifyPassword(QString::fromUtf8(c.typed), QString::fromUtf8(c.stored)), c.passes)
        << "stored '" << c.stored << "' typed '" << c.typed << "'";
  }
}

}  // namespace
