#pragma once
// A real HTTPS server on 127.0.0.1, started on a free port with a certificate
// made for the test and stopped with the object: every GET gets the file at
// that path under its folder (404 when there is none); a path under "/drop/"
// announces 200,000 bytes, sends 30,000 and closes the connection.
//
// It also plays the netdisk service, from its published request and reply
// forms: the OAuth token endpoint (/oauth/2.0/token: a code other than
// "bad-code" and a known refresh token get a new pair "AT-n"/"RT-n"), the
// file interface (/rest/2.0/xpan/file: precreate and create, which joins the
// uploaded blocks into a stored file) and the block upload
// (/rest/2.0/pcs/superfile2, answering the block's MD5). Access tokens are
// those starting "AT-" and not named expired. Every netdisk request is
// recorded; SetNetdiskMode makes a step answer otherwise:
//   token = refuse | html | hang        precreate = html | error | empty | hang
//   create = error | html               expired = <access token>
//   block_fail_at = <n> (no md5)        block_cut_at = <n> (connection dropped)
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace nettest {

class LocalFileServer {
 public:
  LocalFileServer();
  ~LocalFileServer();
  const QString& BaseUrl() const { return m_baseUrl; }  // empty when it did not start
  const QString& CaBundle() const { return m_caBundle; }
  // Puts `body` at `path` (starting with "/").
  void Serve(const QString& path, const QByteArray& body);

  // Netdisk side. A mode set to an empty value is cleared.
  void SetNetdiskMode(const QString& key, const QString& value);
  // Each recorded request: "step" (token, precreate, superfile2, create),
  // "query" and "form" (objects of name -> list of values), "files" (name ->
  // {filename, size}).
  QList<QJsonObject> NetdiskRequests() const;
  // The bytes of a created file (null when there is none).
  QByteArray NetdiskFile(const QString& remotePath) const;

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  QString m_baseUrl;
  QString m_caBundle;
};

}  // namespace nettest
