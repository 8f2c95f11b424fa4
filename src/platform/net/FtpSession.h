#pragma once
// One FTP control connection over libcurl for a worker thread: passive,
// binary, names sent in UTF-8 or GB18030. Every failure raises
// plat::NetError with libcurl's description and the server's last reply.
#include <QString>
#include <QStringList>
#include <functional>

typedef void CURL;
typedef void CURLM;

namespace plat::net {

struct FtpSettings {
  QString host;
  int port = 21;
  QString user;
  QString password;
  int readMs = 60000;  // no reply or data for this long ends the exchange
};

inline constexpr qint64 kFtpReadSize = 1048576;  // one read of an upload from the file

class FtpSession {
 public:
  explicit FtpSession(FtpSettings settings);
  ~FtpSession();  // takes leave of the server (QUIT)
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Connects and logs in, then reads the feature list.
  void Connect();
  const QStringList& Features() const { return m_features; }
  // Sends one command and returns the reply code; a refusal is not an error.
  int Quote(const QString& command);
  void SetUtf8Names(bool utf8) { m_utf8 = utf8; }

  // Folder paths are relative to the login directory, components joined with "/".
  QStringList NameList(const QString& folder);
  // 257, or a 550 that says the folder exists, is success. A path holding a
  // control character (CR, LF, ...) is refused before anything is sent.
  void MakeDir(const QString& path);
  // Stores a local file under `name` (an existing remote file is replaced) as
  // one STOR: the data is read from the file in pieces of up to 1 MiB while
  // it goes out, so a file of any size is never held whole. After each piece
  // `onRead` (optional) hears the bytes read so far; returning false stops
  // the upload with "Upload cancelled.". A transfer that breaks off leaves
  // the remote file holding what arrived.
  void Store(const QString& folder, const QString& name, const QString& localFile,
             const std::function<bool(qint64)>& onRead = {});

 private:
  QByteArray Url(const QString& folder, const QString& name = QString()) const;
  QByteArray NameBytes(const QString& text) const;  // raw bytes in the chosen encoding
  QByteArray Encode(const QString& text) const;     // percent-encoded for a URL
  void Perform(const char* what);

  FtpSettings m_settings;
  CURL* m_curl = nullptr;
  // Drives each request and keeps the control connection between requests.
  CURLM* m_multi = nullptr;
  QStringList m_features;
  bool m_utf8 = true;
  QByteArray m_entry = "/";  // the login directory
  QByteArray m_replies;      // server replies of the last request
  QByteArray m_body;         // the data of the last listing
};

}  // namespace plat::net
