#pragma once
// Why a conversation with a server failed, in the operator's words. One
// mapping for the mail, FTP and HTTP clients: the library's own text goes to
// the error log (NetError::Message), this text after "详细信息：" (Shown).
#include <QString>

#include "platform/base/AppException.h"

namespace plat::net {

// The cause for a libcurl result code, naming the server as 【host:port】
// where that helps ("无法连接服务器【smtp.example.cn:587】，请检查服务器地址和端口！").
// Every text ends with "！".
QString NetFailureCause(int curlCode, const QString& server);

// A server that went silent: a wait for it ran out (its text says how long
// where the client knows). Trying again at once would only wait as long again.
class NetSilence : public NetError {
 public:
  using NetError::NetError;
};

// Throws NetFailure's error, as a NetSilence for a wait that ran out.
[[noreturn]] void ThrowNetFailure(int curlCode, const QString& message, const QString& server,
                                  NetStep step = NetStep::Connect);

// A NetError carrying both texts: `message` for the log, the cause above
// for the operator.
NetError NetFailure(int curlCode, const QString& message, const QString& server,
                    NetStep step = NetStep::Connect);

// "【host:port】".
QString ServerName(const QString& host, int port);

}  // namespace plat::net
