/*
 * Lists a ZIP archive's entries through libzip and extracts them below a folder. Reading the
 * directory fills parallel lists of names, link marks and sizes, indexed as libzip indexes the
 * entries, and the libzip handle is then dropped. Extraction opens the archive again by its kept
 * path and walks those lists: the name is checked first, then the bytes come either straight from
 * the archive or through libzip into a temporary file, which is renamed into place. The switch for
 * straight copies and their counter are shared by the whole process.
 */
#include "platform/archive/ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/archive/Crc32.h"
#include "platform/archive/StoredEntryPlaces.h"
#include "platform/archive/ZipEntryName.h"
#include "platform/base/AppException.h"

namespace plat::archive {
namespace {

struct ZipCloser {
  // Closes without writing anything back, which suits archives opened read-only.
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

QString CodeText(int code) {
  // A failed open leaves a bare code and no handle to ask, so a temporary error object gives the
  // text; the text is copied before the object is released.
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

// Tells a file that cannot be opened or read, which is thrown as an error, from one that is merely
// not accepted as an archive.
bool UnreadableCode(int code) { return code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT; }

// nullptr with `code` set when the archive does not open.
ZipHandle Open(const QString& path, int& code) {
  code = 0;
  return ZipHandle(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
}

bool IsSymlinkEntry(zip_t* zip, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // For an entry made on Unix the upper 16 bits hold the file mode, where the type bits show a
  // link. An entry whose attributes cannot be read counts as no link.
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) < 0) return false;
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Atomic, so that the setting can be changed while another thread extracts.
std::atomic<bool>& DirectStoredReads() {
  static std::atomic<bool> direct{true};
  return direct;
}

std::atomic<qint64> directEntries{0};

// The facts of entry `index` that its records must agree with for its bytes
// to be copied straight from the archive; false for an entry that is not
// stored plainly (compressed, encrypted, of unknown size or checksum).
bool PlainStoredFacts(zip_t* zip, zip_uint64_t index, StoredEntryFacts& facts) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, index, ZIP_FL_UNCHANGED, &st) != 0) return false;
  // libzip marks in valid which fields it has filled; one that is not marked holds no fact to
  // compare with the records.
  const zip_uint64_t needed =
      ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
  if ((st.valid & needed) != needed || st.comp_method != ZIP_CM_STORE ||
      st.encryption_method != ZIP_EM_NONE || st.size != st.comp_size)
    return false;
  const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
  if (raw == nullptr) return false;
  facts.rawName = QByteArray(raw);
  facts.size = st.size;
  facts.crc = st.crc;
  return true;
}

// Copies `size` bytes of the archive open on `archive` from `offset` into
// `out`, the checksum taken on the way and held against `crc`.
void CopyStoredBytes(int archive, qint64 offset, const StoredEntryFacts& facts, QFile& out,
                     const QString& name, const QString& path, const QString& finalPath) {
  using Reason = ExtractError::Reason;
  constexpr qint64 kChunk = 1 << 20;
  // Between one byte and 1 MiB: an entry of 300 bytes gets a buffer of 300, an empty one gets a
  // single byte and skips the loop, leaving the checksum 0.
  QByteArray buffer(int(std::min<quint64>(kChunk, std::max<quint64>(facts.size, 1))), Qt::Uninitialized);
  quint32 crc = 0;
  for (quint64 left = facts.size; left > 0;) {
    const qint64 want = qint64(std::min<quint64>(left, quint64(buffer.size())));
    qint64 got = 0;
    while (got < want) {
      // pread leaves the descriptor's offset alone, which matters because libzip's duplicate of
      // the descriptor shares that offset.
      const ssize_t n = ::pread(archive, buffer.data() + got, size_t(want - got), off_t(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        throw ExtractError(Reason::Damaged, name,
                           QStringLiteral("Cannot read \"%1\" of \"%2\". %3")
                               .arg(name, path,
                                    n == 0 ? QStringLiteral("Premature end of file")
                                           : QString::fromLocal8Bit(std::strerror(errno))));
      }
      got += n;
    }
    offset += got;
    crc = Crc32(crc, buffer.constData(), size_t(got));
    if (out.write(buffer.constData(), got) != got) {
      throw ExtractError(Reason::Write, name,
                         QStringLiteral("Cannot create file \"%1\". %2").arg(finalPath, out.errorString()));
    }
    left -= quint64(got);
  }
  // Known only after the last byte is written. The exception leaves before the rename, so the
  // temporary file goes and an existing target stays as it was.
  if (crc != facts.crc)
    throw ExtractError(Reason::Damaged, name,
                       QStringLiteral("Cannot read \"%1\" of \"%2\". CRC error").arg(name, path));
}

// True when `path` lies inside `root` (both canonical).
bool Inside(const QString& root, const QString& path) {
  // The added slash keeps "/a/bc" from passing as inside "/a/b"; a root of "/" already ends with
  // one.
  return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

}  // namespace

bool ZipReader::IsValid(const QString& path) {
  int code = 0;
  ZipHandle zip = Open(path, code);
  if (zip) return true;
  if (UnreadableCode(code)) {
    throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, CodeText(code)));
  }
  return false;
}

