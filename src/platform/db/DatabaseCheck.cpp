#include "platform/db/DatabaseCheck.h"

#include <sched.h>

#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "platform/base/AppException.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/EngineError.h"
#include "platform/db/IndexComparison.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/OnePassCheck.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "platform/db/StrictCheck.h"

namespace plat::db {
namespace {
QStringList QuickCheckLines(sqlite3* db, int& rc);

// What integrity_check finds beyond the page check and the comparison (rows
// holding NULL in a NOT NULL column, an index without a tree), after the
// lines found before (in place of an "ok").
void AddStrictLines(sqlite3* db, QStringList& lines) {
  const QStringList nulls = StrictCheckLines(db);
  if (nulls.isEmpty()) return;
  if (lines == QStringList{QStringLiteral("ok")}) lines.clear();
  lines << nulls;
}

// A log of no more than its header holds no frames.
constexpr qint64 kWalHeaderSize = 32;

// The handles that compare the indexes of a file at rest: one per core this
// process may run on, at most four (a page cache of 2 MiB each). The
// comparison costs about three times the page check beside it, so its
// handles share the page check's core too: with one core fewer, that core
// stands idle once the page check is done (on two cores the check then
// takes the comparison's whole time on one handle).
int ComparisonWorkers() {
  constexpr int kMostWorkers = 4;
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0
                         ? CPU_COUNT(&cores)
                         : int(std::thread::hardware_concurrency());
  return std::clamp(usable, 1, kMostWorkers);
}
}  // namespace

void CheckDatabaseFile(const QString& path, const QByteArray& password, const QStringList& requiredTables,
                       CheckDepth depth, IndexAgreement* found, PageSink* sink) {
  UniqueHandle db(OpenKeyedHandle(path, password, OpenMode::ReadOnly, requiredTables));
  if (depth == CheckDepth::Open) return;
  CheckFileLength(db.get(), path);
  if (depth == CheckDepth::Length) return;
  int rc = SQLITE_OK;
  QStringList verdict;
  if (depth == CheckDepth::Integrity) {
    // One pass over the file's pages shows a sound file sound; what it
    // finds amiss, or a form it does not read, the engine's own check
    // below tells in full.
    // Frames of a log, or a journal to roll back, are read by the engine alone.
    const bool wholeInFile = QFileInfo(path + QStringLiteral("-wal")).size() <= kWalHeaderSize &&
                             QFileInfo(path + QStringLiteral("-journal")).size() == 0;
    // What the pass found that the engine never writes refuses the file
    // whatever the engine's check below finds.
    QString damage;
    const OnePass pass = wholeInFile
                             ? OnePassCheck(db.get(), path, password, ComparisonWorkers(), {}, &damage, sink)
                             : OnePass::NotShown;
    if (pass == OnePass::Sound) {
      if (found != nullptr) *found = IndexAgreement{};
      return;
    }
    // The comparison of the indexes with their tables reads the file on
    // handles of its own beside the page check, its reads shared among the
    // cores the page check leaves: the check takes the time of the longer
    // of the two, not of both.
    IndexAgreement agreement;
    std::exception_ptr compareFailure;
    std::thread compare([&] {
      try {
        agreement = CompareIndexesOfFile(
            [&] { return UniqueHandle(OpenKeyedHandle(path, password, OpenMode::ReadOnly)); },
            ComparisonWorkers());
      } catch (...) {
        // Handed on below, once the page check is done.
        compareFailure = std::current_exception();
      }
    });
    sqlite3_exec(db.get(), "PRAGMA cache_size=-1024", nullptr, nullptr, nullptr);
    verdict = QuickCheckLines(db.get(), rc);
    compare.join();
    if (found != nullptr) *found = agreement;
    const bool pagesSound = rc == SQLITE_OK && verdict == QStringList{QStringLiteral("ok")};
    if (pagesSound && compareFailure) {
      if (damage.isEmpty()) std::rethrow_exception(compareFailure);
      throw DbError(damage, SQLITE_CORRUPT);
    }
    if (pagesSound && !agreement.Agrees()) verdict = agreement.Lines();
    if (pagesSound) AddStrictLines(db.get(), verdict);
    if (!damage.isEmpty() && rc == SQLITE_OK) {
      if (verdict == QStringList{QStringLiteral("ok")}) verdict.clear();
      verdict << damage;
    }
  } else {
    verdict = PageCheckVerdict(db.get(), depth, rc);
  }
  // The first row says "ok", or is the first of the problems found (also
  // when the check stopped after it).
  const qsizetype rows = rc == SQLITE_OK ? verdict.size() : verdict.size() - 1;
  // Every row found is for the error log; the operator is told in short.
  if (rows > 0 && verdict.value(0) != QStringLiteral("ok"))
    throw DbError(QStringList(verdict.mid(0, rows)).join(QLatin1Char('\n')), SQLITE_CORRUPT);
  if (rc != SQLITE_OK) throw DbError(verdict.last(), rc);
}

QStringList PageCheckVerdict(sqlite3* db, CheckDepth depth, int& rc, IndexAgreement* agreement) {
  // A check reads each page about once: a small cache reuses its slots where
  // the handle's large one takes a new slot for every page read (a 200 MB
  // book is checked in about half the time).
  sqlite3_exec(db, "PRAGMA cache_size=-1024", nullptr, nullptr, nullptr);
  QStringList lines = QuickCheckLines(db, rc);
  if (depth != CheckDepth::Integrity || rc != SQLITE_OK) return lines;
  const bool pagesSound = lines == QStringList{QStringLiteral("ok")};
  if (!pagesSound && agreement == nullptr) return lines;
  try {
    IndexAgreement found = CompareIndexesWithTables(db, true);
    if (!found.Agrees()) {
      if (pagesSound) lines.clear();
      lines << found.Lines();
    }
    if (agreement != nullptr) *agreement = std::move(found);
    if (pagesSound) AddStrictLines(db, lines);
  } catch (const DbError& e) {
    rc = e.EngineCode() == SQLITE_OK ? SQLITE_ERROR : e.EngineCode();
    lines << e.Message();
  }
  return lines;
}

namespace {
QStringList QuickCheckLines(sqlite3* db, int& rc) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
  if (rc != SQLITE_OK) return {EngineMessage(db)};
  UniqueStatement stmt(raw);
  QStringList lines;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  }
  if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  } else {
    lines << EngineMessage(db);
  }
  return lines;
}
}  // namespace

void CheckFileLength(sqlite3* db, const QString& path) {
  const qint64 size = QFileInfo(path).size();
  const int pageSize = CipherPageSize(db);
  if (pageSize <= 0) return;
  if (size % pageSize != 0) {
    throw DbError(QStringLiteral("file is cut short: %1 bytes are not whole pages of %2 bytes (%3)")
                      .arg(size)
                      .arg(pageSize)
                      .arg(path),
                  SQLITE_CORRUPT);
  }
  // Frames of a log not yet copied in may hold the file's last pages.
  if (QFileInfo(path + QStringLiteral("-wal")).size() > kWalHeaderSize) return;
  const qint64 counted = QueryScalarText(db, "PRAGMA page_count").toLongLong();
  if (size / pageSize != counted) {
    throw DbError(QStringLiteral("file holds %1 pages but its header counts %2 (%3)")
                      .arg(size / pageSize)
                      .arg(counted)
                      .arg(path),
                  SQLITE_CORRUPT);
  }
}

bool IsDamagedFileError(const std::exception& failure) {
  const auto* db = dynamic_cast<const DbError*>(&failure);
  if (db == nullptr) return false;
  const int primary = db->EngineCode() & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace plat::db
