// The start's look at the book (DataFileStartFailure) with a hot -journal
// beside it, as a kill in a save of rollback-journal mode leaves it, against
// the same look at the book as the program keeps it (WAL, no side file). The
// extra is the engine's rollback on a read-write handle before the look.
// In interleaved rounds (BenchInterleaved.h): "project" is the start with the
// journal, "bare" the start without one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <stdexcept>

#include "BenchDataFile.h"
#include "BenchInterleaved.h"
#include "BenchProgramFolder.h"
#include "book/BookCheck.h"
#include "book/CompactionFiles.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"

namespace {

constexpr qint64 kBookBytes = 20LL * 1024 * 1024;

QString Folder() { return QStringLiteral(BENCH_DATA_DIR "/start_journal"); }
QString SoundBook() { return Folder() + QStringLiteral("/sound.book"); }
QString CutBook() { return Folder() + QStringLiteral("/cut.book"); }
QString CutJournal() { return Folder() + QStringLiteral("/cut.book-journal"); }

void CopyOver(const QString& from, const QString& to) {
  QFile::remove(to);
  if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy " + from.toStdString());
}

// The book as the program keeps it, and the same book in rollback-journal
// mode as a kill in a save leaves it: some pages written over, the -journal
// holding what they were. Both files are copied while the save is still open,
// which is what a kill leaves on the disk; the save is then rolled back.
void PrepareBooks() {
  PrepareLargeProgramFolder(Folder(), QStringLiteral(BENCH_FACTORY_DIR), kBookBytes);
  const QString book = data::DataFilePath();
  const QByteArray password = data::DatabasePassword();
  plat::db::PutInWalMode(book, password);
  CopyOver(book, SoundBook());
  plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(book, password, plat::db::OpenMode::ReadWrite));
  BenchExec(db.get(), "PRAGMA journal_mode=DELETE");
  // A small cache spills the changed pages into the book before the commit.
  BenchExec(db.get(), "PRAGMA cache_size=2");
  BenchExec(db.get(), "BEGIN IMMEDIATE");
  BenchExec(db.get(), "UPDATE xt_log SET opcontent = opcontent || 'x' WHERE logid <= 5000");
  if (!QFile::exists(book + QStringLiteral("-journal"))) throw std::runtime_error("no -journal was written");
  CopyOver(book, CutBook());
  CopyOver(book + QStringLiteral("-journal"), CutJournal());
  BenchExec(db.get(), "ROLLBACK");
  db.reset();
  CopyOver(SoundBook(), book);
}

void RunStartLook(benchmark::State& state, bool withJournal) {
  const QString book = data::DataFilePath();
  for (auto _ : state) {
    state.PauseTiming();
    data::RemoveDatabaseFile(book);
    CopyOver(withJournal ? CutBook() : SoundBook(), book);
    if (withJournal) CopyOver(CutJournal(), book + QStringLiteral("-journal"));
    state.ResumeTiming();
    bool damaged = false;
    const QString failure = data::DataFileStartFailure(damaged);
    if (!failure.isEmpty()) state.SkipWithError(failure.toUtf8().constData());
    // The journal was hot: the look rolled it back and removed it.
    if (QFile::exists(book + QStringLiteral("-journal"))) state.SkipWithError("the -journal is still there");
  }
  state.counters["journalKB"] = withJournal ? double(QFile(CutJournal()).size()) / 1024 : 0;
}

void BM_StartWithHotJournal(benchmark::State& state) { RunStartLook(state, true); }
void BM_StartWithoutJournal(benchmark::State& state) { RunStartLook(state, false); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  PrepareBooks();
  return RunInterleaved(argc, argv, [](int rounds) {
    RegisterInterleaved({{"start_look_hot_journal", BM_StartWithHotJournal, BM_StartWithoutJournal}}, rounds);
  });
}
