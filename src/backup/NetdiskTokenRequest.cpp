/*
 * Asks the OAuth server for a token pair and reports the outcome as an empty text or a failure
 * text. RequestNetdiskToken sends the URL built for the chosen kind and splits the JSON reply into
 * members. A usable reply becomes the caller's pair, is written to the configuration and then goes
 * to the onTokens callback, in that order. Exceptions from sending the request or using the
 * members are caught, masked, logged and returned as text.
 */
#include "backup/NetdiskTokenRequest.h"

#include "core/ErrorLog.h"
#include "data/ConfigFile.h"
#include "data/InstallSettings.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/net/JsonMembers.h"

namespace backup {
namespace {

using plat::net::QueryValue;

const QString kFailed = QStringLiteral("获取Token失败！");
const QString kDetails = QStringLiteral("获取Token失败！详细信息：");

QString TokenUrl(const NetdiskService& s, const QString& code, const NetdiskTokens& tokens,
                 NetdiskTokenKind kind) {
  // The exchange uses the pasted code and the renewal uses the held refresh token. A renewal's
  // caller still passes the code, which is then used for masking.
  if (kind == NetdiskTokenKind::ExchangeCode) {
    return s.authUrl + QStringLiteral("/oauth/2.0/token?grant_type=authorization_code&code=") +
           QueryValue(code) + QStringLiteral("&client_id=") + QueryValue(s.apiKey) +
           QStringLiteral("&client_secret=") + QueryValue(s.secretKey) + QStringLiteral("&redirect_uri=oob");
  }
  return s.authUrl + QStringLiteral("/oauth/2.0/token?grant_type=refresh_token&refresh_token=") +
         QueryValue(tokens.refresh) + QStringLiteral("&client_id=") + QueryValue(s.apiKey) +
         QStringLiteral("&client_secret=") + QueryValue(s.secretKey);
}

// QMap::value would yield a default for an absent key; this throws instead, so a reply without
// refresh_token ends in the caller's catch and not as an empty token. The reference points into
// the map and must not outlive it.
const plat::net::JsonRawValue& Member(const QMap<QString, plat::net::JsonRawValue>& members,
                                      const QString& name) {
  const auto it = members.constFind(name);
  if (it == members.constEnd())
    throw plat::AppException(QStringLiteral("JSON member \"%1\" not found").arg(name));
  return *it;
}

// Lifetime and issue time are written in the same call as the tokens, because NetdiskTransfer
// judges the pair's age by its issue time.
void StoreTokens(const NetdiskTokens& t) {
  using namespace data::config;
  ConfigFile file;
  file.WriteAll({{kNetdisk, kNetdiskAccessToken, t.access},
                 {kNetdisk, kNetdiskRefreshToken, t.refresh},
                 {kNetdisk, kNetdiskExpiresIn, QString::number(t.expiresIn)},
                 {kNetdisk, kNetdiskTokenTime, t.issued}});
}

}  // namespace

QString RequestNetdiskToken(const NetdiskService& service, const QString& code, NetdiskTokens& tokens,
                            NetdiskTokenKind kind) {
  // Without the application's registration the service can only refuse: nothing is sent.
  if (service.apiKey.trimmed().isEmpty() || service.secretKey.trimmed().isEmpty()) {
    return kFailed + data::MissingNetdiskRegistrationText();
  }
  // Captures tokens by reference, so texts cleaned after the pair is replaced have the new tokens
  // masked, not the old ones.
  const auto clean = [&](const QString& text) { return WithoutNetdiskSecrets(text, service, tokens, code); };
  QByteArray body;
  QString unreached;  // why the service could not be asked
  try {
    plat::net::HttpClient client(service.controlProfile);
    body = client.Get(TokenUrl(service, code, tokens, kind)).body;
  } catch (const std::exception& e) {
    core::WriteErrorLog(kNetdiskGetErrorCode, clean(core::ExceptionText(e)), -1, -1);
    unreached = clean(core::ShownText(e));
    body.clear();
  }
  const QString reply = QString::fromUtf8(body);
  const auto members = plat::net::ReadJsonMembers(body);
  if (!members) {
    // A failed request leaves an empty body, which also lands here. Its transport reason is tested
    // first, or the operator would read that the server returned nothing.
    if (!unreached.isEmpty()) return kDetails + unreached;
    return kDetails + (reply.trimmed().isEmpty() ? kNoReplyText : clean(reply));
  }
  try {
    const auto access = members->constFind(QStringLiteral("access_token"));
    if (access != members->constEnd()) {
      if (access->text.isEmpty()) return kFailed + QStringLiteral("Token为空！");
      // Filled apart from the caller's pair, so a missing member or a bad number throws while the
      // caller still holds the old values.
      NetdiskTokens fresh;
      fresh.access = access->text;
      fresh.refresh = Member(*members, QStringLiteral("refresh_token")).text;
      bool whole = false;
      // The whole text has to be an integer: "2592000" is accepted, while "30d" leaves the flag
      // false and ends as an S_10003 line.
      fresh.expiresIn = Member(*members, QStringLiteral("expires_in")).text.toInt(&whole);
      if (!whole) {
        throw plat::ConvertError(QStringLiteral("'%1' is not a valid integer value")
                                     .arg(members->value(QStringLiteral("expires_in")).text));
      }
      fresh.issued = data::config::FormatConfigDateTime(plat::Clock::Now());
      tokens = fresh;
      StoreTokens(tokens);
      if (service.onTokens) service.onTokens(tokens);
      return QString();
    }
    // Shown as error[description], so "x" and "y" give "x[y]". An error without a description
    // makes Member throw and is logged by the catch below.
    if (members->contains(QStringLiteral("error"))) {
      return kDetails + clean(Member(*members, QStringLiteral("error")).text) + QLatin1Char('[') +
             clean(Member(*members, QStringLiteral("error_description")).text) + QLatin1Char(']');
    }
    return kDetails + clean(reply);
  } catch (const std::exception& e) {
    const QString text = clean(core::ExceptionText(e));
    core::WriteErrorLog(kNetdiskTokenErrorCode, text, -1, -1);
    return kDetails + text;
  }
}

}  // namespace backup
