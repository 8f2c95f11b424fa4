#pragma once
// A thread of a test case that ends with the case, however the case ends: on
// leaving its scope the stop flag is raised and the thread joined. A case
// that fails early (an ASSERT, an exception) then fails alone, and the
// program goes on with its next case instead of ending in std::terminate.
//
//   std::atomic<bool> stop{false};
//   testsupport::StoppingThread writer(stop, [&] { while (!stop) Save(); });
#include <atomic>
#include <thread>
#include <utility>

namespace testsupport {

class StoppingThread {
 public:
  template <class Body>
  StoppingThread(std::atomic<bool>& stop, Body&& body) : m_stop(stop), m_thread(std::forward<Body>(body)) {}
  ~StoppingThread() { Join(); }
  StoppingThread(const StoppingThread&) = delete;
  StoppingThread& operator=(const StoppingThread&) = delete;

  // Raises the stop flag and waits for the thread.
  void Join() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::atomic<bool>& m_stop;
  std::thread m_thread;
};

}  // namespace testsupport
