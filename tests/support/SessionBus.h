#pragma once
// A private session bus for a test program: dbus-daemon started before the QApplication (Qt reads
// DBUS_SESSION_BUS_ADDRESS when it first connects) and killed when the program ends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bedwise::testing {

class SessionBus {
 public:
  // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; false when it cannot be started.
  bool start() {
    int out[2];
    if (::pipe(out) != 0) return false;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
      ::close(out[0]);
      ::close(out[1]);
      return false;
    }
    if (pid_ == 0) {
      // The daemon ends with the test program, even one that crashes, and holds none of the
      // test runner's output pipes: an orphan holding them would keep the runner waiting.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(out[0]);
      if (::getppid() != parent) ::_exit(127);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(out[1], STDOUT_FILENO);
      if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
      }
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.empty()) {  // not installed, or it could not start
      stop();
      return false;
    }
    address_ = line;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    return true;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  ~SessionBus() { stop(); }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace bedwise::testing
