/*
 * Runs FTP requests one at a time over a single libcurl easy handle, which a multi handle drives
 * so that the connection survives between requests. Each public operation clears m_replies, sets
 * its own options, calls Perform, and puts back the options that would disturb the next request.
 * The callbacks collect server replies in m_replies and listing data in m_body, and the operations
 * then read their results from there. Connect comes first, since it finds the login directory
 * MakeDir builds its paths on. The name encoding in force when a command or URL is built decides
 * its bytes.
 */
#include "platform/net/FtpSession.h"

#include <curl/curl.h>

#include <QFile>
#include <QStringEncoder>
#include <utility>

#include "platform/base/AppException.h"
#include "platform/net/NetFailure.h"

namespace plat::net {
namespace {

size_t KeepReplies(char* data, size_t size, size_t count, void* user) {
  static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
  return size * count;
}

size_t KeepBody(char* data, size_t size, size_t count, void* user) {
  static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
  return size * count;
}

// The local side of one STOR: libcurl asks for the next piece of the file.
struct Upload {
  QFile& file;
  const std::function<bool(qint64)>& onRead;
  qint64 done = 0;
  bool readFailed = false;
  bool stopped = false;
};

// Returning 0 at the end of the file tells libcurl the upload is complete. An abort looks the same
// to libcurl whatever its cause, so the flags record which of the two it was for Store to tell
// apart.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  const qint64 n = up->file.read(buffer, qint64(size * count));
  if (n < 0) {
    up->readFailed = true;
    return CURL_READFUNC_ABORT;
  }
  up->done += n;
  // The callback also hears a read of 0 bytes, so the same total can be reported twice.
  if (up->onRead && !up->onRead(up->done)) {
    up->stopped = true;
    return CURL_READFUNC_ABORT;
  }
  return size_t(n);
}

// The last reply line ("nnn text") of what the server sent.
QByteArray LastReply(const QByteArray& replies) {
  const QList<QByteArray> lines = replies.trimmed().split('\n');
  return lines.isEmpty() ? QByteArray() : lines.last().trimmed();
}

int ReplyCode(const QByteArray& reply) { return reply.left(3).toInt(); }

// The longest a request sleeps between two turns of its transfer. libcurl's
// own blocking perform waits up to a second whenever it has armed neither a
// socket nor a timer, which it does while it sets up a data connection: a
// listing could take a second for a few bytes. Short turns end that wait.
constexpr int kTurnMs = 10;

// Runs the request of `easy` to its end on `multi`; the connection stays in
// the multi handle's cache for the next request.
CURLcode PerformTurns(CURLM* multi, CURL* easy) {
  // A handle that could not be added is not removed either, hence the early return.
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  int running = 1;
  CURLMcode mc = CURLM_OK;
  while (running && mc == CURLM_OK) {
    mc = curl_multi_perform(multi, &running);
    if (running && mc == CURLM_OK) mc = curl_multi_poll(multi, nullptr, 0, kTurnMs, nullptr);
  }
  CURLcode result = mc == CURLM_OK ? CURLE_OK : CURLE_RECV_ERROR;
  int left = 0;
  // The outcome of the transfer is delivered as a message, not by curl_multi_perform, whose code
  // covers only the multi handle itself. It has to be read before the handle is removed.
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
  }
  // Taking the handle out lets the next request add it again.
  curl_multi_remove_handle(multi, easy);
  return result;
}

}  // namespace

FtpSession::FtpSession(FtpSettings settings)
    : m_settings(std::move(settings)), m_curl(curl_easy_init()), m_multi(curl_multi_init()) {
  // The destructor does not run for an object whose constructor throws, so whichever handle was
  // created is freed here.
  if (!m_curl || !m_multi) {
    if (m_curl) curl_easy_cleanup(m_curl);
    if (m_multi) curl_multi_cleanup(m_multi);
    throw NetError(QStringLiteral("Cannot create an FTP client"));
  }
  curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
  const QByteArray user = m_settings.user.toUtf8();
  const QByteArray password = m_settings.password.toUtf8();
  curl_easy_setopt(m_curl, CURLOPT_USERNAME, user.constData());  // libcurl copies option strings
  curl_easy_setopt(m_curl, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(m_curl, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_MULTICWD));
  curl_easy_setopt(m_curl, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // These options take whole seconds, so the time is rounded up: 1500 ms becomes 2 s, and 1 ms
  // does not become 0. The low-speed pair ends a transfer that stays below 1 byte per second that
  // long, however long the whole transfer takes.
  curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, long((m_settings.readMs + 999) / 1000));
  curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((m_settings.readMs + 999) / 1000));
  curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, KeepReplies);
  // libcurl keeps these addresses for the life of the handle, so the session must stay where it
  // was built.
  curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &m_replies);
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, KeepBody);
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_body);
}

