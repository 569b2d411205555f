#pragma once
// What the service tests share: a temporary directory, a bedwise-server child process on a free
// loopback port, and one-line requests through any Transport.
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ServerLaunch.h"
#include "tests/support/TempDir.h"
#include "tests/unit/service/TestStorage.h"
#include "wire/Http.h"
#include "wire/Json.h"

namespace bedwise::servicetest {

using bedwise::testing::execOrExit;

inline constexpr const char* kAppId = "SvcAppIdSvcAppIdSvcAppIdSvcAppIdSvcAppId";
inline constexpr const char* kClientKey = "SvcKeySvcKeySvcKeySvcKeySvcKeySvcKeySvcK";

using TempDir = bedwise::testing::TempDir;

inline std::string readWholeFile(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// bedwise-server started on 127.0.0.1 with a free port, its log (stderr) going to a file. Its
// records live where the data directory stands for (TestStorage.h), unless extraArgs name a
// --database of their own.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& dataDir, std::vector<std::string> extraArgs = {}, std::string logFile = {})
      : log_(logFile.empty() ? dataDir + ".log" : std::move(logFile)) {
    std::vector<std::string> args = {BEDWISE_SERVER_PATH, "--listen", "127.0.0.1:0", "--app-id", kAppId,
                                     "--client-key",      kClientKey};
    bool ownDatabase = false;
    for (const auto& a : extraArgs) ownDatabase = ownDatabase || a == "--database";
    if (!ownDatabase)
      for (auto& a : storageArgs(dataDir)) args.push_back(std::move(a));
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const testing::LaunchedServer launched = testing::launchServer(std::move(args), log_);
    if (launched.pid < 0) throw std::runtime_error("bedwise-server did not start: " + readWholeFile(log_));
    pid_ = launched.pid;
    port_ = launched.port;
  }
  ~ServerProcess() { stop(SIGKILL); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& logFile() const { return log_; }
  pid_t pid() const { return pid_; }

  // Sends the signal and reaps the child; its exit status, or -signal when a signal ended it.
  int stop(int sig) {
    if (pid_ <= 0) return status_;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return status_;
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
  int status_ = 0;
};

inline wire::Headers credentials(const char* appId = kAppId, const char* clientKey = kClientKey) {
  return {{"X-Parse-Application-Id", appId}, {"X-Parse-Client-Key", clientKey}};
}

// One exchange; a transport failure shows as status 0 with the transport's description as body.
inline wire::HttpResponse call(wire::Transport& t, const std::string& base, const std::string& method,
                               const std::string& path, const std::string& body = {},
                               wire::Headers headers = credentials()) {
  if (!body.empty() && !wire::findHeader(headers, "Content-Type"))
    headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  auto result = t.perform(wire::HttpRequest{method, base + path, headers, body});
  if (!result.response) return wire::HttpResponse{0, {}, result.error};
  return *result.response;
}

inline wire::Json jsonOf(const wire::HttpResponse& r) {
  auto j = wire::parseJson(r.body);
  return j ? *j : wire::Json();
}

}  // namespace bedwise::servicetest
