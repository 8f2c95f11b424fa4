#pragma once
// Another running program that holds a book open: the helper book_holder in a
// process of its own, for as long as this object lives.
#include <QByteArray>
#include <QProcess>
#include <QString>

namespace testsupport {

class BookHolder {
 public:
  // Starts the helper on `path` and waits until it holds the file; Held()
  // tells whether it does.
  BookHolder(const QString& path, const QByteArray& password);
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

}  // namespace testsupport
