/*
 * Sends HTTP requests through one libcurl handle per client, which keeps connections between
 * requests. The constructor applies the profile's settings once; each request then sets its URL,
 * its target for the body and its error buffer, performs, and returns status and body. Get with a
 * block handler and PostMultipart also change lasting options, and small guard objects put those
 * back on every way out. A failed transfer is thrown as a NetError, while an HTTP error status
 * comes back as an ordinary response that the caller has to check.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <QFile>
#include <QUrl>
#include <memory>
#include <vector>

#include "platform/base/AppException.h"
#include "platform/net/NetFailure.h"

namespace plat::net {
namespace {

// The NetError of a failed request: libcurl's text for the log, the cause
// naming the request's server for the operator.
NetError Failure(CURLcode code, const char* error, const QString& url) {
  const QUrl parsed(url, QUrl::TolerantMode);
  // A URL without a port gets the default of its scheme, 80 for http and 443 for any other.
  const int port = parsed.port(parsed.scheme() == QStringLiteral("http") ? 80 : 443);
  return NetFailure(code, QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)),
                    ServerName(parsed.host(), port), NetStep::Sending);
}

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
  // Returning fewer bytes than were delivered makes libcurl end the transfer, so a handler that
  // says false leads to the exception in Get. The total is -1 while the length is unknown. The
  // handler hears the sum received so far, not the size of this block.
  return (*sink->onBlock)(qint64(total), sink->body->size()) ? size * count : 0;
}

// A file range read by libcurl while it sends the part.
struct FileRange {
  QFile file;
  qint64 offset = 0;
  qint64 length = 0;
  qint64 done = 0;
  bool failed = false;
};

// Never reads past the range, even if the file continues: with 100 bytes left and a buffer of 64
// it returns 64, 36 and then 0.
size_t ReadRange(char* buffer, size_t size, size_t count, void* arg) {
  auto* r = static_cast<FileRange*>(arg);
  const qint64 want = qMin<qint64>(qint64(size * count), r->length - r->done);
  if (want <= 0) return 0;
  const qint64 got = r->file.read(buffer, want);
  // The length was announced to the server beforehand, so a file that ends early counts as a
  // failure, not as the end of the part.
  if (got <= 0) {
    r->failed = true;
    return CURL_READFUNC_ABORT;
  }
  r->done += got;
  return size_t(got);
}

// libcurl calls this when it has to send the part again, for instance after a redirect. The offset
// is relative to the range: with a range starting at 900, offset 10 seeks to 910 in the file.
int SeekRange(void* arg, curl_off_t offset, int origin) {
  auto* r = static_cast<FileRange*>(arg);
  if (origin != SEEK_SET || offset < 0 || offset > r->length) return CURL_SEEKFUNC_CANTSEEK;
  if (!r->file.seek(r->offset + offset)) return CURL_SEEKFUNC_FAIL;
  r->done = offset;
  return CURL_SEEKFUNC_OK;
}

bool IsContentType(const QByteArray& header) {
  return header.trimmed().toLower().startsWith("content-type:");
}

}  // namespace

// Escapes the characters that would split a query: "a&b=c" becomes "a%26b%3Dc".
QString QueryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Process-wide setup of libcurl, to be run once before other threads use the library.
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
  // Ten minutes without data, not a limit for the whole download: the constructor turns this into
  // a low-speed time.
  p.responseMs = 600000;
  p.headers = {"Accept: text/javascript, text/html, application/xml, text/xml", "Accept-Charset: UTF-8;",
               "Accept-Encoding: UTF-8;", "Accept-Language: zh-CN",
               "Content-Type: text/javascript, text/html, application/xml, text/xml"};
  return p;
}

HttpClient::HttpClient(HttpProfile profile) : m_profile(std::move(profile)), m_curl(curl_easy_init()) {
  if (!m_curl) throw NetError(QStringLiteral("Cannot create an HTTP client"));
  // libcurl does not copy this list, so it stays in m_headers until the destructor has cleaned up
  // the handle.
  for (const QByteArray& h : m_profile.headers) m_headers = curl_slist_append(m_headers, h.constData());
  curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);  // signal-based DNS time-outs crash threaded programs
  if (m_profile.connectMs > 0) curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_profile.connectMs));
  if (m_profile.responseMs > 0) {
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up to whole seconds: 10000 ms gives 10 and 1 ms gives 1. A value of zero or less
    // sets no limit at all.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, long((m_profile.responseMs + 999) / 1000));
  }
  // Headers go out literally; CURLOPT_ACCEPT_ENCODING would replace the odd values.
  curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
  if (!m_profile.userAgent.isEmpty())
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, m_profile.userAgent.constData());
  curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, m_profile.follow ? 1L : 0L);
  curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, 15L);
  if (m_profile.cookies) curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
  // A status such as 404 does not fail the transfer, so the server's error body still reaches the
  // caller.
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
  // The handle keeps this address after the call, when the response it belongs to may be gone.
  // Each request must therefore set its own target before performing.
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(m_curl);
  // The buffer is a local array, so the handle must let go of it before the function ends.
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    throw Failure(code, error, url);
  }
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

HttpResponse HttpClient::Get(const QString& url, const BlockHandler& onBlock) {
  // An empty handler cannot be called from AppendBlock, so the plain request takes over.
  if (!onBlock) return Get(url);
  HttpResponse response;
  BlockSink sink{m_curl, &response.body, &onBlock};
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, AppendBlock);
  curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, 16L * 1024L);
  // The other requests rely on AppendBody and never set it themselves. The destructor restores it
  // even when the failure below is thrown.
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
    throw Failure(code, error, url);
  }
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

HttpResponse HttpClient::PostMultipart(const QString& url, const QList<MimePart>& parts) {
  // Declared before `release`, so the ranges are destroyed after the mime structure that points to
  // them.
  std::vector<std::unique_ptr<FileRange>> ranges;
  curl_mime* mime = curl_mime_init(m_curl);
  curl_slist* headers = nullptr;
  struct Release {
    CURL* curl;
    // References, because `headers` is still null when the guard is built and is filled only
    // later.
    curl_mime*& mime;
    curl_slist*& headers;
    curl_slist* profile;
    ~Release() {
      curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
      // The profile's list goes back into the handle before the temporary one is freed, so the
      // handle never refers to a freed list.
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, profile);
      curl_mime_free(mime);
      curl_slist_free_all(headers);
    }
  } release{m_curl, mime, headers, m_headers};
  for (const MimePart& p : parts) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, p.name.constData());
    if (p.filePath.isEmpty()) {
      curl_mime_data(part, p.text.constData(), size_t(p.text.size()));
      continue;
    }
    auto range = std::make_unique<FileRange>();
    range->file.setFileName(p.filePath);
    if (!range->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
      throw FileError(
          QStringLiteral("Cannot open file \"%1\". %2").arg(p.filePath, range->file.errorString()));
    }
    // An offset beyond the end is pulled back to it, and the length is cut to what is left: for a
    // file of 1000 bytes, offset 900 and length 300 send 100 bytes. A negative length means up to
    // the end.
    range->offset = qBound<qint64>(0, p.offset, range->file.size());
    const qint64 rest = range->file.size() - range->offset;
    range->length = p.length < 0 ? rest : qMin(p.length, rest);
    range->file.seek(range->offset);
    // libcurl keeps the raw pointer. Moving the unique_ptr into the vector, or the vector growing,
    // does not move the FileRange itself.
    curl_mime_data_cb(part, curl_off_t(range->length), ReadRange, SeekRange, nullptr, range.get());
    curl_mime_filename(part, p.fileName.constData());
    curl_mime_type(part, "application/octet-stream");
    ranges.push_back(std::move(range));
  }
  for (const QByteArray& h : m_profile.headers) {
    // The profile's own content type is left out because libcurl has to send the multipart one,
    // with the boundary it generated.
    if (!IsContentType(h)) headers = curl_slist_append(headers, h.constData());
  }
  curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, mime);

  HttpResponse response;
  char error[CURL_ERROR_SIZE] = {};
  const QByteArray encoded = QUrl(url, QUrl::TolerantMode).toEncoded();
  curl_easy_setopt(m_curl, CURLOPT_URL, encoded.constData());
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(m_curl);
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
  // Looked at before the transfer code: a failed read also aborts the transfer, and the file error
  // names the real cause.
  for (const auto& r : ranges) {
    if (r->failed)
      throw FileError(
          QStringLiteral("Cannot read file \"%1\". %2").arg(r->file.fileName(), r->file.errorString()));
  }
  if (code != CURLE_OK) {
    throw Failure(code, error, url);
  }
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace plat::net
