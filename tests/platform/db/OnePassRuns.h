#pragma once
// The one-pass check run beside the engine's own check on one file: the
// engine's verdict, the one-pass check's answer from a child process of its
// own (a crash or a hang is then a finding of its case, not the end of the
// test program), and the tally of a table of cases with every case that
// broke the rule: the one-pass check passes nothing the engine refuses.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>
#include <string>

#include "DbFixture.h"

namespace testsupport {
struct MappedPage;
}

namespace dbtest {

// A run that takes longer than this is a hang: a case's book is a few
// hundred pages, read in milliseconds.
inline constexpr unsigned kCaseLimitSeconds = 10;
// A table stops asking the one-pass check after this many hangs.
inline constexpr int kHangsPerTable = 3;

// What the engine's own check says of the file: the rows of
// PageCheckVerdict at Integrity, or why no read-only handle opened on it.
struct EngineVerdict {
  bool sound = false;
  bool opened = true;
  QString lines;
};

EngineVerdict EngineCheck(const QString& path, const QByteArray& password = kPassword);

enum class Answer { Passed, Refused, Threw, Crashed, Hung, NoHandle };

struct OnePass {
  Answer answer = Answer::Crashed;
  QString detail;        // the exception's text, the signal
  bool damaged = false;  // refused as holding what the engine never writes
};

// "true", "false", or how the run failed to answer.
std::string Describe(const OnePass& run);
void PrintTo(Answer answer, std::ostream* os);

// OnePassCheck on `path` with `password`, on a read-only handle keyed
// with `handlePassword`, in a child process: its answer, or how it failed
// to give one. `afterOpen` runs in the child once the handle is open.
OnePass RunOnePass(const QString& path, int workers, const QByteArray& password = kPassword,
                   const QByteArray& handlePassword = kPassword, const std::function<void()>& afterOpen = {});

// How the cases of a table came out, for the message that closes the table.
struct Tally {
  int tried = 0;
  int refusedByEngine = 0;  // the one-pass check must refuse these too
  int refusedAtOpen = 0;    // of those, where no handle opened (the check is not asked)
  int passedSound = 0;      // the engine and the one-pass check both find the file sound
  int refusedSound = 0;     // the engine finds it sound, the one-pass check does not
  // Each case that broke the rule: passed where the engine refuses, or gave no answer.
  QStringList faults;
  int hangs = 0;

  std::string Text() const;
};

// The rule every damaged file keeps: the one-pass check answers (no crash,
// no hang, no exception) and passes nothing the engine refuses. `where`
// names the case so that it can be made again.
void TryRule(const QString& path, int workers, const QString& where, Tally& tally);

// The table's figures in the test's output and its record; each fault in full.
void Report(const std::string& table, const Tally& tally);

// "table leaf of bill", "free-list trunk".
QString PageName(const testsupport::MappedPage& page);

// Removes a book with its log, shared memory and journal.
void RemoveBook(const QString& path);
// A fresh copy of `from` at `to` (its old log and shared memory removed).
void CopyBook(const QString& from, const QString& to);

}  // namespace dbtest
