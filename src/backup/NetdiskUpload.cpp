/*
 * Uploads one file in three stages: precreate, one request per block, and create.
 * NetdiskFileDigests first computes the size, the whole-file MD5 and the block MD5s that precreate
 * announces. The upload id from that reply goes into the block requests, and the MD5s the service
 * returns for the blocks, not the local ones, make up the list sent with create. A failed stage
 * ends the upload with a text for the operator, and a block failure travels to the common catch as
 * an AbortMarker. The optional trace also holds the loop's own counter, so it shows how far a run
 * got.
 */
#include "backup/NetdiskUpload.h"

#include <openssl/evp.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <exception>
#include <functional>
#include <thread>

#include "core/ErrorLog.h"
#include "platform/base/AppException.h"
#include "platform/net/JsonMembers.h"

namespace backup {
namespace {

using plat::net::MimePart;
using plat::net::QueryValue;

QString Seq(const NetdiskFileJob& job) { return QStringLiteral("序号") + QString::number(job.fileSeq); }

// A reply as the failure texts show it after "详细信息：".
QString Shown(const QString& reply) { return reply.trimmed().isEmpty() ? kNoReplyText : reply; }

QString Hex(const QByteArray& digest) { return QString::fromLatin1(digest.toHex()); }

// MD5 through OpenSSL: about half again as fast as Qt's own on large files.
class Md5 {
 public:
  // The object owns the OpenSSL context. Copying is deleted because two destructors would free the
  // same context.
  Md5() : m_ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_ctx, EVP_md5(), nullptr); }
  ~Md5() { EVP_MD_CTX_free(m_ctx); }
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void Add(const QByteArray& data) { EVP_DigestUpdate(m_ctx, data.constData(), size_t(data.size())); }
  // Finishes the digest, so it is called once, after the last Add. For MD5 OpenSSL fills 16 bytes
  // of the buffer, which give 32 hex digits.
  QString HexResult() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_ctx, digest, &length);
    return Hex(QByteArray(reinterpret_cast<const char*>(digest), int(length)));
  }
  static QString Of(const QByteArray& data) {
    Md5 md5;
    md5.Add(data);
    return md5.HexResult();
  }

 private:
  EVP_MD_CTX* m_ctx;
};

QString JsonList(const QStringList& texts) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

}  // namespace

QString NetdiskDigests::BlockListText() const { return JsonList(blockMd5s); }

namespace {

// Hands `read` the file's blocks in order, one block in memory at a time.
void ForEachBlock(const QString& path, qint64 size, const std::function<void(const QByteArray&)>& read) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    throw plat::FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
  }
  for (qint64 position = 0; position < size;) {
    // The last block takes what is left: 10,000,000 bytes are read as 4,194,304, 4,194,304 and
    // 1,611,392.
    const QByteArray block = file.read(qMin(kNetdiskBlockSize, size - position));
    // If the file became shorter than the given size, a read returns nothing and position would
    // stand still; throwing ends the loop.
    if (block.isEmpty()) {
      throw plat::FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    }
    read(block);
    position += block.size();
  }
}

}  // namespace

NetdiskDigests NetdiskFileDigests(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw plat::FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
  }
  NetdiskDigests d;
  // Both passes read up to this one size, so a file that grows meanwhile still gives digests of
  // the same range.
  d.size = file.size();
  // The whole-file digest and the block digests are two full passes; they run
  // side by side.
  std::exception_ptr blockFailure;
  // The thread opens the file for itself and is the one writer of blockMd5s until it is joined. An
  // exception leaving a thread would end the program, so it is kept in blockFailure for the
  // calling thread.
  std::thread blocks([&] {
    try {
      ForEachBlock(path, d.size, [&](const QByteArray& block) { d.blockMd5s << Md5::Of(block); });
    } catch (...) {
      blockFailure = std::current_exception();
    }
  });
  Md5 whole;
  try {
    ForEachBlock(path, d.size, [&](const QByteArray& block) { whole.Add(block); });
  } catch (...) {
    // Destroying a thread that was not joined ends the program, so the join comes before the
    // rethrow. The lambda also refers to locals of this function, which must outlive it.
    blocks.join();
    throw;
  }
  blocks.join();
  // Read after the join, when the thread can no longer write it.
  if (blockFailure) std::rethrow_exception(blockFailure);
  d.contentMd5 = whole.HexResult();
  return d;
}

QString TextMd5Hex(const QString& text) { return Md5::Of(text.toUtf8()); }

