#pragma once
// A process run as a process group of its own, for a stand-in of a program
// that starts others (a shell script running `sleep`): ending it ends the
// whole group, so no process it started outlives the test case. The group
// also ends when the object goes, however the case ends.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <thread>

namespace testsupport {

class GroupProcess {
 public:
  GroupProcess(const QString& program, const QStringList& arguments) {
    m_process.setChildProcessModifier([] {
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_process.start(program, arguments);
    m_started = m_process.waitForStarted();
  }
  ~GroupProcess() { End(); }
  GroupProcess(const GroupProcess&) = delete;
  GroupProcess& operator=(const GroupProcess&) = delete;

  bool Started() const { return m_started; }
  qint64 Pid() const { return m_pid >= 0 ? m_pid : m_process.processId(); }

  // Kills every process of the group and waits until none is left (up to
  // five seconds); false when one still is.
  bool End() {
    if (!m_started) return true;
    if (m_pid < 0) m_pid = m_process.processId();
    ::kill(-pid_t(m_pid), SIGKILL);
    m_process.waitForFinished(5000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::kill(-pid_t(m_pid), 0) == 0 || errno != ESRCH) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  QProcess m_process;
  bool m_started = false;
  qint64 m_pid = -1;
};

}  // namespace testsupport
