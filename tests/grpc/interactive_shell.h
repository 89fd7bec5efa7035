#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>

// An interactive bash on a pseudo-terminal, with job control, as a person's terminal runs it:
// type() sends keystrokes, waitFor() reads what the terminal shows.
class InteractiveShell final {
 public:
  InteractiveShell() {
    m_pid = ::forkpty(&m_terminal, nullptr, nullptr, nullptr);
    if (m_pid == 0) {
      ::setenv("PS1", "$ ", 1);
      ::execl("/bin/bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  ~InteractiveShell() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_terminal >= 0) ::close(m_terminal);
  }

  bool started() const { return m_pid > 0 && m_terminal >= 0; }

  void type(const QByteArray& keys) {
    for (qsizetype done = 0; done < keys.size();) {
      const ssize_t written =
          ::write(m_terminal, keys.constData() + done, static_cast<size_t>(keys.size() - done));
      if (written <= 0) return;
      done += written;
    }
  }

  // True once the terminal has shown text (typed keys are echoed too: wait for output only).
  bool waitFor(const QByteArray& text, int limitMs) {
    QDeadlineTimer limit(limitMs);
    while (!m_screen.contains(text) && !limit.hasExpired()) {
      pollfd ready{.fd = m_terminal, .events = POLLIN, .revents = 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(m_terminal, buffer, sizeof buffer);
      if (count <= 0) break;
      m_screen.append(buffer, count);
    }
    return m_screen.contains(text);
  }

  const QByteArray& screen() const { return m_screen; }

 private:
  pid_t m_pid = -1;
  int m_terminal = -1;
  QByteArray m_screen;
};
