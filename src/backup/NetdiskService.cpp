/*
 * Builds the server addresses, keys and request profiles that the token requests and uploads
 * share, and masks secrets in texts. FromInstallation starts from the installation settings, then
 * takes keys and profiles from the data module when there is one. It leaves onTokens unset for the
 * caller to fill.
 */
#include "backup/NetdiskService.h"

#include "data/InstallSettings.h"
#include "datamodule/TClt_DM1.h"

namespace backup {
namespace {

// The request paths appended later begin with a slash, so "host//" is cut to "host" to keep the
// joined URL free of doubled slashes.
QString Base(QString url) {
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

plat::net::HttpProfile Profile(const QByteArray& contentType, int connectMs, int responseMs) {
  plat::net::HttpProfile p;
  p.connectMs = connectMs;
  p.responseMs = responseMs;
  p.headers = {QByteArrayLiteral("Accept: application/json;"), QByteArrayLiteral("Accept-Charset: UTF-8"),
               QByteArrayLiteral("Accept-Encoding: UTF-8"), QByteArrayLiteral("Accept-Language: zh-CN"),
               QByteArrayLiteral("Content-Type: ") + contentType};
  p.userAgent = QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64) ZoravinCashier");
  return p;
}

}  // namespace

NetdiskService NetdiskService::FromInstallation() {
  const data::InstallSettings install = data::LoadInstallSettings();
  NetdiskService s;
  s.authUrl = Base(install.NetdiskAuthUrl);
  s.fileUrl = Base(install.NetdiskFileUrl);
  s.uploadUrl = Base(install.NetdiskUploadUrl);
  s.apiKey = install.NetdiskApiKey;
  s.secretKey = install.NetdiskSecretKey;
  // The module's keys replace those just read, even when they are empty. Without a module the
  // block profile waits up to 3,000,000 ms, or 50 minutes, against 30 seconds for control
  // responses.
  if (data::Clt_DM1 != nullptr) {
    s.apiKey = data::Clt_DM1->NetdiskApiKey;
    s.secretKey = data::Clt_DM1->NetdiskSecretKey;
    s.controlProfile = data::Clt_DM1->NHP_BaiduNetdisk_T;
    s.blockProfile = data::Clt_DM1->NHP_BaiduNetdisk;
  } else {
    s.controlProfile = Profile(QByteArrayLiteral("application/json;UTF-8;"), 5000, 30000);
    s.blockProfile = Profile(QByteArrayLiteral("multipart/form-data;"), 3000000, 3000000);
  }
  // Set after the branch, because either way the profiles are assigned whole and would overwrite
  // an earlier value.
  s.controlProfile.caBundle = install.NetdiskCaBundle;
  s.blockProfile.caBundle = install.NetdiskCaBundle;
  return s;
}

QString WithoutNetdiskSecrets(QString text, const NetdiskService& service, const NetdiskTokens& tokens,
                              const QString& code) {
  for (const QString& secret : {service.secretKey, tokens.access, tokens.refresh, code}) {
    // The length test also keeps out empty values, which replace would match between the
    // characters of the text.
    if (secret.size() >= 4) text.replace(secret, QStringLiteral("******"));
  }
  return text;
}

}  // namespace backup
