#pragma once
// The netdisk's OAuth token requests: the exchange of the authorisation code
// the operator pasted for a token pair, and the renewal of the pair with its
// refresh token.
#include <QString>

#include "backup/NetdiskService.h"

namespace backup {

enum class NetdiskTokenKind { ExchangeCode, Refresh };

// Empty on success: `tokens` then holds the new pair, issued now, and
// config.ini (section Baidu_NetDisk_Cfg) holds it too, the tokens protected.
// Otherwise a text beginning "获取Token失败！" and `tokens` as it was. A
// transport failure writes an "S_10002" line, a reply that cannot be read or a
// refused write of config.ini an "S_10003" line; no line carries a URL or a
// secret. Without the application's API key or secret key nothing is requested: the text then
// names the missing registration.
QString RequestNetdiskToken(const NetdiskService& service, const QString& code, NetdiskTokens& tokens,
                            NetdiskTokenKind kind);

}  // namespace backup
