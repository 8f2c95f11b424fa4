/*
 * Turns libcurl result codes into the texts an operator sees and wraps them in exceptions.
 * NetFailureCause picks the text, NetFailure pairs it with the caller's log message, and
 * ThrowNetFailure throws the result, choosing a separate type for a time-out.
 */
#include "platform/net/NetFailure.h"

#include <curl/curl.h>

namespace plat::net {

QString ServerName(const QString& host, int port) {
  // Keeps the low 16 bits, so 65561 is shown as 25.
  return QStringLiteral("【%1:%2】").arg(host).arg(port & 0xFFFF);
}

QString NetFailureCause(int curlCode, const QString& server) {
  switch (CURLcode(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return QStringLiteral("找不到服务器%1，请检查服务器地址！").arg(server);
    // The server is left out because the name that failed to resolve is the proxy's.
    case CURLE_COULDNT_RESOLVE_PROXY:
      return QStringLiteral("找不到代理服务器，请检查网络设置！");
    case CURLE_COULDNT_CONNECT:
      return QStringLiteral("无法连接服务器%1，请检查服务器地址和端口！").arg(server);
    case CURLE_OPERATION_TIMEDOUT:
      return QStringLiteral("服务器%1没有应答，请稍后再试！").arg(server);
    case CURLE_USE_SSL_FAILED:
      return QStringLiteral("服务器%1不支持加密连接（STARTTLS）！").arg(server);
    case CURLE_SSL_CONNECT_ERROR:
      return QStringLiteral("与服务器%1建立加密连接失败！").arg(server);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return QStringLiteral("服务器%1的证书验证失败，无法建立安全连接！").arg(server);
    // SendMail throws its own login text before reaching this mapping, so rewording this case does
    // not change what a refused mail login shows.
    case CURLE_LOGIN_DENIED:
      return QStringLiteral("登录被服务器%1拒绝，请检查用户名和密码！").arg(server);
    case CURLE_REMOTE_ACCESS_DENIED:
      return QStringLiteral("服务器%1拒绝访问，请检查用户权限和存放目录！").arg(server);
    case CURLE_REMOTE_DISK_FULL:
      return QStringLiteral("服务器%1的磁盘空间不足！").arg(server);
    case CURLE_UPLOAD_FAILED:
      return QStringLiteral("服务器%1拒绝接收文件！").arg(server);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return QStringLiteral("与服务器%1的连接中断！").arg(server);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
      return QStringLiteral("服务器%1的应答无效！").arg(server);
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_FILE_NOT_FOUND:
      return QStringLiteral("服务器%1上找不到文件或目录！").arg(server);
    case CURLE_QUOTE_ERROR:
      return QStringLiteral("服务器%1拒绝执行命令！").arg(server);
    case CURLE_SEND_FAIL_REWIND:
    case CURLE_READ_ERROR:
    // SendMail's callbacks also abort on silence or a missing login; it tests those flags first,
    // so such aborts are not reported as a file that cannot be read.
    case CURLE_ABORTED_BY_CALLBACK:
      return QStringLiteral("读取要发送的文件失败！");
    case CURLE_OUT_OF_MEMORY:
      return QStringLiteral("内存不足！");
    default:
      // The number is the only clue the operator gets for a code without a case above.
      return QStringLiteral("网络通讯失败（错误码%1）！").arg(curlCode);
  }
}

NetError NetFailure(int curlCode, const QString& message, const QString& server, NetStep step) {
  return NetError(message, NetFailureCause(curlCode, server), step);
}

void ThrowNetFailure(int curlCode, const QString& message, const QString& server, NetStep step) {
  // NetFailure returns a plain NetError by value, so the derived type must be built here. A
  // handler for NetError catches both; one for NetSilence has to stand before it.
  if (curlCode == CURLE_OPERATION_TIMEDOUT)
    throw NetSilence(message, NetFailureCause(curlCode, server), step);
  throw NetFailure(curlCode, message, server, step);
}

}  // namespace plat::net
