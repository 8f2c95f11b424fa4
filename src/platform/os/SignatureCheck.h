#pragma once
// Detached Ed25519 signatures: "<file>.sig" holds the 64-byte signature of the
// file's bytes, checked against the publisher's raw 32-byte public key.
#include <QByteArray>
#include <QString>

namespace plat::os {

bool VerifyEd25519(const QByteArray& data, const QByteArray& signature, const QByteArray& rawPublicKey);
// False when the file or its ".sig" is missing or the signature does not verify.
bool VerifyDetachedSignature(const QString& file, const QByteArray& rawPublicKey);

}  // namespace plat::os
