/*
 * Gives the mail tests three helpers: an SMTP server in a child Python process, a listening socket
 * that stays silent, and a strict parse of a message by Python's email package. The SMTP child
 * takes its settings as arguments, prints its port, and stores each message as a numbered .eml
 * with a .json envelope beside it. Received() rebuilds the list from those files, so the folder is
 * the only link between the child and the test after the start.
 */
#include "platform/net/LocalMailServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace nettest {
namespace {

// Both files of a message are closed before "250 OK" goes out, so a client that saw success finds
// its mail in Received(). A refused login sleeps with time.sleep, which stops the whole event
// loop, while the accept delay holds only its own session. handled=False leaves the refusal reply
// to aiosmtpd. With a rate, the printed port is the slow line's, not the SMTP server's: at
// 1,048,576 bytes a second, each turn passes at most 20,971 bytes and then sleeps 0.02 s. Replies
// travel back without delay.
const char kMailServerScript[] = R"PY(
import asyncio, ssl, sys, os, json, time
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
import socket
cert, key, out, starttls, mech, user, password, delay, rate, accept_delay = sys.argv[1:11]
rate = int(rate)
count = [0]
class Handler:
    async def handle_DATA(self, server, session, envelope):
        await asyncio.sleep(int(accept_delay) / 1000.0)
        count[0] += 1
        base = os.path.join(out, "%03d" % count[0])
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "rcpt": envelope.rcpt_tos}, f)
        return "250 OK"
def authenticator(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == user.encode() and data.password == password.encode()
    if not ok:
        time.sleep(int(delay) / 1000.0)
    return AuthResult(success=ok, handled=False)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
kwargs = {}
if starttls == "1":
    kwargs.update(tls_context=ctx, require_starttls=True)
if mech == "none":
    kwargs["auth_exclude_mechanism"] = ["LOGIN", "PLAIN"]
else:
    kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=(starttls == "1"))
    kwargs["auth_exclude_mechanism"] = ["PLAIN"] if mech == "login" else ["LOGIN"]
async def main():
    loop = asyncio.get_running_loop()
    srv = await loop.create_server(lambda: SMTP(Handler(), enable_SMTPUTF8=True, **kwargs), "127.0.0.1", 0)
    port = smtp_port = srv.sockets[0].getsockname()[1]
    if rate > 0:
        # A slow line in front of the server: what the client sends gets
        # through at `rate` bytes a second, in fiftieths of a second; little
        # of it waits in the line, the rest stays with the client.
        async def pipe(reader, writer, chunk):
            try:
                while True:
                    data = await reader.read(chunk or 65536)
                    if not data:
                        break
                    writer.write(data)
                    await writer.drain()
                    if chunk:
                        await asyncio.sleep(0.02)
            except (ConnectionError, OSError):
                pass
            finally:
                writer.close()
        async def line(client_reader, client_writer):
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", smtp_port)
            await asyncio.gather(pipe(client_reader, server_writer, max(1, rate // 50)),
                                 pipe(server_reader, client_writer, 0))
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
        sock.bind(("127.0.0.1", 0))
        proxy = await asyncio.start_server(line, sock=sock, limit=16384)
        port = proxy.sockets[0].getsockname()[1]
    print(port, flush=True)
    await srv.serve_forever()
asyncio.run(main())
)PY";

// Collects defects from each MIME part and from each header value. An exception ends the reading
// but keeps what was gathered so far and adds "error". json.dumps escapes non-ASCII text, so the
// output does not depend on the child's locale.
const char kStrictReader[] = R"PY(
import sys, json, email, email.policy
out = {"defects": []}
try:
    msg = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.strict)
    for part in msg.walk():
        out["defects"] += [type(d).__name__ + ": " + str(d) for d in part.defects]
        for name, value in part.items():
            out["defects"] += [name + ": " + type(d).__name__ + ": " + str(d) for d in value.defects]
    out["subject"] = str(msg["Subject"])
    sender = msg["From"].addresses[0]
    out["fromName"] = sender.display_name
    out["fromAddress"] = sender.addr_spec
    out["attachments"] = [p.get_filename() for p in msg.iter_attachments()]
except Exception as e:
    out["error"] = type(e).__name__ + ": " + str(e)
sys.stdout.write(json.dumps(out))
)PY";

// Prefers the interpreter in /usr/bin and searches PATH only when there is none; empty when
// neither has one.
QString Python() {
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  return python.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : python;
}

}  // namespace

