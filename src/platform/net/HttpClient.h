#pragma once
// Blocking HTTP(S) requests over libcurl for worker threads. One client holds one
// connection handle with its profile (time-outs, literal headers, cookies) and
// is used by one thread at a time.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

typedef void CURL;
struct curl_slist;

namespace plat::net {

struct HttpProfile {
  int connectMs = 0;          // 0 = libcurl's default
  int responseMs = 0;         // no data for this long ends the transfer; 0 = wait for ever
  QList<QByteArray> headers;  // "Name: value", sent exactly as written
  QByteArray userAgent;
  bool follow = true;   // redirects
  bool cookies = true;  // kept in memory for the client's life
  QString caBundle;     // empty = the system's certificate store
};

struct HttpResponse {
  long status = 0;
  QByteArray body;  // delivered whatever the status
};

// One part of a multipart/form-data body: a text part, or a file part whose
// content is `length` bytes of `filePath` from `offset` on (-1: to the end),
// read while the request is sent, never held in memory whole.
struct MimePart {
  QByteArray name;
  QByteArray text;
  QString filePath;     // empty: a text part
  QByteArray fileName;  // the name the part announces (file parts)
  qint64 offset = 0;
  qint64 length = -1;
  static MimePart Text(const QByteArray& name, const QByteArray& value) {
    return {name, value, {}, {}, 0, -1};
  }
  static MimePart File(const QByteArray& name, const QString& path, const QByteArray& fileName,
                       qint64 offset = 0, qint64 length = -1) {
    return {name, {}, path, fileName, offset, length};
  }
};

// A query value percent-encoded (UTF-8), so that "&", "#", "=", blanks and
// non-ASCII text stay one value.
QString QueryValue(const QString& value);

// curl_global_init: once in main(), before any thread starts.
void HttpGlobalInit();

// The request profile of the update-information check: JSON accept headers,
// connect 3 s, response 10 s, redirects, cookies.
HttpProfile VersionCheckProfile(const QByteArray& userAgent);
// The profile of the upgrader download: page accept headers, connect 5 s,
// response 10 min, libcurl's own user agent.
HttpProfile DownloadProfile();

// Called after every received block with the announced length (-1 unknown)
// and the bytes received so far; false stops the transfer.
using BlockHandler = std::function<bool(qint64 total, qint64 received)>;

class HttpClient {
 public:
  explicit HttpClient(HttpProfile profile);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET; a transport failure (refused, time-out, name, TLS) raises plat::NetError
  // with libcurl's description. Blanks and non-ASCII in the URL are percent-encoded.
  HttpResponse Get(const QString& url);
  // The same with a handler per received block; a stop raises plat::NetError.
  HttpResponse Get(const QString& url, const BlockHandler& onBlock);
  // POST of a multipart/form-data body; the form's own type with its boundary
  // takes the place of a Content-Type of the profile. Failures as for Get; a
  // file part that cannot be read raises plat::FileError.
  HttpResponse PostMultipart(const QString& url, const QList<MimePart>& parts);

 private:
  HttpProfile m_profile;
  CURL* m_curl = nullptr;
  curl_slist* m_headers = nullptr;
};

}  // namespace plat::net
