#pragma once
// The moves of the file system by which a step replaces the book, watched
// from inside this process: the book set aside under a second name (link()
// of the book onto bak or its kept name), a new file given the book's name (rename() onto it)
// and, before both, the replacement's journal given its name.
// The test program's own link() and rename() stand in front of the C
// library's (HardLinksRefused.h uses the same link()); without a watch they
// only do their work.
#include <QString>
#include <functional>

namespace testsupport {

enum class BookMove {
  SettingAside,   // just before a link() of the book onto its set-aside name or its kept name
  TakingName,     // just before a rename() onto the book's name
  TookName,       // just after that rename() went through
  NamingJournal,  // just before a rename() of the written journal onto its name (book.replacing)
};

class BookMovesWatched {
 public:
  // Calls `at` on the thread that moves the file, for the book at `book` and
  // its set-aside name `aside`, while this object lives.
  BookMovesWatched(const QString& book, const QString& aside, std::function<void(BookMove)> at);
  ~BookMovesWatched();
  BookMovesWatched(const BookMovesWatched&) = delete;
  BookMovesWatched& operator=(const BookMovesWatched&) = delete;
};

}  // namespace testsupport
