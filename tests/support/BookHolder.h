#pragma once
// Another running program that holds a book open: the helper book_holder in a
// process of its own, for as long as this object lives.
#include <QByteArray>
#include <QProcess>
#include <QString>

namespace testsupport {

class BookHolder {
 public:
  enum class Hold {
    Open,     // the book open, as an idle program has it
    Writing,  // a write transaction open on it, as a long rewrite of the book holds it
  };
  // Starts the helper on `path` and waits until it holds the file; Held()
  // tells whether it does.
  BookHolder(const QString& path, const QByteArray& password, Hold hold = Hold::Open);
  ~BookHolder();
  BookHolder(const BookHolder&) = delete;
  BookHolder& operator=(const BookHolder&) = delete;

  bool Held() const { return m_held; }
  qint64 Pid() const { return m_process.processId(); }
  // Lets the book go and waits for the helper to end.
  void Release();

 private:
  QProcess m_process;
  bool m_held = false;
};

// Another running program that opens a book and saves one statement into it
// through a handle that carries the program's write barrier. Its open may wait
// for a lock; it says "held" once open, then "saved" or "refused: <why>".
class BookWriter {
 public:
  BookWriter(const QString& path, const QByteArray& password, const QString& statement);
  ~BookWriter();
  BookWriter(const BookWriter&) = delete;
  BookWriter& operator=(const BookWriter&) = delete;

  // Whether it had the book open within `ms` milliseconds.
  bool HeldWithin(int ms);
  // Its last line once it ended (waits up to `ms` milliseconds).
  QString Result(int ms);

 private:
  QProcess m_process;
  QByteArray m_output;
};

}  // namespace testsupport
