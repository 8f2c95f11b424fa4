/*
 * Compares two judgements of the same database file: the engine's own integrity check and the
 * one-pass check. The engine runs in the test process, while the one-pass check runs in a forked
 * child, so that a crash or an endless loop becomes an answer instead of ending the test run.
 * TryRule puts both verdicts side by side and adds them to a Tally, which Report then prints and
 * turns into a test expectation. The remaining functions prepare book files and word the results.
 */
#include "OnePassRuns.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>

#include "platform/db/DatabaseCheck.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/OnePassCheck.h"
#include "platform/db/RawHandle.h"
#include "support/BookPageMap.h"

namespace dbtest {
namespace {

// The engine's first lines, enough to tell the fault.
QString FirstLines(const QString& lines) {
  const QStringList all = lines.split(QLatin1Char('\n'));
  // Six lines, for example, give the first four followed by " (and 2 more lines)"; four or fewer
  // are kept whole.
  return all.mid(0, 4).join(QStringLiteral("\n    ")) +
         (all.size() > 4 ? QStringLiteral(" (and %1 more lines)").arg(all.size() - 4) : QString());
}

}  // namespace

// The counts nest: refusals at open are part of the engine's refusals, and the passed and refused
// counts of the one-pass check cover only files the engine found sound.
std::string Tally::Text() const {
  return std::to_string(tried) + " tried, " + std::to_string(refusedByEngine) + " refused by the engine (" +
         std::to_string(refusedAtOpen) + " at its open), of the rest " + std::to_string(passedSound) +
         " passed and " + std::to_string(refusedSound) + " refused by the one-pass check; " +
         std::to_string(faults.size()) + " faults" +
         (hangs >= kHangsPerTable ? " (the table stopped after " + std::to_string(hangs) + " hangs)" : "");
}

// An exception becomes a verdict with opened false, which TryRule uses to skip the one-pass check.
EngineVerdict EngineCheck(const QString& path, const QByteArray& password) {
  try {
    const plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(path, password, plat::db::OpenMode::ReadOnly));
    int rc = SQLITE_OK;
    const QStringList lines = plat::db::PageCheckVerdict(db.get(), plat::db::CheckDepth::Integrity, rc);
    QString text = lines.join(QLatin1Char('\n'));
    if (rc != SQLITE_OK) text += QStringLiteral(" [rc %1]").arg(rc);
    // Sound needs both a clean return code and exactly one line reading "ok"; an "ok" followed by
    // an error code is not enough.
    return {rc == SQLITE_OK && lines == QStringList{QStringLiteral("ok")}, true, text};
  } catch (const std::exception& e) {
    return {false, false, QStringLiteral("no handle opens: ") + QString::fromUtf8(e.what())};
  }
}

std::string Describe(const OnePass& run) {
  switch (run.answer) {
    case Answer::Passed:
      return "true";
    case Answer::Refused:
      return "false";
    case Answer::Threw:
      return "threw: " + run.detail.toStdString();
    case Answer::Crashed:
      return "crashed: " + run.detail.toStdString();
    case Answer::Hung:
      return "did not end within the limit";
    case Answer::NoHandle:
      return "no handle opened: " + run.detail.toStdString();
  }
  return "?";
}

void PrintTo(Answer answer, std::ostream* os) { *os << Describe({answer, {}}); }

