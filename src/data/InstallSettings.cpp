#include "data/InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <mutex>
#include <optional>

#include "platform/base/AppException.h"
#include "platform/fs/Files.h"
#include "platform/os/IniFile.h"

namespace data {
namespace {

const QString kSection = QStringLiteral("Install");

struct Cache {
  std::mutex mutex;
  QString folder;  // empty: the default folder
  std::optional<InstallSettings> settings;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

QString DefaultFolder() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
                         QStringLiteral(APP_NAME));
}

QByteArray DecodePublicKey(const QString& text) {
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != 32) return QByteArray();
  return decoded.decoded;
}

}  // namespace

QString InstallFolder() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

QString InstalledDataFolder() { return DefaultFolder(); }

QString InstallDataDir() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.folder.isEmpty() ? DefaultFolder() : c.folder;
}

void SetInstallDataDir(const QString& folder) {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.folder == folder) return;
  c.folder = folder;
  c.settings.reset();
}

InstallSettings LoadInstallSettings() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.settings) return *c.settings;
  const QString path = (c.folder.isEmpty() ? DefaultFolder() : c.folder) + QStringLiteral("/install.ini");
  if (!plat::fs::FileExists(path)) {
    throw plat::FileError(QStringLiteral("安装设置文件不存在：%1").arg(path));
  }
  // A file this user may not read would otherwise read as one without keys.
  if (QFile probe(path); !probe.open(QIODevice::ReadOnly)) {
    throw plat::FileError(QStringLiteral("无法读取安装设置文件：%1").arg(path));
  }
  const plat::os::IniFile ini(path);
  InstallSettings s;
  s.DbPassword = ini.ReadString(kSection, QStringLiteral("DbPassword"), QString()).toUtf8();
  s.NetdiskAppId = ini.ReadString(kSection, QStringLiteral("NetdiskAppId"), QString());
  s.NetdiskApiKey = ini.ReadString(kSection, QStringLiteral("NetdiskApiKey"), QString());
  s.NetdiskSecretKey = ini.ReadString(kSection, QStringLiteral("NetdiskSecretKey"), QString());
  s.NetdiskAuthUrl =
      ini.ReadString(kSection, QStringLiteral("NetdiskAuthUrl"), QStringLiteral("https://openapi.baidu.com"));
  s.NetdiskFileUrl =
      ini.ReadString(kSection, QStringLiteral("NetdiskFileUrl"), QStringLiteral("https://pan.baidu.com"));
  s.NetdiskUploadUrl =
      ini.ReadString(kSection, QStringLiteral("NetdiskUploadUrl"), QStringLiteral("https://d.pcs.baidu.com"));
  s.NetdiskCaBundle = ini.ReadString(kSection, QStringLiteral("NetdiskCaBundle"), QString());
  s.UpgradePublicKey =
      DecodePublicKey(ini.ReadString(kSection, QStringLiteral("UpgradePublicKey"), QString()));
  if (s.DbPassword.isEmpty()) {
    throw plat::FileError(QStringLiteral("安装设置文件中没有数据库密码：%1").arg(path));
  }
  c.settings = s;
  return s;
}

QByteArray DatabasePassword() { return LoadInstallSettings().DbPassword; }

bool HasNetdiskRegistration(const QString& appId, const QString& apiKey, const QString& secretKey) {
  return !appId.trimmed().isEmpty() && !apiKey.trimmed().isEmpty() && !secretKey.trimmed().isEmpty();
}

QString MissingNetdiskRegistrationText() {
  return QStringLiteral(
             "本软件安装时没有登记百度网盘应用，不能备份到百度网盘！\n"
             "请在安装设置文件 %1 的 [Install] 节中填写 NetdiskAppId、NetdiskApiKey 和 "
             "NetdiskSecretKey，然后重新启动本软件。")
      .arg(InstallDataDir() + QStringLiteral("/install.ini"));
}

}  // namespace data
