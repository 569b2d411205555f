#pragma once
// Starts bedwise-server as a child process and reads where it listens from its first line of
// output ("listening on http://127.0.0.1:PORT"); for the tests and the benches alike.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bedwise::testing {

struct LaunchedServer {
  pid_t pid = -1;  // -1: it did not start (the child, if any, is reaped)
  int port = 0;
};

// In a forked child: becomes the program args[0] with those arguments, or ends the child with 127.
[[noreturn]] inline void execOrExit(std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// `args` starts with the program's path. Its standard error is appended to `logFile`; it is killed
// with the process that started it.
inline LaunchedServer launchServer(std::vector<std::string> args, const std::string& logFile) {
  LaunchedServer server;
  int out[2];
  if (pipe(out) != 0) return server;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test or bench that crashed
    dup2(out[1], STDOUT_FILENO);
    if (FILE* f = std::fopen(logFile.c_str(), "ab")) dup2(fileno(f), STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    execOrExit(args);
  }
  close(out[1]);
  std::string line;
  char c;
  while (pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (pid < 0) return server;
  const auto colon = line.rfind(':');
  if (line.rfind("listening on", 0) != 0 || colon == std::string::npos) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return server;
  }
  server.pid = pid;
  server.port = std::stoi(line.substr(colon + 1));
  return server;
}

}  // namespace bedwise::testing
