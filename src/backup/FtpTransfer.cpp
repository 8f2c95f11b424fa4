/*
 * Uploads backup archives, or a verification file when the request's kind is 0, to an FTP server.
 * Send logs in, settles the encoding of names, walks to the target folder and then stores the
 * files one after another. A failure of a single file is added to the result and the loop goes on,
 * while a failure of an earlier step, or a cancel seen between files, ends the run in the outer
 * handler. Both handlers set m_silent, from which RetryWorthwhile answers.
 */
#include "backup/FtpTransfer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "backup/VerificationFile.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/base/AppException.h"
#include "platform/net/FtpSession.h"
#include "platform/net/NetFailure.h"
#include "settings/SettingsValues.h"

namespace backup {
namespace {

// An FTP command is one line of text, so a line break inside the folder name would end the command
// early. The whole range below 0x20 and DEL (0x7F) are refused with it.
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
  const bool copy = request.kind != 0;
  QString result;
  // Declared outside the try block, so it outlives the session and also covers the paths through
  // the outer handler.
  RemoveOnExit verificationFile;
  // What the outer handler names when it catches: a backup copy's line says
  // which step failed.
  QString failedStep = QStringLiteral("登录ftp服务器失败！");
  m_silent = false;
  try {
    if (HoldsControlCharacter(s.FtpFolder)) {
      failedStep = QStringLiteral("创建ftp存放目录失败！");
      throw plat::AppException(kFtpFolderRefused);
    }
    plat::net::FtpSession ftp({s.FtpHost, s.FtpPort, s.FtpUser, s.FtpPassword, m_options.readMs});
    ftp.Connect();
    if (ftp.Features().contains(QStringLiteral("UTF8"), Qt::CaseInsensitive)) {
      // Servers differ in the command they know: the second form is tried when the first is not
      // answered with 200. Its own reply is not looked at, since the server has already listed
      // UTF8 among its features.
      if (ftp.Quote(QStringLiteral("OPTS UTF8 ON")) != 200) ftp.Quote(QStringLiteral("OPTS UTF-8 NLST"));
      ftp.SetUtf8Names(true);
    } else {
      ftp.SetUtf8Names(false);
    }
    // The folder is walked one level at a time from the login directory;
    // only the missing levels are made, so a multi-level folder works on
    // every server and an existing one is no failure.
    failedStep = QStringLiteral("创建ftp存放目录【%1】失败！").arg(s.FtpFolder);
    QString folder;
    // For "/a//b/" the parts are "a" and "b": first the login directory is listed for "a", then
    // "a" is listed for "b", and the path made is "a/b". Empty parts are dropped, so a leading
    // slash does not lead to the server's root.
    for (const QString& part : s.FtpFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
      QStringList names;
      try {
        names = ftp.NameList(folder);
      } catch (const plat::NetError& e) {
        // A listing that fails is only logged. The names stay empty, so the level counts as
        // missing and MakeDir is tried.
        core::WriteErrorLog(kFtpEntryErrorCode, Redacted(e.Message(), s.FtpPassword), -1, -1);
      }
      const QString path = folder.isEmpty() ? part : folder + QLatin1Char('/') + part;
      if (!names.contains(part, Qt::CaseInsensitive)) ftp.MakeDir(path);
      folder = path;
    }

    failedStep = QStringLiteral("上传备份文件失败！");
    QStringList files = request.files;
    if (!copy) {
      const QString verification = VerificationFilePath();
      // Set before the file is written, so that a half-written one is removed as well.
      verificationFile.path = verification;
      WriteVerificationFile(verification, QStringLiteral("ftp服务器"),
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
      // Put at position 1 behind an empty entry, because the loop below reads the local path from
      // there.
      files = {QString(), verification};
    }
    // The list comes in groups of three with the local path second, so p runs 1, 4, 7. With four
    // entries p = 4 passes the loop's condition but has no path, and the break ends the loop.
    for (int p = 1; p - 1 < files.size(); p += 3) {
      if (p >= files.size()) break;
      if (request.cancel.load()) throw plat::AppException(kTransferCancelled);
      m_fileNo = p;
      const QString local = files[p];
      const QString name = QFileInfo(local).fileName();
      if (!QFileInfo::exists(local)) {
        result += copy ? QStringLiteral("备份文件【%1】不存在！").arg(local)
                       : QStringLiteral("序号") + QString::number(p) +
                             QStringLiteral("：上传图文失败！原始图文不存在！");
        continue;
      }
      try {
        ftp.Store(folder, name, local, [&request](qint64) { return !request.cancel.load(); });
      } catch (const std::exception& e) {
        // Once one file has met a silent server the flag stays set for this run's later file
        // failures, even if those have other causes.
        m_silent = m_silent || dynamic_cast<const plat::net::NetSilence*>(&e) != nullptr;
        // A stop the operator asked for reads as such, not as the library's text.
        const bool stopped = request.cancel.load();
        const QString text = stopped ? kTransferCancelled : Redacted(core::ExceptionText(e), s.FtpPassword);
        core::WriteErrorLog(kFtpUploadErrorCode, text, -1, -1);
        const QString shown = stopped ? kTransferCancelled : Redacted(core::ShownText(e), s.FtpPassword);
        result += copy ? QStringLiteral("上传备份文件【%1】失败！详细信息：").arg(name) + shown
                       : QStringLiteral("序号") + QString::number(p) +
                             QStringLiteral("：上传失败！详细信息：") + shown;
      }
    }
  } catch (const std::exception& e) {
    // Replaces the value from the upload loop: what ended the run decides here.
    m_silent = dynamic_cast<const plat::net::NetSilence*>(&e) != nullptr;
    const QString text = Redacted(core::ExceptionText(e), s.FtpPassword);
    core::WriteErrorLog(kFtpErrorCode, text, -1, -1);
    const QString shown = Redacted(core::ShownText(e), s.FtpPassword);
    result = !copy ? QStringLiteral("验证失败！详细信息：") + shown
                   : failedStep + QStringLiteral("详细信息：") + shown;
  }
  return result;
}

}  // namespace backup
