/*
 * Makes a new P-256 key and a certificate signed with that same key, and writes both as PEM files.
 * The certificate's fields and extensions are filled in before signing, because the signature
 * covers them. Check turns a failed step into an exception, and the smart pointers with the Free
 * deleter then release what was made so far.
 */
#include "TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace nettest {
namespace {

// One deleter serves four handle types by overload. unique_ptr does not call it for a null
// pointer, so fclose gets no null.
struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
  void operator()(FILE* f) const { std::fclose(f); }
};

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// The certificate is given as both issuer and subject, as fits a self-signed one. X509_add_ext
// stores a copy, so ext is still freed here; -1 appends it.
void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  Check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

std::unique_ptr<FILE, Free> Open(const QString& path) {
  std::unique_ptr<FILE, Free> f(std::fopen(QFile::encodeName(path).constData(), "wb"));
  Check(f != nullptr, "open output file");
  return f;
}

}  // namespace

CertificateFiles MakeSelfSignedCertificate(const QString& folder) {
  std::unique_ptr<EVP_PKEY, Free> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Check(key != nullptr, "key");
  std::unique_ptr<X509, Free> cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The version field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Validity begins an hour ago, so a slightly slow clock still accepts the certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  // This pointer belongs to the certificate, so the entry added below changes the subject in
  // place.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  // "hash" derives the identifier from the public key, so the key must already be set.
  AddExtension(cert.get(), NID_subject_key_identifier, "hash");
  // X509_sign returns the signature's size, not 1, on success.
  Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

  const CertificateFiles files{QDir(folder).filePath(QStringLiteral("cert.pem")),
                               QDir(folder).filePath(QStringLiteral("key.pem"))};
  // The temporary FILE lives until the end of the full statement, so it is closed after the PEM
  // text is written.
  Check(PEM_write_X509(Open(files.certificate).get(), cert.get()) == 1, "write certificate");
  // With no cipher given, the key is written unencrypted and needs no password to load.
  Check(PEM_write_PrivateKey(Open(files.privateKey).get(), key.get(), nullptr, nullptr, 0, nullptr,
                             nullptr) == 1,
        "write key");
  return files;
}

}  // namespace nettest
