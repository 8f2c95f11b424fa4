#pragma once
// Installation settings: values that belong to the installation rather than to
// a user or a data folder (the database password, the netdisk application
// credentials). They live in install.ini in the install folder's data folder,
// a file that is not world-readable; the program reads them there and never
// copies them elsewhere.
#include <QByteArray>
#include <QString>

namespace data {

struct InstallSettings {
  QByteArray DbPassword;
  QString NetdiskAppId;
  QString NetdiskApiKey;
  QString NetdiskSecretKey;
  // Where the netdisk service answers: its authorisation server, its file
  // interface and its block-upload server (the public service unless the
  // installation names others), and a CA bundle for them (empty: the system's).
  QString NetdiskAuthUrl;
  QString NetdiskFileUrl;
  QString NetdiskUploadUrl;
  QString NetdiskCaBundle;
  // The raw 32-byte Ed25519 public key of whoever publishes upgrades, written
  // in install.ini as base64 (UpgradePublicKey); empty when the installation
  // names none or the value is no such key: no upgrader is then downloaded.
  QByteArray UpgradePublicKey;
};

// The group that may read install.ini when one installation serves several
// accounts (scripts/install.sh gives the file to it, mode 0640).
inline const QString kInstallGroup = QStringLiteral("zoravin-cashier");

// share/<app> beside the program's own folder, unless the program entry (or a
// test) named another folder.
QString InstallDataDir();
void SetInstallDataDir(const QString& folder);

// The folder the program is installed in: the one holding bin/ and share/.
// An upgrader is given it as its argument.
QString InstallFolder();
// share/<app> of the install folder, whatever InstallDataDir names: the folder
// an upgrader replaces the factory files in.
QString InstalledDataFolder();

// Reads <InstallDataDir()>/install.ini once and keeps the values; a new folder
// is read anew. FileError, in words the operator reads and naming the file,
// when the file is missing, cannot be read or holds no password; a file the
// account has no right to read names the account and the group to join.
InstallSettings LoadInstallSettings();
QByteArray DatabasePassword();

// The netdisk application is registered when its app id, API key and secret key are all given.
bool HasNetdiskRegistration(const QString& appId, const QString& apiKey, const QString& secretKey);
// What the operator reads while it is not: that the netdisk cannot be used, and in which file and
// under which keys the registration goes.
QString MissingNetdiskRegistrationText();

}  // namespace data
