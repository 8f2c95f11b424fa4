// Stored entries copied straight from their archives against libzip's own
// reading of them: over archives this program writes, archives libzip
// writes, archives written by hand, and every one of them damaged a byte at
// a time, the extraction gives the same files and the same failures either
// way.
#include <gtest/gtest.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "platform/archive/Crc32.h"
#include "platform/archive/ZipReader.h"
#include "platform/archive/ZipWriter.h"
#include "support/FilesBelow.h"
#include "support/HandZip.h"

namespace plat::archive {
namespace {

QByteArray Noise(int size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& c : bytes) c = char(random());
  return bytes;
}

void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What an extraction gave: each file and a hash of its bytes, then the failure.
QString Outcome(const QString& archive, const QString& into, bool direct) {
  const bool previous = ZipReader::SetDirectStoredReads(direct);
  QString failure;
  try {
    ZipReader(archive).ExtractZipFile(into);
  } catch (const ExtractError& e) {
    failure = QStringLiteral("refused %1 of %2").arg(int(e.Why())).arg(e.Entry());
  } catch (const FileError&) {
    failure = QStringLiteral("not an archive");
  }
  ZipReader::SetDirectStoredReads(previous);
  QStringList files;
  for (const QString& file : testsupport::FilesBelow(into)) {
    if (file.contains(QStringLiteral(".extract-"))) continue;
    files << file + QLatin1Char(' ') +
                 QString::fromLatin1(
                     QCryptographicHash::hash(Read(into + QLatin1Char('/') + file), QCryptographicHash::Md5)
                         .toHex());
  }
  return files.join(QLatin1Char('\n')) + QStringLiteral("\n") + failure;
}

class StoredReadCensusTest : public ::testing::Test {
 protected:
  QString P(const QString& name) const { return m_dir.filePath(name); }

  // The archives of the census, each named for what it is.
  std::vector<std::pair<QString, QString>> Archives() {
    std::vector<std::pair<QString, QString>> archives;
    // As a backup writes one: the data file stored with its head written
    // last, print styles deflated.
    Write(P("src/data.bin"), Noise(200000, 1));
    Write(P("src/Print/收入单.fr3"), QByteArray(3000, 'r') + Noise(500, 2));
    WriteZipArchive(P("own.zip"), [&](ZipStreamWriter& writer) {
      QFile source(P("src/data.bin"));
      ASSERT_TRUE(source.open(QIODevice::ReadOnly));
      writer.AddStoredWithLaterHead(QStringLiteral("26.1_出纳_data.bak"), source.handle(), source.size(),
                                    4096, 0);
      writer.WriteStoredHead(Noise(4096, 3));
      writer.AddFile(QStringLiteral("empty.txt"), P("src/empty"), true);
      AddFolderContents(writer, P("src/Print"), QStringLiteral("Print/"));
    });
    archives.emplace_back(QStringLiteral("own"), P("own.zip"));

    // As libzip writes one: stored and deflated entries, a comment.
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(P("libzip.zip")).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(zip, nullptr);
    const QByteArray first = Noise(70000, 4);
    const QByteArray second = QByteArray(9000, 's');
    const QByteArray third = Noise(100, 5);
    int index = 0;
    for (const auto& [name, data, store] :
         {std::tuple{"a.bak", &first, true}, std::tuple{"b/样式.fr3", &second, true},
          std::tuple{"c.txt", &third, false}}) {
      zip_source_t* source = zip_source_buffer(zip, data->constData(), zip_uint64_t(data->size()), 0);
      EXPECT_GE(zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8), 0);
      if (store) zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
      ++index;
    }
    zip_set_archive_comment(zip, "made by hand", 12);
    EXPECT_EQ(zip_close(zip), 0);
    archives.emplace_back(QStringLiteral("libzip"), P("libzip.zip"));

    // Written by hand: a stored entry whose checksum is right, one whose
    // checksum is wrong, one whose headers claim more than it holds.
    const QByteArray good = Noise(5000, 6);
    const quint32 crc = Crc32(0, good.constData(), size_t(good.size()));
    using testsupport::HandEntry;
    Write(P("hand.zip"),
          testsupport::HandArchive({HandEntry{"good.bak", good, 0, crc, quint64(good.size())}}));
    archives.emplace_back(QStringLiteral("hand"), P("hand.zip"));
    Write(P("wrongcrc.zip"),
          testsupport::HandArchive({HandEntry{"bad.bak", good, 0, crc ^ 0x10, quint64(good.size())}}));
    archives.emplace_back(QStringLiteral("wrong checksum"), P("wrongcrc.zip"));
    Write(P("lying.zip"),
          testsupport::HandArchive({HandEntry{"lying.bak", good, 0, crc, quint64(good.size()) + 100}}));
    archives.emplace_back(QStringLiteral("lying size"), P("lying.zip"));
    return archives;
  }

  QTemporaryDir m_dir;
};

TEST_F(StoredReadCensusTest, StoredEntriesReadStraightAnswerAsLibzip) {
  Write(P("src/empty"), QByteArray());
  const qint64 directBefore = ZipReader::DirectStoredEntries();
  qint64 straightWhole = 0;
  int cases = 0;
  for (const auto& [what, path] : Archives()) {
    const QByteArray whole = Read(path);
    ASSERT_FALSE(whole.isEmpty()) << what.toStdString();
    // The archive as written, then damaged: a byte flipped at positions
    // spread over the whole file (headers, data, directory, end records).
    std::mt19937 random(qHash(what));
    std::vector<qint64> positions{-1};
    for (int i = 0; i < 60; ++i) positions.push_back(qint64(random() % quint32(whole.size())));
    for (qint64 i = std::max<qint64>(0, whole.size() - 120); i < whole.size(); i += 7) positions.push_back(i);
    for (const qint64 at : positions) {
      QByteArray bytes = whole;
      if (at >= 0) bytes[at] = char(bytes[at] ^ (1 << (at % 8)));
      const QString archive = P(QStringLiteral("case.zip"));
      Write(archive, bytes);
      const QString direct = P(QStringLiteral("direct%1").arg(cases));
      const QString viaLibzip = P(QStringLiteral("libzip%1").arg(cases));
      QDir().mkpath(direct);
      QDir().mkpath(viaLibzip);
      const qint64 before = ZipReader::DirectStoredEntries();
      EXPECT_EQ(Outcome(archive, direct, true), Outcome(archive, viaLibzip, false))
          << what.toStdString() << ", byte " << at << " flipped";
      if (at < 0) straightWhole += ZipReader::DirectStoredEntries() - before;
      ++cases;
    }
  }
  // Every stored entry of the sound archives went the straight way (two of
  // this program's, three of libzip's, the hand-written good one), and so
  // did those of damaged archives whose records still agree.
  EXPECT_EQ(straightWhole, 6);
  EXPECT_GT(ZipReader::DirectStoredEntries() - directBefore, 30);
}

}  // namespace
}  // namespace plat::archive