// Runs the reader script once per call, with the message on its standard input and a JSON object
// as its answer.
StrictReading ReadStrictly(const QByteArray& message) {
  QProcess python;
  python.start(Python(), {QStringLiteral("-c"), QString::fromUtf8(kStrictReader)});
  python.write(message);
  // The script reads to the end of its input, so without this close it would wait until the
  // timeout.
  python.closeWriteChannel();
  StrictReading reading;
  // On a timeout the QProcess destructor kills the child on return.
  if (!python.waitForFinished(30000)) {
    reading.error = QStringLiteral("the reader did not finish");
    return reading;
  }
  const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
  // The script's object holds at least "defects", so an empty one means no usable answer came, and
  // standard error tells why.
  if (o.isEmpty()) reading.error = QString::fromUtf8(python.readAllStandardError());
  reading.subject = o.value(QStringLiteral("subject")).toString();
  reading.fromName = o.value(QStringLiteral("fromName")).toString();
  reading.fromAddress = o.value(QStringLiteral("fromAddress")).toString();
  for (const QJsonValue& v : o.value(QStringLiteral("attachments")).toArray())
    reading.attachmentNames << v.toString();
  for (const QJsonValue& v : o.value(QStringLiteral("defects")).toArray()) reading.defects << v.toString();
  // Comes last, so an error reported by the script itself wins.
  if (o.contains(QStringLiteral("error"))) reading.error = o.value(QStringLiteral("error")).toString();
  return reading;
}

// Port() stays 0 unless socket, bind, listen and getsockname all succeed. SOCK_CLOEXEC keeps child
// processes started meanwhile from inheriting the socket, which would hold the port open after the
// destructor.
SilentServer::SilentServer() {
  m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_socket < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The order matters: bind to port 0 picks the port, listen lets the kernel complete connections
  // without an accept, and getsockname then overwrites the 0 in the address.
  if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_socket, 8) != 0 ||
      ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  m_port = ntohs(address.sin_port);
}

SilentServer::~SilentServer() {
  // After this close, connections to the port are refused, unless something else has taken it.
  if (m_socket >= 0) ::close(m_socket);
}

LocalMailServer::LocalMailServer(MailServerOptions options) {
  // Made before the start because the script loads the certificate even when STARTTLS is off.
  // Being self-signed, it also serves as the client's CA bundle.
  m_cert = MakeSelfSignedCertificate(m_dir.path());
  const QString script = m_dir.filePath(QStringLiteral("smtp.py"));
  // The script opens its files in this folder and does not create it.
  QDir(m_dir.path()).mkpath(QStringLiteral("mail"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(kMailServerScript);
  file.close();
  // authOffered outranks authLogin: when it is false, the result is "none" whatever authLogin
  // says.
  const QString mech = !options.authOffered ? QStringLiteral("none")
                       : options.authLogin  ? QStringLiteral("login")
                                            : QStringLiteral("plain");
  // Ten values follow the script path, in the order in which it unpacks sys.argv[1:11]. A new
  // option needs a place here, a name there and a wider slice.
  const QStringList args{script,
                         m_cert.certificate,
                         m_cert.privateKey,
                         m_dir.filePath(QStringLiteral("mail")),
                         options.startTls ? QStringLiteral("1") : QStringLiteral("0"),
                         mech,
                         options.user,
                         options.password,
                         QString::number(options.refuseDelayMs),
                         QString::number(options.uploadBytesPerSecond),
                         QString::number(options.acceptDelayMs)};
  m_process.start(Python(), args);
  // Stops at a whole line, at the child's exit or after 30 quiet seconds; without a line the port
  // becomes 0.
  while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
  }
  m_port = quint16(m_process.readLine().trimmed().toUInt());
}

LocalMailServer::~LocalMailServer() {
  // Ends serve_forever() and waits, so that the child is gone before its folder is removed.
  m_process.kill();
  m_process.waitForFinished();
}

QList<ReceivedMail> LocalMailServer::Received() const {
  QList<ReceivedMail> out;
  const QDir dir(m_dir.filePath(QStringLiteral("mail")));
  // The names are zero-padded counts (001.eml, 002.eml), so sorting by name gives the order of
  // arrival up to 999.
  for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
    ReceivedMail mail;
    QFile data(dir.filePath(name));
    if (data.open(QIODevice::ReadOnly)) mail.data = data.readAll();
    // Dropping the 4 characters of ".eml" turns 001.eml into 001.json.
    QFile env(dir.filePath(name.chopped(4) + QStringLiteral(".json")));
    if (env.open(QIODevice::ReadOnly)) {
      const QByteArray json = env.readAll();
      // {"from": "...", "rcpt": ["...", ...]}
      const int f = json.indexOf("\"from\": \"") + 9;
      // The searched text is 9 characters long, so f is the first character of the address. In
      // {"from": "a@x", ...} it is found at 1, f is 10, the closing quote is at 13, and mid(10, 3)
      // gives a@x.
      mail.from = QString::fromUtf8(json.mid(f, json.indexOf('"', f) - f));
      const int r = json.indexOf('[');
      // Splitting at commas relies on addresses that contain no comma or closing bracket.
      for (const QByteArray& item : json.mid(r + 1, json.indexOf(']') - r - 1).split(',')) {
        const QByteArray t = item.trimmed();
        // Strips the quotes: "a@x" has 5 characters and keeps the middle 3. An empty list still
        // splits into one empty item, which the size check drops.
        if (t.size() > 1) mail.recipients << QString::fromUtf8(t.mid(1, t.size() - 2));
      }
    }
    out << mail;
  }
  return out;
}

}  // namespace nettest
