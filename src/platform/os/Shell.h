#pragma once
// Opening folders, files and links with the desktop's programs, the calculator,
// and the upgrader started after the program ended. Replaceable: tests install a
// recorder through SetInstance.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat::os {

class Shell {
 public:
  // publisherKey: the raw Ed25519 public key that signs upgraders; empty = none
  // is trusted.
  explicit Shell(const QByteArray& publisherKey = QByteArray()) : m_publisherKey(publisherKey) {}
  virtual ~Shell() = default;

  // The process-wide shell; SetInstance(nullptr) restores the default one.
  static Shell& Instance();
  static void SetInstance(Shell* shell);

  // A folder, file or URL opened as the desktop opens it; the result is not examined.
  virtual void ShellOpen(const QString& pathOrUrl);
  // False when no calculator program is installed.
  virtual bool StartCalculator();
  // "<file>.sig" verifies against the publisher key.
  virtual bool VerifyPublisherSignature(const QString& file);
  // A signed program is made executable and started once the event loop has
  // ended; false (and nothing scheduled) when its signature does not verify.
  virtual bool StartDetachedAfterExit(const QString& program);

  // A path or a URL with a scheme, as the desktop should open it.
  static QString UrlText(const QString& pathOrUrl);
  // The first calculator program found in the search folders (empty = $PATH).
  static QString FindCalculator(const QStringList& searchFolders = QStringList());

 private:
  QByteArray m_publisherKey;
};

}  // namespace plat::os
