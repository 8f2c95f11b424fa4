#pragma once
// The order in which this process's writers take a book's write lock. The
// engine lets waiting writers poll, each on its own growing interval, so a
// writer that needs one turn (a backup's copy) can lose every poll to
// writers that save back to back. A writer with priority closes the gate of
// its definition: ordinary writers that start a transaction meanwhile wait
// at the gate (on a condition, not by polling) until it has had its turn and
// let go, and go on at once then.
#include <QString>
#include <chrono>

struct sqlite3;

namespace plat::db {

class WriterGate {
 public:
  // Called by an ordinary writer before it asks for the write lock of
  // `defName`: returns at once while no priority writer is queued there, and
  // waits no longer than `limit` otherwise (after which the engine's own
  // busy wait decides).
  static void WaitTurn(const QString& defName, std::chrono::milliseconds limit);

  // Closes the gate of `defName` for as long as it lives.
  class Priority {
   public:
    explicit Priority(const QString& defName);
    ~Priority();
    Priority(const Priority&) = delete;
    Priority& operator=(const Priority&) = delete;

   private:
    QString m_defName;
  };

  // BEGIN IMMEDIATE on `db`, polling the lock every millisecond for up to
  // `limit`: the engine's own wait polls on a growing interval (up to a tenth
  // of a second), so under writers that save back to back the one that has
  // waited longest was the least likely to get the lock. With the gate closed
  // (a priority writer), the writers still ahead are those already inside a
  // transaction. DbError (SQLITE_BUSY) when the lock did not come.
  static void BeginPolling(sqlite3* db, std::chrono::milliseconds limit);

  // BeginPolling for an ordinary writer, in line behind the writers of this
  // process already waiting for the same file: only the one that has waited
  // longest polls, and the others wait on a condition for their turn. A
  // writer that saves back to back joins the end of the line after each
  // save, so it cannot take the lock again and again while another thread of
  // the program waits out its limit. A writer whose limit runs out before its
  // turn still tries once. Other programs' writers poll as before.
  static void BeginInLine(sqlite3* db, std::chrono::milliseconds limit);
};

}  // namespace plat::db
