#pragma once
// A program started by a test and ended by it (SIGTERM, then SIGKILL), identified by its pid.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace bedwise::peer {

class ChildProcess {
 public:
  // Starts argv[0] with these arguments and extra environment entries ("NAME=value"), its output
  // going to logFile (appended). No shell is involved.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
               const std::string& logFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  bool running();
  // Waits for the program to end by itself; its exit status, or -1 when it did not end in time
  // (it is then killed) or was ended by a signal.
  int wait(std::chrono::milliseconds timeout);
  // Asks it to end, kills it after a grace period, and reaps it.
  void stop();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// The port a bedwise-server started on port 0 names in its log ("listening on http://HOST:PORT"),
// or 0 when it names none within the timeout.
int announcedPort(const std::string& logFile, std::chrono::milliseconds timeout);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace bedwise::peer
