#include "backup/FtpTransfer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "backup/VerificationFile.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/net/FtpSession.h"
#include "settings/SettingsValues.h"

namespace backup {
namespace {

QString Redacted(QString text, const QString& secret) {
  if (!secret.isEmpty()) text.replace(secret, QStringLiteral("******"));
  return text;
}

bool HoldsControlCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  }
  return false;
}

// Removes the verification file on every way out of a check.
struct RemoveOnExit {
  QString path;
  ~RemoveOnExit() {
    if (!path.isEmpty()) QFile::remove(path);
  }
};

}  // namespace

QString FtpTransfer::VerificationFilePath() {
  return core::AppBaseDir.Get() + QStringLiteral("/Zoravin数据备份_ftp服务器验证文件.txt");
}

QString FtpTransfer::Send(const TransferRequest& request) {
  const data::BackupSettings& s = request.settings;
  QString result;
  RemoveOnExit verificationFile;
  try {
    if (HoldsControlCharacter(s.FtpFolder)) throw plat::AppException(kFtpFolderRefused);
    plat::net::FtpSession ftp({s.FtpHost, s.FtpPort, s.FtpUser, s.FtpPassword, m_options.readMs});
    ftp.Connect();
    if (ftp.Features().contains(QStringLiteral("UTF8"), Qt::CaseInsensitive)) {
      if (ftp.Quote(QStringLiteral("OPTS UTF8 ON")) != 200) ftp.Quote(QStringLiteral("OPTS UTF-8 NLST"));
      ftp.SetUtf8Names(true);
    } else {
      ftp.SetUtf8Names(false);
    }
    // The folder is walked one level at a time from the login directory;
    // only the missing levels are made, so a multi-level folder works on
    // every server and an existing one is no failure.
    QString folder;
    for (const QString& part : s.FtpFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
      QStringList names;
      try {
        names = ftp.NameList(folder);
      } catch (const plat::NetError& e) {
        core::WriteErrorLog(kFtpEntryErrorCode, Redacted(e.Message(), s.FtpPassword), -1, -1);
      }
      const QString path = folder.isEmpty() ? part : folder + QLatin1Char('/') + part;
      if (!names.contains(part, Qt::CaseInsensitive)) ftp.MakeDir(path);
      folder = path;
    }

    QStringList files = request.files;
    if (request.kind == 0) {
      const QString verification = VerificationFilePath();
      verificationFile.path = verification;
      WriteVerificationFile(verification, QStringLiteral("ftp服务器"),
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
      files = {QString(), verification};
    }
    for (int p = 1; p - 1 < files.size(); p += 3) {
      if (p >= files.size()) break;
      if (request.cancel.load()) throw plat::AppException(kTransferCancelled);
      m_fileNo = p;
      const QString local = files[p];
      if (!QFileInfo::exists(local)) {
        result +=
            QStringLiteral("序号") + QString::number(p) + QStringLiteral("：上传图文失败！原始图文不存在！");
        continue;
      }
      const QString name = QFileInfo(local).fileName();
      try {
        ftp.Store(folder, name, local, [&request](qint64) { return !request.cancel.load(); });
      } catch (const std::exception& e) {
        // A stop the operator asked for reads as such, not as the library's text.
        const QString text =
            request.cancel.load() ? kTransferCancelled : Redacted(core::ExceptionText(e), s.FtpPassword);
        core::WriteErrorLog(kFtpUploadErrorCode, text, -1, -1);
        result +=
            QStringLiteral("序号") + QString::number(p) + QStringLiteral("：上传失败！详细信息：") + text;
      }
    }
  } catch (const std::exception& e) {
    const QString text = Redacted(core::ExceptionText(e), s.FtpPassword);
    core::WriteErrorLog(kFtpErrorCode, text, -1, -1);
    result = request.kind == 0 ? QStringLiteral("验证失败！详细信息：") + text
                               : QStringLiteral("序号") + QString::number(m_fileNo.load()) +
                                     QStringLiteral("：上传图文失败！详细信息：") + text;
  }
  return result;
}

}  // namespace backup
