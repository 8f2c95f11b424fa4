#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <QUrl>

#include "platform/base/AppException.h"

namespace plat::net {
namespace {

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
  return size * count;
}

struct BlockSink {
  CURL* curl;
  QByteArray* body;
  const BlockHandler* onBlock;
};

size_t AppendBlock(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<BlockSink*>(target);
  sink->body->append(data, qsizetype(size * count));
  curl_off_t total = -1;
  curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  return (*sink->onBlock)(qint64(total), sink->body->size()) ? size * count : 0;
}

}  // namespace

void HttpGlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }

HttpProfile VersionCheckProfile(const QByteArray& userAgent) {
  HttpProfile p;
  p.connectMs = 3000;
  p.responseMs = 10000;
  p.headers = {"Accept: application/json;", "Accept-Charset: UTF-8", "Accept-Encoding: UTF-8",
               "Accept-Language: zh-CN", "Content-Type: application/json;UTF-8;"};
  p.userAgent = userAgent;
  return p;
}

HttpProfile DownloadProfile() {
  HttpProfile p;
  p.connectMs = 5000;
  p.responseMs = 600000;
  p.headers = {"Accept: text/javascript, text/html, application/xml, text/xml", "Accept-Charset: UTF-8;",
               "Accept-Encoding: UTF-8;", "Accept-Language: zh-CN",
               "Content-Type: text/javascript, text/html, application/xml, text/xml"};
  return p;
}

HttpClient::HttpClient(HttpProfile profile) : m_profile(std::move(profile)), m_curl(curl_easy_init()) {
  if (!m_curl) throw NetError(QStringLiteral("Cannot create an HTTP client"));
  for (const QByteArray& h : m_profile.headers) m_headers = curl_slist_append(m_headers, h.constData());
  curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);  // signal-based DNS time-outs crash threaded programs
  if (m_profile.connectMs > 0) curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_profile.connectMs));
  if (m_profile.responseMs > 0) {
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, long((m_profile.responseMs + 999) / 1000));
  }
  // Headers go out literally; CURLOPT_ACCEPT_ENCODING would replace the odd values.
  curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
  if (!m_profile.userAgent.isEmpty())
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, m_profile.userAgent.constData());
  curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, m_profile.follow ? 1L : 0L);
  curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, 15L);
  if (m_profile.cookies) curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(m_curl, CURLOPT_FAILONERROR, 0L);
  if (!m_profile.caBundle.isEmpty()) {
    curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_profile.caBundle.toLocal8Bit().constData());
  }
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, AppendBody);
}

HttpClient::~HttpClient() {
  curl_easy_cleanup(m_curl);
  curl_slist_free_all(m_headers);
}

HttpResponse HttpClient::Get(const QString& url) {
  HttpResponse response;
  char error[CURL_ERROR_SIZE] = {};
  const QByteArray encoded = QUrl(url, QUrl::TolerantMode).toEncoded();
  curl_easy_setopt(m_curl, CURLOPT_URL, encoded.constData());
  curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(m_curl);
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    throw NetError(QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)));
  }
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

HttpResponse HttpClient::Get(const QString& url, const BlockHandler& onBlock) {
  if (!onBlock) return Get(url);
  HttpResponse response;
  BlockSink sink{m_curl, &response.body, &onBlock};
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, AppendBlock);
  curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, 16L * 1024L);
  struct Restore {
    CURL* curl;
    ~Restore() { curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody); }
  } restore{m_curl};
  char error[CURL_ERROR_SIZE] = {};
  const QByteArray encoded = QUrl(url, QUrl::TolerantMode).toEncoded();
  curl_easy_setopt(m_curl, CURLOPT_URL, encoded.constData());
  curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(m_curl);
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    throw NetError(QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)));
  }
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace plat::net
