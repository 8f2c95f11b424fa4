/*
 * Finds the installation's folders and reads install.ini into settings that the whole process
 * shares. The first successful LoadInstallSettings fills a cache guarded by a mutex, and
 * DatabasePassword and later loads are answered from it. SetInstallDataDir with a different folder
 * empties the cache, so the next load reads that folder's file. A failed load throws FileError and
 * stores nothing, so the next call tries again.
 */
#include "data/InstallSettings.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/base/AppException.h"
#include "platform/fs/Files.h"
#include "platform/os/IniFile.h"

namespace data {
namespace {

const QString kSection = QStringLiteral("Install");

struct Cache {
  // Guards both fields below. It is not recursive, so code that holds it must not call
  // InstallDataDir or LoadInstallSettings.
  std::mutex mutex;
  QString folder;  // empty: the default folder
  std::optional<InstallSettings> settings;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

QString DefaultFolder() {
  // A program in /opt/x/bin gets /opt/x/share/ followed by APP_NAME, as cleanPath folds the ".."
  // away in the text.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
                         QStringLiteral(APP_NAME));
}

// Decodes strictly and accepts exactly 32 bytes, which is 44 base64 characters with padding.
// Anything else gives an empty array, so a malformed key looks the same as an absent one.
QByteArray DecodePublicKey(const QString& text) {
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != 32) return QByteArray();
  return decoded.decoded;
}

QString UserName(uid_t uid) {
  // The entry lies in storage that a later lookup may overwrite, so the name is copied out at
  // once. An id without an entry is shown as its number.
  const passwd* entry = ::getpwuid(uid);
  return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
  const group* entry = ::getgrgid(gid);
  return entry != nullptr ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// Why install.ini cannot be read, and what the administrator does about it.
// An installation shared by several accounts gives the file to the program's
// group (mode 0640); an account outside that group is told to join it. The
// commands stand in 【…】, so the start's refusal shows them whole.
QString UnreadableText(const QString& path, int error) {
  // Group advice helps only when permission was refused; other errors show the system's own text.
  if (error != EACCES && error != EPERM) {
    return QStringLiteral("无法读取安装设置文件【%1】：%2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
  }
  // The effective user is the one that open() was checked against.
  const QString user = UserName(::geteuid());
  struct stat info {};
  // stat needs no read permission on the file itself, so it can succeed where open was refused. If
  // it fails too, the advice at the end is given.
  const bool known = ::stat(QFile::encodeName(path).constData(), &info) == 0;
  const QString head = QStringLiteral("当前账户【%1】无权读取安装设置文件【%2】！").arg(user, path);
  // Mode 0640 with group 1001 passes, and joining that group is enough. Mode 0600, or group 0,
  // goes on to the advice that also changes the file's group and mode.
  if (known && info.st_gid != 0 && (info.st_mode & S_IRGRP) != 0) {
    const QString group = GroupName(info.st_gid);
    // arg applies to this literal alone, so a percent sign in the path or account name within head
    // is left as it is.
    return head + QStringLiteral(
                      "请管理员把该账户加入用户组【%1】（命令【sudo usermod -aG %1 %2】），"
                      "该账户重新登录后再启动本软件！")
                      .arg(group, user);
  }
  // The file is shared with no group (root's, or no group read): the install
  // step did not share it.
  const QString group = kInstallGroup;
  return head + QStringLiteral(
                    "请管理员把该文件交给本软件的用户组（命令【sudo chgrp %1 %3】和【sudo chmod 0640 %3】），"
                    "再把该账户加入用户组【%1】（命令【sudo usermod -aG %1 %2】），"
                    "该账户重新登录后再启动本软件！")
                    .arg(group, user, path);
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
  // Setting the same folder again keeps the cached settings and does not reread the file.
  if (c.folder == folder) return;
  c.folder = folder;
  c.settings.reset();
}

InstallSettings LoadInstallSettings() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Changes made to install.ini after the first successful load are not seen while this cache is
  // filled.
  if (c.settings) return *c.settings;
  // The folder is worked out here because InstallDataDir would lock the same mutex again.
  const QString path = (c.folder.isEmpty() ? DefaultFolder() : c.folder) + QStringLiteral("/install.ini");
  if (!plat::fs::FileExists(path)) {
    throw plat::FileError(QStringLiteral("安装设置文件【%1】不存在！").arg(path));
  }
  // A file this user may not read would otherwise read as one without keys.
  if (const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC); fd < 0) {
    throw plat::FileError(UnreadableText(path, errno));
  } else {
    ::close(fd);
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
  // The password is the one entry a load insists on; the netdisk entries and the public key may
  // stay empty.
  if (s.DbPassword.isEmpty()) {
    throw plat::FileError(QStringLiteral("安装设置文件【%1】中没有数据库密码！").arg(path));
  }
  // Stored only after every check has passed, so a cached copy always has a password.
  c.settings = s;
  return s;
}

QByteArray DatabasePassword() { return LoadInstallSettings().DbPassword; }

bool HasNetdiskRegistration(const QString& appId, const QString& apiKey, const QString& secretKey) {
  // All three values are needed, and one made only of spaces counts as missing.
  return !appId.trimmed().isEmpty() && !apiKey.trimmed().isEmpty() && !secretKey.trimmed().isEmpty();
}

QString MissingNetdiskRegistrationText() {
  return QStringLiteral(
             "本软件安装时没有登记百度网盘应用，不能备份到百度网盘！\n"
             "请在安装设置文件 %1 的 [Install] 节中填写 NetdiskAppId、NetdiskApiKey 和 "
             "NetdiskSecretKey，然后重新启动本软件！")
      .arg(InstallDataDir() + QStringLiteral("/install.ini"));
}

}  // namespace data
