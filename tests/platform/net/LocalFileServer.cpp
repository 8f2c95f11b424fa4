/*
 * Runs a Python HTTPS server as a child process and lets tests steer and inspect it. The
 * constructor writes the certificate and script into a temporary folder, starts the script and
 * reads the chosen port from its output. After that both sides communicate through files in that
 * folder: Serve adds downloads, SetNetdiskMode changes how the simulated upload service behaves,
 * and NetdiskRequests and NetdiskFile read back what it received. The script reads these files on
 * each request, so changes apply without a restart.
 */
#include "platform/net/LocalFileServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/net/TestCertificate.h"

namespace nettest {
namespace {

// Arguments are the download folder, certificate, key and state folder. An upload runs in order:
// token hands out AT-n, precreate opens U-n, superfile2 keeps each block under its MD5, and create
// joins the blocks in block_list order, compares the total with the size field and writes the
// file. One counter numbers tokens and uploads, so after AT-1 the first upload is U-2. A lock
// guards the log and the tables because requests run on separate threads. A download under /drop/
// announces 200000 bytes but sends 30000 before closing.
const char kFileServerScript[] = R"PY(
import hashlib, http.server, json, os, ssl, sys, threading, time, urllib.parse

root = sys.argv[1]
state_dir = sys.argv[4]
lock = threading.Lock()
uploads = {}
refresh_tokens = set()
counter = [0]

def mode():
    try:
        with open(os.path.join(state_dir, "netdisk_mode.json"), "r", encoding="utf-8") as f:
            return json.load(f)
    except Exception:
        return {}

def record(entry):
    with lock:
        with open(os.path.join(state_dir, "netdisk_requests.log"), "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")

def parse_form(content_type, body):
    form, files = {}, {}
    if "boundary=" not in content_type:
        return form, files
    boundary = content_type.split("boundary=", 1)[1].split(";")[0].strip().strip('"').encode()
    for chunk in body.split(b"--" + boundary):
        if not chunk.startswith(b"\r\n"):
            continue
        head, _, data = chunk[2:].partition(b"\r\n\r\n")
        if data.endswith(b"\r\n"):
            data = data[:-2]
        disposition = ""
        for line in head.decode("utf-8").split("\r\n"):
            if line.lower().startswith("content-disposition:"):
                disposition = line
        params = {}
        for item in disposition.split(";")[1:]:
            k, _, v = item.strip().partition("=")
            params[k] = v.strip('"')
        name = params.get("name", "")
        if "filename" in params:
            files[name] = {"filename": params["filename"], "data": data}
        else:
            form.setdefault(name, []).append(data.decode("utf-8"))
    return form, files

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, content_type="application/json"):
        if isinstance(body, (dict, list)):
            body = json.dumps(body, ensure_ascii=False)
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def netdisk(self, step, query, form, files):
        m = mode()
        record({"step": step, "query": query, "form": form,
                "files": {k: {"filename": v["filename"], "size": len(v["data"])} for k, v in files.items()}})
        if m.get(step) == "hang":
            time.sleep(60)
            return
        if m.get(step) == "html":
            return self.reply(502, "<html><body>502 Bad Gateway</body></html>", "text/html")
        if step == "token":
            if m.get("token") == "refuse" or query.get("code", [""])[0] == "bad-code" or (
                    query.get("grant_type", [""])[0] == "refresh_token"
                    and query.get("refresh_token", [""])[0] not in refresh_tokens):
                return self.reply(400, {"error": "invalid_grant", "error_description": "Invalid Authorization Code"})
            with lock:
                counter[0] += 1
                n = counter[0]
                refresh_tokens.add("RT-%d" % n)
            return self.reply(200, {"expires_in": 2592000, "refresh_token": "RT-%d" % n,
                                    "access_token": "AT-%d" % n, "scope": "basic netdisk"})
        token = query.get("access_token", [""])[0]
        if not token.startswith("AT-") or token == m.get("expired"):
            return self.reply(200, {"errno": -6, "errmsg": "Invalid Bduss", "request_id": 1})
        if step == "precreate":
            if m.get("precreate") == "error":
                return self.reply(200, {"errno": 2, "errmsg": "params error"})
            if m.get("precreate") == "empty":
                return self.reply(200, {"errno": 0, "uploadid": ""})
            with lock:
                counter[0] += 1
                uploadid = "U-%d" % counter[0]
                uploads[uploadid] = {}
            return self.reply(200, {"errno": 0, "return_type": 1, "block_list": [], "uploadid": uploadid})
        if step == "superfile2":
            uploadid = query.get("uploadid", [""])[0]
            part = query.get("partseq", [""])[0]
            if str(m.get("block_fail_at", "")) == part:
                return self.reply(200, {"error_code": 31299, "error_msg": "block failed", "request_id": 2})
            data = files.get("file", {}).get("data", b"")
            md5 = hashlib.md5(data).hexdigest()
            with lock:
                uploads.setdefault(uploadid, {})[md5] = data
            return self.reply(200, {"md5": md5, "request_id": 3})
        if step == "create":
            if m.get("create") == "error":
                return self.reply(200, {"errno": -8, "errmsg": "file already exists"})
            uploadid = form.get("uploadid", [""])[0]
            blocks = uploads.get(uploadid, {})
            try:
                parts = [blocks[md5] for md5 in json.loads(form.get("block_list", ["[]"])[0])]
            except KeyError:
                return self.reply(200, {"errno": 10, "errmsg": "block missing"})
            size = sum(len(p) for p in parts)
            if str(size) != form.get("size", [""])[0]:
                return self.reply(200, {"errno": 31363, "errmsg": "size mismatch"})
            target = os.path.join(state_dir, "netdisk_files", form.get("path", [""])[0].lstrip("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.writelines(parts)
            with lock:
                uploads.pop(uploadid, None)
            return self.reply(200, {"errno": 0, "size": size, "path": form.get("path", [""])[0]})

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        if url.path == "/oauth/2.0/token":
            return "token", query
        if url.path == "/rest/2.0/xpan/file":
            return query.get("method", [""])[0], query
        if url.path == "/rest/2.0/pcs/superfile2":
            return "superfile2", query
        return None, query

    def do_POST(self):
        step, query = self.route()
        length = int(self.headers.get("Content-Length", "0"))
        if step == "superfile2" and str(mode().get("block_cut_at", "")) == query.get("partseq", [""])[0]:
            self.rfile.read(min(length, 1000))
            record({"step": step, "query": query, "form": {}, "files": {}, "cut": True})
            self.close_connection = True
            self.connection.shutdown(2)
            self.connection.close()
            return
        body = self.rfile.read(length)
        form, files = parse_form(self.headers.get("Content-Type", ""), body)
        if step is None:
            return self.reply(404, "not here", "text/plain")
        self.netdisk(step, query, form, files)

    def do_GET(self):
        step, query = self.route()
        if step == "token":
            return self.netdisk(step, query, {}, {})
        if self.path.startswith("/drop/"):
            self.send_response(200)
            self.send_header("Content-Length", "200000")
            self.end_headers()
            self.wfile.write(b"x" * 30000)
            self.wfile.flush()
            self.close_connection = True
            self.connection.close()
            return
        path = os.path.join(root, self.path.split("?")[0].lstrip("/"))
        if os.path.isfile(path):
            code, body = 200, open(path, "rb").read()
        else:
            code, body = 404, b"<html><body>404 Not Found</body></html>"
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

// Failure does not raise: if the script cannot be written or does not report a port, m_baseUrl
// stays empty, and that is the sign to check for.
LocalFileServer::LocalFileServer() {
  const nettest::CertificateFiles certificate = nettest::MakeSelfSignedCertificate(m_dir.path());
  // The certificate is self-signed, so a client can only accept this server when it is given this
  // file as its authority.
  m_caBundle = certificate.certificate;
  // Downloads get a folder of their own, apart from the key, the script and the state files beside
  // it.
  QDir(m_dir.path()).mkpath(QStringLiteral("www"));
  const QString script = m_dir.filePath(QStringLiteral("server.py"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(kFileServerScript);
  file.close();
  // The interpreter in /usr/bin is preferred, and the search path is used only when there is none.
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  // The order must match the script's sys.argv: download folder, certificate, key, state folder.
  m_process.start(python, {script, m_dir.filePath(QStringLiteral("www")), certificate.certificate,
                           certificate.privateKey, m_dir.path()});
  // Output may arrive in pieces, so this waits for a full line. waitForReadyRead returns false
  // when the process ends or stays silent for 30 seconds, which ends the loop without a port.
  while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
  }
  // The script binds port 0, letting the system pick a free one, and prints the number before it
  // starts serving. Connections made from then on wait in the listening socket's queue, so no
  // extra delay is needed.
  const QByteArray port = m_process.readLine().trimmed();
  if (!port.isEmpty()) m_baseUrl = QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(port);
}

// The script serves forever and has no command to stop, so it is killed. Waiting afterwards makes
// sure that the process is gone before the members are destroyed.
LocalFileServer::~LocalFileServer() {
  m_process.kill();
  m_process.waitForFinished();
}

// The path is appended directly and so must begin with a slash: "/a/b.zip" is stored as
// www/a/b.zip and fetched under the same path. Serving a path again replaces its content.
void LocalFileServer::Serve(const QString& path, const QByteArray& body) {
  const QString target = m_dir.filePath(QStringLiteral("www") + path);
  // Creates the intermediate folders, since opening a file for writing does not.
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile file(target);
  if (file.open(QIODevice::WriteOnly)) file.write(body);
}

}  // namespace nettest

namespace nettest {

// Sets one switch and leaves the others alone; an empty value removes it. A step name such as
// "create" takes "hang" or "html", and some steps also accept "error", "empty" or "refuse".
// "expired" names an access token to reject. "block_fail_at" and "block_cut_at" hold a part number
// as text, so "1" hits the block sent with partseq=1.
void LocalFileServer::SetNetdiskMode(const QString& key, const QString& value) {
  QFile file(m_dir.filePath(QStringLiteral("netdisk_mode.json")));
  QJsonObject modes;
  // On the first call there is no file yet, and the switches start from an empty object.
  if (file.open(QIODevice::ReadOnly)) modes = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  if (value.isEmpty()) {
    modes.remove(key);
  } else {
    modes.insert(key, value);
  }
  // QSaveFile writes to a temporary file and puts it in place on commit. A request handled
  // meanwhile reads the old or the new switches, not half a document, which the script would treat
  // as no switches at all.
  QSaveFile out(file.fileName());
  if (out.open(QIODevice::WriteOnly)) {
    out.write(QJsonDocument(modes).toJson());
    out.commit();
  }
}

// Returns the requests in the order they were logged, over the server's whole life. Logging comes
// before a failure is simulated, so hung and refused steps appear too, and a block cut off midway
// carries "cut". Query and form values are lists, as in {"method": ["precreate"]}, and uploaded
// files are listed by name and size only.
QList<QJsonObject> LocalFileServer::NetdiskRequests() const {
  QList<QJsonObject> requests;
  QFile file(m_dir.filePath(QStringLiteral("netdisk_requests.log")));
  // The log is created by the first recorded request, so no file simply means no requests.
  if (!file.open(QIODevice::ReadOnly)) return requests;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // Each entry ends with a newline, so the split leaves an empty last piece that must not become
    // an empty request.
    if (!line.trimmed().isEmpty()) requests << QJsonDocument::fromJson(line).object();
  }
  return requests;
}

// Returns what create assembled under the given remote path. The result is empty both for a file
// that does not exist and for one without content.
QByteArray LocalFileServer::NetdiskFile(const QString& remotePath) const {
  // The script strips the leading slash before storing, so it is dropped here too: "/apps/a.zip"
  // is read from netdisk_files/apps/a.zip.
  QFile file(m_dir.filePath(QStringLiteral("netdisk_files/") +
                            remotePath.mid(remotePath.startsWith(QLatin1Char('/')) ? 1 : 0)));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace nettest
