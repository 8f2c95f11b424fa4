#pragma once
// Where and how the netdisk transfer talks to the netdisk service: its three
// servers, the application's registration and the request profiles of the
// control requests (tokens, precreate, create) and of the block uploads.
#include <QDateTime>
#include <QString>
#include <functional>

#include "platform/net/HttpClient.h"

namespace backup {

// The OAuth token pair as the last successful token request left it.
struct NetdiskTokens {
  QString access;
  QString refresh;
  int expiresIn = 0;
  QString issued;  // "yyyy-mm-dd hh:mm:ss", local time
};

struct NetdiskService {
  QString authUrl;    // OAuth server, e.g. "https://openapi.baidu.com"
  QString fileUrl;    // file interface (precreate, create)
  QString uploadUrl;  // block-upload server
  QString apiKey;     // client_id
  QString secretKey;  // client_secret
  plat::net::HttpProfile controlProfile;
  plat::net::HttpProfile blockProfile;
  // Called after every successful token request, once config.ini holds the pair.
  std::function<void(const NetdiskTokens&)> onTokens;

  // The installation's servers and registration (install.ini) with the data
  // module's request profiles; a CA bundle named there is used by both.
  static NetdiskService FromInstallation();
};

// What a failure text says after "详细信息：" when the service answered nothing.
inline const QString kNoReplyText = QStringLiteral("服务器没有返回任何内容！");

// The error-log codes of the netdisk transfer.
inline const QString kNetdiskGetErrorCode = QStringLiteral("S_10002");
inline const QString kNetdiskTokenErrorCode = QStringLiteral("S_10003");
inline const QString kNetdiskTokenAgeErrorCode = QStringLiteral("S_10004");
inline const QString kNetdiskWalkErrorCode = QStringLiteral("S_10005");
inline const QString kNetdiskUploadErrorCode = QStringLiteral("S_10006");

// Removes every secret of `service` and `tokens` (and `code`) from a text
// before it reaches a log line or the operator.
QString WithoutNetdiskSecrets(QString text, const NetdiskService& service, const NetdiskTokens& tokens,
                              const QString& code);

}  // namespace backup
