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

TEST(PasswordHash, StandardPbkdf2Vector) {
  // PBKDF2-HMAC-SHA256("password", "salt", 1) from the published test vectors.
  const QString stored =
      QStringLiteral("$pbkdf2-sha256$1$c2FsdA==$Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs=");
  EXPECT_TRUE(VerifyPassword(QStringLiteral("password"), stored));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("Password"), stored));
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
