/*
 * Builds a four-line text and writes it through QSaveFile, so `path` receives either the complete
 * file or no change.
 */
#include "backup/VerificationFile.h"

#include <QSaveFile>
#include <QStringList>

#include "platform/base/AppException.h"
#include "settings/SettingsValues.h"

namespace backup {

void WriteVerificationFile(const QString& path, const QString& destination, const QString& stamp) {
  const QStringList lines{settings::CompanyName.Get() + QStringLiteral("，您好："),
                          QStringLiteral("这是一份来自Zoravin软件数据备份测试，备份数据将上传到您的") +
                              destination + QStringLiteral("上。"),
                          QStringLiteral("请注意当数据备份文件过大时可能会发送不成功，请手动上传到您的") +
                              destination + QStringLiteral("上！"),
                          stamp};
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw plat::FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
  }
  // The result of write() needs no test here: QSaveFile remembers a failed write, and commit()
  // then returns false instead of replacing the file at `path`.
  file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
  if (!file.commit()) {
    throw plat::FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
  }
}

}  // namespace backup