ZipReader::ZipReader(const QString& path) : m_path(path) {
  int code = 0;
  ZipHandle zip = Open(path, code);
  if (!zip) throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, CodeText(code)));
  ReadDirectory(zip.get());
}

std::optional<ZipReader> ZipReader::OpenIfValid(const QString& path) {
  int code = 0;
  ZipHandle zip = Open(path, code);
  if (!zip) {
    if (UnreadableCode(code)) {
      throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, CodeText(code)));
    }
    return std::nullopt;
  }
  // Built empty and filled from the handle already open, so the archive is not opened and parsed a
  // second time.
  ZipReader reader;
  reader.m_path = path;
  reader.ReadDirectory(zip.get());
  return reader;
}

// Appends one element to each list for every entry, even where libzip gives no name or size, so
// that index i means the same entry in the lists and in libzip. A missing name becomes an empty
// one, which SafeEntryPath refuses at extraction.
void ZipReader::ReadDirectory(zip_t* zip) {
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  bool overflow = false;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    m_names << DecodeEntryName(QByteArray(raw != nullptr ? raw : ""));
    m_symlink << IsSymlinkEntry(zip, zip_uint64_t(i));
    zip_stat_t st;
    zip_stat_init(&st);
    // Stays -1 for a size that is unknown or past 63 bits; such an entry adds nothing to the sum,
    // and its extraction stops at the first byte it gives.
    qint64 size = -1;
    if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      // A size past 63 bits, or a sum that would wrap, makes the total unknown for good.
      if (st.size > zip_uint64_t(std::numeric_limits<qint64>::max())) {
        overflow = true;
      } else {
        size = qint64(st.size);
        // The builtin stores the wrapped sum even when it reports an overflow, so from then on the
        // total means nothing until it is set to -1 after the loop.
        if (!overflow && __builtin_add_overflow(m_uncompressed, size, &m_uncompressed)) overflow = true;
      }
    }
    m_sizes << size;
  }
  if (overflow) m_uncompressed = -1;
}

