#pragma once
// While it lives, no file of this process may grow (the file-size limit is 0
// and SIGXFSZ is ignored): every write to a regular file fails, for root as for
// anyone else, as on a full disk. Pipes and sockets are not affected.
#include <sys/resource.h>

#include <csignal>

namespace testsupport {

class FileWritesRefused {
 public:
  FileWritesRefused() : m_previousHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit none = m_previous;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FileWritesRefused() {
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
  }
  FileWritesRefused(const FileWritesRefused&) = delete;
  FileWritesRefused& operator=(const FileWritesRefused&) = delete;

 private:
  rlimit m_previous{};
  void (*m_previousHandler)(int);
};

}  // namespace testsupport