FtpSession::~FtpSession() {
  // The handle first: its connection, kept by the multi handle, says QUIT
  // when the multi handle closes it.
  curl_easy_cleanup(m_curl);
  curl_multi_cleanup(m_multi);
}

// The slash stays unescaped because it separates folders in the URL. With UTF-8 names, "a b/c"
// becomes "a%20b/c".
QByteArray FtpSession::Encode(const QString& text) const { return NameBytes(text).toPercentEncoding("/"); }

// Falls back to UTF-8 when Qt has no GB18030 converter.
QByteArray FtpSession::NameBytes(const QString& text) const {
  if (m_utf8) return text.toUtf8();
  QStringEncoder gb("GB18030");
  return gb.isValid() ? QByteArray(gb.encode(text)) : text.toUtf8();
}

// The slash after the folder makes libcurl treat the path as a directory, which the listing needs.
// Without folder and name the URL points at the login directory.
QByteArray FtpSession::Url(const QString& folder, const QString& name) const {
  QByteArray url =
      "ftp://" + m_settings.host.toUtf8() + ":" + QByteArray::number(m_settings.port & 0xFFFF) + "/";
  if (!folder.isEmpty()) url += Encode(folder) + "/";
  if (!name.isEmpty()) url += Encode(name);
  return url;
}

// `what` is both the start of the error text and the switch for the step reported: exactly "login"
// means the login step. Callers clear m_replies first, or an old refusal could end up in the
// message.
void FtpSession::Perform(const char* what) {
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = PerformTurns(m_multi, m_curl);
  // The buffer lives on this stack frame, so the handle must forget it before the function
  // returns.
  curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    QString text = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
    const QByteArray reply = LastReply(m_replies);
    // Only replies starting with 4 or higher are refusals. One that libcurl's text already quotes
    // is not added twice.
    if (!reply.isEmpty() && reply.at(0) >= '4' && !text.contains(QString::fromUtf8(reply))) {
      text += QStringLiteral(" (") + QString::fromUtf8(reply) + QStringLiteral(")");
    }
    const bool login = std::strcmp(what, "login") == 0;
    ThrowNetFailure(code, QString::fromLatin1(what) + QStringLiteral(": ") + text,
                    ServerName(m_settings.host, m_settings.port), login ? NetStep::Login : NetStep::Sending);
  }
}

void FtpSession::Connect() {
  // The asterisk tells libcurl to carry on when the server refuses the command, so a server
  // without FEAT can still be used.
  curl_slist* quote = curl_slist_append(nullptr, "*FEAT");
  m_replies.clear();
  curl_easy_setopt(m_curl, CURLOPT_URL, Url(QString()).constData());
  curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, quote);
  try {
    Perform("login");
  } catch (...) {
    // The handle stores only the pointer to the list, so the option is cleared before the list is
    // freed, on both ways out.
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    throw;
  }
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(quote);
  // Quote commands run in whatever folder the connection last entered, so
  // folders are made by their full path from the login directory.
  char* entry = nullptr;
  curl_easy_getinfo(m_curl, CURLINFO_FTP_ENTRY_PATH, &entry);
  m_entry = entry ? QByteArray(entry) : QByteArray("/");
  if (!m_entry.endsWith('/')) m_entry += '/';
  m_features.clear();
  const qsizetype feat = m_replies.indexOf("211");
  if (feat >= 0) {
    // Feature lines start with a space and only their first word is kept: " REST STREAM" gives
    // "REST".
    for (const QByteArray& line : m_replies.mid(feat).split('\n')) {
      if (line.startsWith(' '))
        m_features << QString::fromUtf8(line.trimmed()).section(QLatin1Char(' '), 0, 0);
    }
  }
}