// The handle is opened with handlePassword while the check receives password, so a caller can make
// the two differ. The child reports its outcome by exit code and any exception text through the
// pipe.
OnePass RunOnePass(const QString& path, int workers, const QByteArray& password,
                   const QByteArray& handlePassword, const std::function<void()>& afterOpen) {
  // Any exit code outside this set is read as a crash, so a child that ends early with 0 does not
  // count as passed.
  constexpr int kTrue = 10, kFalse = 11, kThrew = 12, kNoHandle = 13, kDamaged = 15;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {Answer::Crashed, QStringLiteral("no pipe")};
  // Pending stdio output would otherwise be copied into the child, which could write it a second
  // time.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return {Answer::Crashed, QStringLiteral("no fork")};
  // The child leaves only through _exit or a signal, so it never returns into the test runner. An
  // expired alarm kills it with SIGALRM, which the parent reads as Hung.
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::alarm(kCaseLimitSeconds);
    const auto tell = [&](const QByteArray& text) {
      [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], text.constData(), std::size_t(text.size()));
    };
    plat::db::UniqueHandle db;
    try {
      db.reset(plat::db::OpenKeyedHandle(path, handlePassword, plat::db::OpenMode::ReadOnly));
    } catch (const std::exception& e) {
      tell(e.what());
      ::_exit(kNoHandle);
    }
    // Runs in the child, between opening and checking: changes to files last, but changes to
    // memory are not seen by the parent.
    if (afterOpen) afterOpen();
    try {
      const plat::db::OnePass pass = plat::db::OnePassCheck(db.get(), path, password, workers);
      ::_exit(pass == plat::db::OnePass::Sound     ? kTrue
              : pass == plat::db::OnePass::Damaged ? kDamaged
                                                   : kFalse);
    } catch (const std::exception& e) {
      tell(e.what());
      ::_exit(kThrew);
    } catch (...) {
      tell("an exception of no known type");
      ::_exit(kThrew);
    }
  }
  ::close(pipeEnds[1]);
  QByteArray told;
  char buffer[4096];
  // Reading to the end comes before waitpid, so a child with a long message cannot block on a full
  // pipe while the parent waits for it. The end arrives only because the parent has closed its own
  // write end.
  ssize_t n;
  while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) told.append(buffer, int(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    if (WTERMSIG(status) == SIGALRM) return {Answer::Hung, {}};
    return {Answer::Crashed, QStringLiteral("signal %1").arg(WTERMSIG(status))};
  }
  switch (WEXITSTATUS(status)) {
    case kTrue:
      return {Answer::Passed, {}};
    case kFalse:
      return {Answer::Refused, {}};
    case kDamaged:
      // Still a refusal, with the extra flag telling Damaged apart from the other refusals.
      return {Answer::Refused, {}, true};
    case kThrew:
      return {Answer::Threw, QString::fromUtf8(told)};
    case kNoHandle:
      return {Answer::NoHandle, QString::fromUtf8(told)};
    default:
      return {Answer::Crashed, QStringLiteral("exit %1").arg(WEXITSTATUS(status))};
  }
}

// The rule is one-sided: the one-pass check must not pass what the engine refuses, but it may
// refuse a sound file, which is only counted. Each hang costs the full time limit, so the table
// stops trying cases after kHangsPerTable of them.
void TryRule(const QString& path, int workers, const QString& where, Tally& tally) {
  if (tally.hangs >= kHangsPerTable) return;
  ++tally.tried;
  const EngineVerdict engine = EngineCheck(path);
  if (!engine.sound) ++tally.refusedByEngine;
  if (!engine.opened) {
    ++tally.refusedAtOpen;
    return;
  }
  const OnePass run = RunOnePass(path, workers);
  const bool answered = run.answer == Answer::Passed || run.answer == Answer::Refused;
  if (run.answer == Answer::Hung) ++tally.hangs;
  // A throw, crash, hang or failed open is a fault whatever the engine said.
  if (!answered || (!engine.sound && run.answer == Answer::Passed)) {
    tally.faults << QStringLiteral("%1 (workers %2): the one-pass check %3; the engine: %4")
                        .arg(where)
                        .arg(workers)
                        .arg(QString::fromStdString(Describe(run)), FirstLines(engine.lines));
  } else if (engine.sound) {
    ++(run.answer == Answer::Passed ? tally.passedSound : tally.refusedSound);
  }
}

void Report(const std::string& table, const Tally& tally) {
  ::testing::Test::RecordProperty(table, tally.Text());
  std::printf("[ one-pass ] %s: %s\n", table.c_str(), tally.Text().c_str());
  EXPECT_TRUE(tally.faults.isEmpty())
      << table << ": " << tally.Text() << "\n  " << tally.faults.join(QStringLiteral("\n  ")).toStdString();
}

QString PageName(const testsupport::MappedPage& page) {
  const QString kind = QLatin1String(testsupport::PageKindName(page.kind));
  return page.owner.isEmpty() ? kind : kind + QStringLiteral(" of ") + page.owner;
}

void RemoveBook(const QString& path) {
  // The empty suffix removes the book itself; the others are SQLite's side files.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
}

void CopyBook(const QString& from, const QString& to) {
  // QFile::copy does not overwrite, and a leftover journal or WAL could be applied to the new
  // copy.
  RemoveBook(to);
  if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy the book");
  // The copy takes over the source's permissions, so a read-only source would leave a book that
  // tests cannot alter.
  QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace dbtest
