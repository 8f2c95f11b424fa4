/*
 * Tests folders before a transfer, fetches the upgrader, and reports to the caller by text, where
 * an empty string means there is nothing to tell the operator. The two refusal functions touch no
 * network and are meant to run before DownloadUpgrader. That one keeps both replies in memory
 * until the last cancel test, then writes them and verifies the program on disk. The bundle path
 * set through SetUpgradeCaBundle is read at the start of each download, so it has to be set
 * earlier.
 */
#include "tools/UpgradeDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/UpgradeOutcome.h"
#include "platform/base/AppException.h"
#include "platform/fs/WriteFailure.h"
#include "platform/net/HttpClient.h"
#include "platform/os/Shell.h"

namespace tools {
namespace {

core::SharedValue<QString>& CaBundle() {
  static core::SharedValue<QString> path;
  return path;
}

void RemoveUpgrader(const QString& path) {
  QFile::remove(path);
  QFile::remove(path + QStringLiteral(".sig"));
}

// QSaveFile puts the bytes in place only at commit, so a short write leaves no partial file under
// the final name. The exception ends in DownloadUpgrader's outer handler, which turns it into the
// operator's text.
void WriteWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw plat::NetError(file.errorString());
  }
}

}  // namespace

void SetUpgradeCaBundle(const QString& path) { CaBundle() = path; }

QString UpgradeFolderRefusal(const QString& binFolder, const QString& dataFolder) {
  // The upgrader makes a missing folder: the one above it must take that.
  const auto existing = [](const QString& folder) {
    QFileInfo info(folder);
    // Climbs until a folder exists or the root is its own parent: with only C:/App present,
    // C:/App/bin/new ends at C:/App.
    while (!info.isDir() && info.absolutePath() != info.absoluteFilePath())
      info = QFileInfo(info.absolutePath());
    return info.absoluteFilePath();
  };
  QStringList folders = {existing(binFolder), existing(dataFolder)};
  const QDir dataDir(dataFolder);
  // Direct subfolders only; a data folder that does not exist adds none.
  for (const QString& sub : dataDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    folders << dataDir.filePath(sub);
  for (const QString& folder : folders) {
    const QString cause = plat::fs::FolderWriteFailure(folder);
    if (cause.isEmpty()) continue;
    return QStringLiteral(
               "在线升级需要改写安装目录中的文件，但当前用户不能写入【%1】（%2），升级无法完成，"
               "因此没有下载升级程序！\r\n"
               "请用能写入安装目录的账户（如安装本软件的管理员账户）运行本软件后再升级，"
               "或到官方网站下载新版本安装！")
        .arg(QDir::toNativeSeparators(folder), cause);
  }
  return QString();
}

QString UpgradeTempFolderRefusal(const QString& tempFolder) {
  const QString cause = data::TempFolderCause(tempFolder);
  if (cause.isEmpty()) return QString();
  return cause + QStringLiteral("，升级程序不能在其中解开升级文件，因此没有下载升级程序！\r\n") +
         data::kTempFolderAdvice + QStringLiteral("，重新启动本软件后再升级！");
}

QString DownloadUpgrader(const QString& url, const QString& path, const std::atomic<bool>& cancelled,
                         const UpgradeProgress& progress) {
  // Stands for the early return below; only a verified program clears it.
  QString result = kNoUpdateFile;
  try {
    if (!path.isEmpty()) RemoveUpgrader(path);
    plat::net::HttpProfile profile = plat::net::DownloadProfile();
    profile.caBundle = CaBundle();
    plat::net::HttpClient client(profile);
    const auto onBlock = [&](qint64 total, qint64 received) {
      if (cancelled) return false;
      if (progress) progress(total, received);
      return true;
    };
    plat::net::HttpResponse program;
    try {
      program = client.Get(url, onBlock);
    } catch (const std::exception&) {
      // The flag tells a stop asked for through onBlock from a real transfer failure, which goes
      // on to the outer handler.
      if (cancelled) return QString();  // stopped by the operator: nothing written
      throw;
    }
    // An error page is no upgrader.
    if (program.body.isEmpty() || program.status >= 400 || path.isEmpty()) return result;
    if (cancelled) return QString();
    // Fetched without onBlock, so a cancel during this request takes effect only once it has
    // returned.
    const plat::net::HttpResponse signature = client.Get(url + QStringLiteral(".sig"));
    if (cancelled) return QString();
    WriteWhole(path, program.body);
    if (signature.status < 400) WriteWhole(path + QStringLiteral(".sig"), signature.body);
    if (!plat::os::Shell::Instance().VerifyPublisherSignature(path)) {
      RemoveUpgrader(path);
      return kUpdateSignatureError;
    }
    result.clear();
  } catch (const std::exception& e) {
    // Also clears a program already written when writing its signature failed.
    if (!path.isEmpty()) RemoveUpgrader(path);
    result = kUpdateNetworkError + core::ExceptionText(e);
  }
  return result;
}

QString DownloadProgressText(qint64 total, qint64 received, qint64 elapsedMs) {
  const qint64 receivedKB = received / 1024;
  // Multiplied before dividing to keep precision: 3000000 bytes in 1500 ms are 2929 KB, shown as
  // 1952K/s.
  const qint64 speedKB = receivedKB * 1000 / std::max<qint64>(elapsedMs, 1);
  const QString totalText = total < 0 ? QStringLiteral("?") : QString::number(total / 1024);
  return QStringLiteral("%1K/s[%2K/%3K]").arg(speedKB).arg(receivedKB).arg(totalText);
}

}  // namespace tools