int FtpSession::Quote(const QString& command) {
  curl_slist* quote = curl_slist_append(nullptr, ("*" + NameBytes(command)).constData());
  m_replies.clear();
  curl_easy_setopt(m_curl, CURLOPT_URL, Url(QString()).constData());
  // No body means no listing is fetched; the request serves only to carry the quoted command.
  curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, quote);
  try {
    Perform("command");
  } catch (...) {
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    throw;
  }
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(quote);
  // The quoted command's reply is the first one after the connection's own.
  int code = 0;
  for (const QByteArray& line : m_replies.split('\n')) {
    // A space after the three digits marks the last line of a reply; continuation lines such as
    // "211-Features" are passed over. Without a matching line the result is 0.
    if (line.size() >= 4 && line.at(3) == ' ') code = ReplyCode(line);
    if (code) break;
  }
  return code;
}

QStringList FtpSession::NameList(const QString& folder) {
  m_replies.clear();
  m_body.clear();
  curl_easy_setopt(m_curl, CURLOPT_URL, Url(folder).constData());
  curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 1L);
  try {
    Perform("NLST");
  } catch (...) {
    // Left on, this option would carry over to later requests on the same handle.
    curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 0L);
    throw;
  }
  curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 0L);
  // Moves the listing out, so the session does not hold on to its memory.
  const QByteArray body = std::exchange(m_body, QByteArray());
  QStringList names;
  QStringDecoder gb("GB18030");
  for (const QByteArray& line : body.split('\n')) {
    // Trimming removes the carriage return that ends each line of the listing.
    const QByteArray name = line.trimmed();
    if (name.isEmpty()) continue;
    names << (m_utf8 || !gb.isValid() ? QString::fromUtf8(name) : QString(gb.decode(name)));
  }
  return names;
}

void FtpSession::MakeDir(const QString& path) {
  // A line break would end the command and start another one on the server.
  for (const QChar c : path) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      throw NetError(QStringLiteral("MKD refused: the folder name holds a control character."),
                     QStringLiteral("目录名称不能含有换行符或其他控制字符！"), NetStep::Sending);
    }
  }
  // The asterisk keeps a refusal from failing the request, because a 550 may still mean success
  // and the reply has to be judged below.
  curl_slist* quote = curl_slist_append(nullptr, ("*MKD " + m_entry + NameBytes(path)).constData());
  m_replies.clear();
  curl_easy_setopt(m_curl, CURLOPT_URL, Url(QString()).constData());
  curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, quote);
  QByteArray reply;
  try {
    Perform("MKD");
  } catch (...) {
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    throw;
  }
  curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(quote);
  for (const QByteArray& line : m_replies.split('\n')) {
    if (line.startsWith("257") || line.startsWith("550")) {
      reply = line.trimmed();
      break;
    }
  }
  // "550 Directory already exists" passes, while "550 Permission denied" raises the error.
  if (reply.startsWith("257") || (reply.startsWith("550") && reply.toLower().contains("exist"))) return;
  throw NetError(QStringLiteral("MKD ") + path + QStringLiteral(": ") +
                     QString::fromUtf8(reply.isEmpty() ? LastReply(m_replies) : reply),
                 QStringLiteral("服务器%1拒绝创建目录【%2】，请检查用户权限！")
                     .arg(ServerName(m_settings.host, m_settings.port), path),
                 NetStep::Sending);
}

void FtpSession::Store(const QString& folder, const QString& name, const QString& localFile,
                       const std::function<bool(qint64)>& onRead) {
  QFile file(localFile);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(localFile, file.errorString()),
                    QStringLiteral("无法读取文件【%1】！").arg(localFile));
  }
  // `upload` lives on this stack frame, which is why READDATA is cleared on both ways out.
  Upload upload{file, onRead};
  m_replies.clear();
  curl_easy_setopt(m_curl, CURLOPT_URL, Url(folder, name).constData());
  curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
  // libcurl hands the read callback its whole upload buffer, so the buffer
  // size is the size of each read from the file.
  curl_easy_setopt(m_curl, CURLOPT_UPLOAD_BUFFERSIZE, long(kFtpReadSize));
  curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
  curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(m_curl, CURLOPT_READDATA, &upload);
  try {
    Perform("STOR");
  } catch (...) {
    // Upload mode is switched off even after a failure, or a following listing would run as an
    // upload.
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(m_curl, CURLOPT_READDATA, nullptr);
    // The flags are checked before rethrowing, so a local read error or a cancellation is not
    // reported as a network failure.
    if (upload.readFailed) {
      throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(localFile, file.errorString()),
                      QStringLiteral("无法读取文件【%1】！").arg(localFile));
    }
    if (upload.stopped) throw AppException(QStringLiteral("Upload cancelled."));
    throw;
  }
  curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(m_curl, CURLOPT_READDATA, nullptr);
}

}  // namespace plat::net