void ZipReader::ExtractZipFile(const QString& destDir) const {
  int code = 0;
  // One descriptor of the archive for libzip's reading and the straight
  // copies alike: both read the same file, whatever its name meanwhile.
  QFile archive(m_path);
  if (!archive.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(m_path, archive.errorString()));
  }
  // libzip closes the descriptor it is given together with its handle, so it gets a duplicate and
  // the QFile keeps its own for the straight copies.
  const int shared = ::fcntl(archive.handle(), F_DUPFD_CLOEXEC, 0);
  ZipHandle zip(shared >= 0 ? zip_fdopen(shared, ZIP_RDONLY, &code) : nullptr);
  if (!zip) {
    if (shared >= 0) ::close(shared);  // zip_fdopen keeps the descriptor only when it opens
    throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(m_path, CodeText(code)));
  }
  QDir().mkpath(destDir);
  // Links are resolved here because the folders compared with root below are canonical too. An
  // empty result also shows that mkpath could not create the destination.
  const QString root = QFileInfo(destDir).canonicalFilePath();
  if (root.isEmpty()) throw FileError(QStringLiteral("Directory not found. \"%1\"").arg(destDir));
  // Read once, at the first stored entry.
  std::optional<StoredEntryPlaces> places;

  for (int i = 0; i < m_names.size(); ++i) {
    const QString& name = m_names.at(i);
    const QString relative = SafeEntryPath(name);
    if (relative.isEmpty() || m_symlink.at(i)) continue;
    // Asked of the stored name, since SafeEntryPath has already dropped the trailing slash from
    // relative.
    const bool folderEntry = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
    const QString target = root + QLatin1Char('/') + relative;
    const QString folder = folderEntry ? target : QFileInfo(target).path();
    QDir().mkpath(folder);
    // A link planted below the destination must not carry the file elsewhere.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realFolder.isEmpty() || !Inside(root, realFolder)) continue;
    if (folderEntry) continue;
    const QString finalPath = realFolder + QLatin1Char('/') + QFileInfo(target).fileName();
    // A file cannot be renamed over a folder, so the entry is skipped instead of stopping the
    // whole extraction.
    if (QFileInfo(finalPath).isDir()) continue;

    using Reason = ExtractError::Reason;
    StoredEntryFacts facts;
    qint64 direct = -1;
    // The archive has been opened anew since the lists were filled. A size that differs from the
    // listed one rules out the straight copy and leaves the entry to the counted loop below, which
    // holds it to the listed size.
    if (DirectStoredReads() && PlainStoredFacts(zip.get(), zip_uint64_t(i), facts) &&
        qint64(facts.size) == m_sizes.at(i)) {
      if (!places) places.emplace(archive.handle(), qint64(m_names.size()));
      direct = places->DataOffset(i, facts);
    }
    if (direct >= 0) {
      QTemporaryFile out(realFolder + QStringLiteral("/.extract-XXXXXX"));
      if (!out.open()) {
        throw ExtractError(Reason::Write, name,
                           QStringLiteral("Cannot create file \"%1\". %2").arg(finalPath, out.errorString()));
      }
      // QTemporaryFile creates its file for the owner alone, and the rename keeps the mode, so the
      // final rights are set here.
      out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
      CopyStoredBytes(archive.handle(), direct, facts, out, name, m_path, finalPath);
      PlaceExtracted(out, finalPath, name);
      ++directEntries;
      continue;
    }
    // The way for compressed and encrypted entries, and for stored ones without a known place.
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
    if (!entry) {
      throw ExtractError(Reason::Damaged, name,
                         QStringLiteral("Cannot read \"%1\" of \"%2\". %3")
                             .arg(name, m_path, QString::fromLocal8Bit(zip_strerror(zip.get()))));
    }
    // Written beside the target under a name of its own and renamed over it:
    // a link at the target is replaced, never followed.
    QTemporaryFile out(realFolder + QStringLiteral("/.extract-XXXXXX"));
    if (!out.open()) {
      throw ExtractError(Reason::Write, name,
                         QStringLiteral("Cannot create file \"%1\". %2").arg(finalPath, out.errorString()));
    }
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const qint64 declared = m_sizes.at(i);
    qint64 written = 0;
    char buffer[65536];
    for (;;) {
      // Never more than one byte past the declared size: a byte beyond it
      // shows the lie before any of it is kept.
      const qint64 remaining = declared - written;
      // With 100000 bytes declared, the first full read asks for 65536 and the next for 34464 + 1.
      // An honest entry gives 34464, then one more byte is asked for and the answer 0 ends the
      // loop. An unknown size asks for a single byte: an empty entry passes, another fails below.
      const qint64 want = declared < 0                         ? 1
                          : remaining >= qint64(sizeof buffer) ? qint64(sizeof buffer)
                                                               : remaining + 1;
      const zip_int64_t n = zip_fread(entry.get(), buffer, zip_uint64_t(want));
      if (n < 0) {
        throw ExtractError(Reason::Damaged, name,
                           QStringLiteral("Cannot read \"%1\" of \"%2\". %3")
                               .arg(name, m_path, QString::fromLocal8Bit(zip_file_strerror(entry.get()))));
      }
      if (n == 0) break;
      written += n;
      // The directory's size is what the free-space check counted on.
      if (declared < 0 || written > declared) {
        throw ExtractError(Reason::Oversize, name,
                           QStringLiteral("\"%1\" of \"%2\" gives more than its declared %3 bytes.")
                               .arg(name, m_path)
                               .arg(declared));
      }
      if (out.write(buffer, n) != n) {
        throw ExtractError(Reason::Write, name,
                           QStringLiteral("Cannot create file \"%1\". %2").arg(finalPath, out.errorString()));
      }
    }
    PlaceExtracted(out, finalPath, name);
  }
}

// The last step of both ways of extraction, called once the content is complete. The temporary
// file lies in the target's own folder, so the rename stays within one file system and replaces an
// existing file in one step.
void ZipReader::PlaceExtracted(QTemporaryFile& out, const QString& finalPath, const QString& name) {
  using Reason = ExtractError::Reason;
  // A failing buffered write shows only in flush.
  if (!out.flush()) {
    throw ExtractError(Reason::Write, name,
                       QStringLiteral("Cannot create file \"%1\". %2").arg(finalPath, out.errorString()));
  }
  // QFile::rename would refuse an existing target; std::rename replaces it.
  if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(finalPath).constData()) !=
      0) {
    throw ExtractError(Reason::Write, name,
                       QStringLiteral("Cannot create file \"%1\". %2")
                           .arg(finalPath, QString::fromLocal8Bit(std::strerror(errno))));
  }
  // Switched off only now: on a failure before this point the destructor still removes the
  // temporary file.
  out.setAutoRemove(false);
}

// Sets the new value and returns the old one in a single step, so a caller can put it back
// afterwards.
bool ZipReader::SetDirectStoredReads(bool direct) { return DirectStoredReads().exchange(direct); }

// A running total for the process; the difference of two readings gives the entries copied between
// them.
qint64 ZipReader::DirectStoredEntries() { return directEntries; }

}  // namespace plat::archive
