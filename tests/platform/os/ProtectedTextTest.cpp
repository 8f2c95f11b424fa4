/*
 * Checks that ProtectedText turns a secret into marked text and back, using a key file at the path
 * it is given. Protect creates the key on first use, whereas reading does not, so tests that need
 * a key call Protect first. When a marked value cannot be decrypted, TryUnprotect reports nullopt
 * and Unprotect an empty string. The default key path is shared by the whole process, so the test
 * that changes it also resets it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/base/AppException.h"
#include "platform/os/ProtectedText.h"

namespace {

using plat::os::ProtectedText;

class ProtectedTextTest : public ::testing::Test {
 protected:
  // Each user name gives a separate key. The two folders do not exist beforehand, so Protect has
  // to create them.
  QString KeyPath(const QString& user) const {
    return m_dir.filePath(user + QStringLiteral("/app/secret.key"));
  }
  QTemporaryDir m_dir;
};

// Returns the permission bits without the file type. `st` starts zeroed, so after a failed stat
// the result is 0.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st.st_mode & 0777;
}

TEST_F(ProtectedTextTest, RoundTripNeverStoresTheSecretInClear) {
  ProtectedText pt(KeyPath("alice"));
  for (const QString& secret :
       {QStringLiteral("x"), QStringLiteral("授权码 abc,123"), QString(500, QChar('p'))}) {
    const QString stored = pt.Protect(secret);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("PT1:")));
    // A secret as short as "x" may turn up in the encoded text by chance, so only the longer ones
    // are searched for.
    if (secret.size() >= 8) {
      EXPECT_FALSE(stored.contains(secret));
    }
    EXPECT_FALSE(stored.contains(QLatin1Char('\n')));
    EXPECT_EQ(pt.Unprotect(stored), secret);
    EXPECT_NE(pt.Protect(secret), stored) << "a fresh nonce for every value";
  }
  EXPECT_EQ(pt.Protect(QString()), QString());
  // The key is the user's alone: folder 0700, file 0600, 32 bytes.
  EXPECT_EQ(ModeOf(KeyPath("alice")), 0600u);
  EXPECT_EQ(ModeOf(QFileInfo(KeyPath("alice")).absolutePath()), 0700u);
  EXPECT_EQ(QFileInfo(KeyPath("alice")).size(), 32);
}

TEST_F(ProtectedTextTest, UnmarkedValuesPassUnchanged) {
  ProtectedText pt(KeyPath("alice"));
  // The marker is case-sensitive: "pt1:" counts as plain text and comes back whole.
  for (const QString& plain :
       {QString(), QStringLiteral("old plain pwd"), QStringLiteral("pt1:lower-case marker")}) {
    EXPECT_EQ(pt.TryUnprotect(plain), plain);
  }
  EXPECT_FALSE(QFileInfo::exists(KeyPath("alice"))) << "reading creates no key";
}

TEST_F(ProtectedTextTest, ValuesThatDoNotDecryptReadEmpty) {
  ProtectedText alice(KeyPath("alice"));
  ProtectedText bob(KeyPath("bob"));
  bob.Protect(QStringLiteral("bob's own"));  // bob has a key of his own
  const QString stored = alice.Protect(QStringLiteral("secret"));
  // Skips the four characters of "PT1:" to reach the encoded bytes.
  QByteArray blob = QByteArray::fromBase64(stored.mid(4).toLatin1());
  blob[blob.size() - 1] = char(blob[blob.size() - 1] ^ 0x01);  // one bit of the tag
  const QString tamperedTag = QStringLiteral("PT1:") + QString::fromLatin1(blob.toBase64());
  // Removing 8 base64 characters keeps the length a multiple of 4, so that text still decodes but
  // is too short. Eight 'A's decode to just 6 bytes.
  const QString cases[] = {
      tamperedTag,
      stored.left(stored.size() - 8),            // cut short
      QStringLiteral("PT1:not base64 !"),        // damaged text
      QStringLiteral("PT1:") + QString(8, 'A'),  // shorter than nonce and tag
  };
  EXPECT_EQ(bob.TryUnprotect(stored), std::nullopt) << "another user's key";
  EXPECT_EQ(bob.Unprotect(stored), QString());
  EXPECT_EQ(ProtectedText(KeyPath("carol")).TryUnprotect(stored), std::nullopt) << "no key at all";
  for (const QString& c : cases) EXPECT_EQ(alice.TryUnprotect(c), std::nullopt) << c.toStdString();
}

TEST_F(ProtectedTextTest, DamagedKeyFileRefusesToProtect) {
  const QString path = KeyPath("alice");
  ProtectedText(path).Protect(QStringLiteral("make the key"));
  QFile key(path);
  ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
  key.write("short");
  key.close();
  // The five bytes must not be replaced by a new key, which could not decrypt values protected
  // earlier.
  EXPECT_THROW(ProtectedText(path).Protect(QStringLiteral("secret")), plat::FileError);
}

TEST_F(ProtectedTextTest, DefaultInstanceFollowsTheKeyPath) {
  ProtectedText::SetDefaultKeyPath(KeyPath("dave"));
  const QString stored = plat::os::Protect(QStringLiteral("token"));
  EXPECT_EQ(plat::os::Unprotect(stored), QStringLiteral("token"));
  EXPECT_EQ(ProtectedText(KeyPath("dave")).Unprotect(stored), QStringLiteral("token"));
  // An empty path brings back the built-in location, so later tests do not inherit dave's key.
  ProtectedText::SetDefaultKeyPath(QString());
  EXPECT_TRUE(ProtectedText::DefaultKeyPath().endsWith(QStringLiteral("/zoravin-cashier/secret.key")));
}

}  // namespace