QString NetdiskUploadFile(const NetdiskService& service, const QString& accessToken,
                          const NetdiskFileJob& job, const std::atomic<bool>& cancel,
                          NetdiskUploadTrace* trace) {
  NetdiskUploadTrace local;
  NetdiskUploadTrace& t = trace != nullptr ? *trace : local;
  // Clears what an earlier run left in a caller's trace; the block MD5s are appended below and
  // would otherwise mix with old ones.
  t = NetdiskUploadTrace();
  QString result = Seq(job) + QStringLiteral("：上传失败！");
  const QString token = QueryValue(accessToken);
  try {
    const NetdiskDigests digests = NetdiskFileDigests(job.localFile);
    t.blockCount = int(digests.blockMd5s.size());
    const QByteArray size = QByteArray::number(digests.size);
    const QByteArray path = job.remotePath.toUtf8();
    plat::net::HttpClient control(service.controlProfile);

    // Precreate: the service opens an upload and names it.
    QString reply = QString::fromUtf8(
        control
            .PostMultipart(
                service.fileUrl + QStringLiteral("/rest/2.0/xpan/file?method=precreate&access_token=") +
                    token,
                {MimePart::Text("path", path), MimePart::Text("size", size), MimePart::Text("isdir", "0"),
                 MimePart::Text("block_list", digests.BlockListText().toUtf8()),
                 MimePart::Text("autoinit", "1"), MimePart::Text("rtype", "3"),
                 MimePart::Text("content-md5", digests.contentMd5.toUtf8())})
            .body);
    // Three failures get their own texts: a reply that is not JSON, one without uploadid, and one
    // whose uploadid is empty. They return directly and write no log line.
    auto members = plat::net::ReadJsonMembers(reply.toUtf8());
    if (!members) return Seq(job) + QStringLiteral("：预上传失败！详细信息：") + Shown(reply);
    if (!members->contains(QStringLiteral("uploadid"))) {
      return Seq(job) + QStringLiteral("：预上传解析uploadid失败！详细信息：") + Shown(reply);
    }
    t.uploadId = members->value(QStringLiteral("uploadid")).text;
    if (t.uploadId.isEmpty())
      return Seq(job) + QStringLiteral("：预上传获取uploadid失败！详细信息：") + Shown(reply);

    // Blocks, each streamed from its range of the file.
    plat::net::HttpClient blocks(service.blockProfile);
    // An empty file has no blocks, so the loop is skipped and create is sent with an empty list.
    for (t.blockIndex = 0; t.blockIndex < t.blockCount; ++t.blockIndex) {
      if (cancel.load()) throw plat::AbortMarker();
      const int n = t.blockIndex;
      // The remote path and upload id pass through QueryValue because they stand in a URL; the
      // multipart fields of precreate and create carry them as plain UTF-8.
      const QString url =
          service.uploadUrl + QStringLiteral("/rest/2.0/pcs/superfile2?method=upload&access_token=") + token +
          QStringLiteral("&type=tmpfile&path=") + QueryValue(job.remotePath) + QStringLiteral("&uploadid=") +
          QueryValue(t.uploadId) + QStringLiteral("&partseq=") + QString::number(n);
      // Part numbers start at 0 and set the file offset, so block 2 starts at byte 8,388,608.
      reply = QString::fromUtf8(
          blocks
              .PostMultipart(url,
                             {MimePart::File("file", job.localFile, "T_BlockList" + QByteArray::number(n),
                                             qint64(n) * kNetdiskBlockSize, kNetdiskBlockSize)})
              .body);
      const QString head = Seq(job) + QStringLiteral("：分片") + QString::number(n);
      members = plat::net::ReadJsonMembers(reply.toUtf8());
      if (!members) {
        result = head + QStringLiteral("上传失败！详细信息：") + Shown(reply);
      } else if (!members->contains(QStringLiteral("md5"))) {
        result = head + QStringLiteral("上传解析md5失败！详细信息：") + Shown(reply);
      } else if (const QString md5 = members->value(QStringLiteral("md5")).text; md5.isEmpty()) {
        result = head + QStringLiteral("上传获取md5失败！详细信息：") + Shown(reply);
      } else {
        // Clearing the result marks this block as done and removes the general failure text set at
        // the start. Blocks go up one by one, so the MD5s are collected in part order, as create
        // needs them.
        result.clear();
        t.uploadedMd5s << md5;
      }
      // Leaves the loop with the failure text already in result, so create is not sent for an
      // incomplete set of blocks.
      if (!result.isEmpty()) throw plat::AbortMarker();
    }

    // Create: the blocks become the remote file.
    reply = QString::fromUtf8(
        control
            .PostMultipart(
                service.fileUrl + QStringLiteral("/rest/2.0/xpan/file?method=create&access_token=") + token,
                {MimePart::Text("path", path), MimePart::Text("size", size), MimePart::Text("isdir", "0"),
                 MimePart::Text("rtype", "3"), MimePart::Text("uploadid", t.uploadId.toUtf8()),
                 MimePart::Text("block_list", JsonList(t.uploadedMd5s).toUtf8()),
                 MimePart::Text("mode", "3")})
            .body);
    members = plat::net::ReadJsonMembers(reply.toUtf8());
    const QString createFailed = job.backupCopy ? QStringLiteral("：合并备份文件失败！详细信息：")
                                                : QStringLiteral("：创建图文失败！详细信息：");
    if (!members) return Seq(job) + createFailed + Shown(reply);
    // A reply without errno gives an empty text here, which does not equal "0" and so counts as a
    // failure.
    const QString errnoText = members->value(QStringLiteral("errno")).text;
    if (errnoText == QStringLiteral("0")) {
      result.clear();
    } else if (job.backupCopy && !errnoText.isEmpty()) {
      // With errno 5 a backup shows the code in a sentence, while a verification file shows just
      // "5". If errno is missing, a backup shows the whole reply instead.
      result = Seq(job) + createFailed + QStringLiteral("服务器返回错误码%1！").arg(errnoText);
    } else {
      result = Seq(job) + createFailed + Shown(job.backupCopy ? reply : errnoText);
    }
  } catch (const std::exception& e) {
    if (core::IsAbortMarker(e)) {
      // A block's own failure text stands; a stop request replaces it.
      if (cancel.load()) result = Seq(job) + QStringLiteral("：终止传输！");
    } else {
      // Masking takes a token pair, but this function knows just the access token, so the refresh
      // token and the code are passed empty.
      const NetdiskTokens held{accessToken, {}, 0, {}};
      const QString text = WithoutNetdiskSecrets(core::ExceptionText(e), service, held, {});
      core::WriteErrorLog(kNetdiskUploadErrorCode, text, -1, -1);
      result = Seq(job) + QStringLiteral("：上传失败！详细信息：") +
               WithoutNetdiskSecrets(core::ShownText(e), service, held, {});
    }
  }
  return result;
}

}  // namespace backup
