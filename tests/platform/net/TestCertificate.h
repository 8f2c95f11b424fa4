#pragma once
// A self-signed certificate for 127.0.0.1 and localhost, made when a test runs.
#include <QString>

namespace nettest {

struct CertificateFiles {
  QString certificate;  // PEM; also the CA bundle that trusts it
  QString privateKey;   // PEM
};

// Writes cert.pem and key.pem into folder; throws std::runtime_error on failure.
CertificateFiles MakeSelfSignedCertificate(const QString& folder);

}  // namespace nettest
