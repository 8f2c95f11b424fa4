/*
 * Checks an Ed25519 signature stored beside a file, using OpenSSL's EVP interface. The file and
 * its ".sig" are read whole into memory, and both byte arrays then go through the in-memory check,
 * which other code can also call on bytes it already holds. A failure at any step gives false,
 * without telling which step it was.
 */
#include "platform/os/SignatureCheck.h"

#include <openssl/evp.h>

#include <QFile>
#include <memory>
#include <optional>

namespace plat::os {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::optional<QByteArray> ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace

bool VerifyEd25519(const QByteArray& data, const QByteArray& signature, const QByteArray& rawPublicKey) {
  // An empty key, meaning no publisher is known, fails here, so nothing verifies without a key.
  if (rawPublicKey.size() != 32 || signature.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(rawPublicKey.constData()), 32));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!key || !ctx) return false;
  // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a digest
  // named here.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Compared with 1 because a failure may be 0 or negative, and a negative value would count as
  // true.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                          size_t(data.size())) == 1;
}

bool VerifyDetachedSignature(const QString& file, const QByteArray& rawPublicKey) {
  const auto data = ReadAll(file);
  const auto signature = ReadAll(file + QStringLiteral(".sig"));
  return data && signature && VerifyEd25519(*data, *signature, rawPublicKey);
}

}  // namespace plat::os
