/*
 * Sends the files of one request to the netdisk, one after another, and joins their failure texts
 * into the result. Send first settles the access token, by exchange, renewal or keeping the stored
 * one, and returns early if that fails. It then walks the file list, building a remote path for
 * each local file and leaving the transfer to NetdiskUploadFile. With kind 0 the list is replaced
 * by a verification file written on the spot. Exceptions end the walk and become a text with the
 * current sequence number.
 */
#include "backup/NetdiskTransfer.h"

#include <QFileInfo>

#include "backup/NetdiskTokenRequest.h"
#include "backup/NetdiskUpload.h"
#include "backup/VerificationFile.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "datamodule/TClt_DM1.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"
#include "settings/SettingsValues.h"

namespace backup {
namespace {

// The data module runs later backups with the pair a backup's request got.
void KeepInDataModule(const NetdiskTokens& t) {
  // Works on a copy of the module's backup settings and hands the whole set back, so the fields
  // other than these four keep their values.
  if (data::Clt_DM1 == nullptr) return;
  data::BackupSettings s = data::Clt_DM1->Backup();
  s.NetdiskAccessToken = t.access;
  s.NetdiskRefreshToken = t.refresh;
  s.NetdiskExpiresIn = t.expiresIn;
  s.NetdiskTokenTime = t.issued;
  data::Clt_DM1->SetBackup(s);
}

}  // namespace

QString NetdiskTransfer::RemotePath(const QString& folder, const QString& localPath) {
  // Takes the rightmost of the three separators, so "D:\bak\a.zip" with folder "x" ends in
  // "x/a.zip". Without a separator cut stays -1 and mid(0) keeps the whole name.
  qsizetype cut = -1;
  for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
    cut = qMax(cut, localPath.lastIndexOf(c));
  return kNetdiskAppFolder + (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) +
         localPath.mid(cut + 1);
}

QString NetdiskTransfer::VerificationFilePath() {
  return core::AppBaseDir.Get() + QStringLiteral("/Zoravin数据备份_百度网盘验证文件.txt");
}

QString NetdiskTransfer::Send(const TransferRequest& request) {
  const data::BackupSettings& s = request.settings;
  if (s.NetdiskAuthCode.isEmpty()) return QStringLiteral("授权码为空，请重新输入！");
  // Declared outside the try so that the catch can mask their secrets. If the factory throws,
  // service is still empty, but the tokens and the code are masked.
  NetdiskService service;
  NetdiskTokens tokens{s.NetdiskAccessToken, s.NetdiskRefreshToken, s.NetdiskExpiresIn, s.NetdiskTokenTime};
  int seq = 1;
  QString result;
  try {
    service = m_service ? m_service() : NetdiskService::FromInstallation();
    if (request.kind != 0) service.onTokens = KeepInDataModule;

    // A token in hand: exchanged, renewed when 28 days old, or the stored one.
    if (tokens.access.isEmpty()) {
      result = RequestNetdiskToken(service, s.NetdiskAuthCode, tokens, NetdiskTokenKind::ExchangeCode);
    } else if (tokens.issued.isEmpty()) {
      // With no issue time the age of the pair is unknown, so it is renewed at once.
      result = RequestNetdiskToken(service, s.NetdiskAuthCode, tokens, NetdiskTokenKind::Refresh);
    } else {
      QDateTime issued;
      // An unreadable issue time is logged but does not stop the transfer, which goes on with the
      // stored token. A pair issued on 1 March is renewed from 29 March on, whatever the hour.
      if (!plat::rtl::TryStrToDateTime(tokens.issued, issued)) {
        core::WriteErrorLog(kNetdiskTokenAgeErrorCode,
                            QStringLiteral("'%1' is not a valid date and time").arg(tokens.issued), -1, -1);
      } else if (plat::Clock::Today() >= issued.date().addDays(kNetdiskTokenRenewDays)) {
        result = RequestNetdiskToken(service, s.NetdiskAuthCode, tokens, NetdiskTokenKind::Refresh);
      }
    }
    if (!result.isEmpty()) return result;

    QStringList files = request.files;
    if (request.kind == 0) {
      WriteVerificationFile(VerificationFilePath(), QStringLiteral("百度网盘"),
                            data::config::FormatConfigDateTime(plat::Clock::Now()));
      // The empty first entry puts the path at index 1, where the walk below looks for it.
      files = {QString(), VerificationFilePath()};
    }
    // Entries come in groups of three with the local path second, so six entries are read at
    // indexes 1 and 4. A list of four throws at its second group, because index 4 is past the end.
    for (int g = 0; g < files.size(); g += 3) {
      if (request.cancel.load()) throw plat::AbortMarker();
      seq = g + 1;
      if (seq >= files.size()) {
        throw plat::AppException(QStringLiteral("List index out of bounds (%1)").arg(seq));
      }
      const QString local = files.at(seq);
      const NetdiskFileJob job{local, RemotePath(s.NetdiskFolder, local), seq, request.kind != 0};
      if (QFileInfo(local).isFile()) {
        // A failed upload comes back as text and not as an exception, so the next file is still
        // tried.
        result += NetdiskUploadFile(service, tokens.access, job, request.cancel);
      } else if (request.kind != 0) {
        result += QStringLiteral("备份文件【%1】不存在！").arg(local);
      } else {
        result += QStringLiteral("序号") + QString::number(seq) +
                  QStringLiteral("：上传图文失败！原始图文不存在！");
      }
    }
  } catch (const std::exception& e) {
    // A stop replaces the texts collected so far with a single one. Other exceptions also replace
    // them, after a masked log line.
    if (core::IsAbortMarker(e)) {
      if (request.cancel.load())
        result = QStringLiteral("序号") + QString::number(seq) + QStringLiteral("：终止传输！");
    } else {
      const QString text = WithoutNetdiskSecrets(core::ExceptionText(e), service, tokens, s.NetdiskAuthCode);
      core::WriteErrorLog(kNetdiskWalkErrorCode, text, -1, -1);
      const QString shown = WithoutNetdiskSecrets(core::ShownText(e), service, tokens, s.NetdiskAuthCode);
      result = QStringLiteral("序号") + QString::number(seq) +
               (request.kind != 0 ? QStringLiteral("：上传备份文件失败！详细信息：")
                                  : QStringLiteral("：上传图文失败！详细信息：")) +
               shown;
    }
  }
  return result;
}

}  // namespace backup
