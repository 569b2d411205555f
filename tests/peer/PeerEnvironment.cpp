/*
 * Gets the settings of the parse-server that the peer tests talk to and keeps them in one
 * process-wide variable. SetUp picks a settings file, either a shared one or one written by a peer
 * it starts itself, parses its KEY=value lines and stores the result. From then on peer() hands
 * out a reference to that variable, which holds only defaults before SetUp has run. TearDown stops
 * a peer only when SetUp chose to start it.
 */
#include "PeerEnvironment.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace bedwise::peer {
namespace {

PeerSettings g_settings;

// Runs a program with arguments (no shell) and waits for it; its exit status, or -1.
int runProgram(const std::vector<std::string>& argv) {
  // The pointers borrow from argv's strings, so argv must stay unchanged until the spawn.
  // posix_spawn does not search PATH, so the first element has to be a full path.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status and gives -1, just as a failed start does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, std::string> readSettingsFile(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splitting at the first '=' lets a value contain more of them. One pair of surrounding quotes
    // is dropped, a lone quote is kept, and a repeated key takes its last value.
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    out[line.substr(0, eq)] = value;
  }
  return out;
}

PeerSettings settingsFrom(const std::map<std::string, std::string>& values) {
  PeerSettings s;
  auto get = [&](const char* k) {
    auto it = values.find(k);
    return it == values.end() ? std::string() : it->second;
  };
  s.unavailable = get("PEER_UNAVAILABLE");
  s.url = get("PEER_URL");
  s.appId = get("PEER_APP_ID");
  s.clientKey = get("PEER_CLIENT_KEY");
  s.masterKey = get("PEER_MASTER_KEY");
  s.databaseUri = get("PEER_DATABASE_URI");
  s.serverScript = get("PEER_SERVER_JS");
  // PEER_URL is http://HOST:PORT/1
  const std::string scheme = "http://";
  if (s.url.rfind(scheme, 0) == 0) {
    auto hostPort = s.url.substr(scheme.size(), s.url.find('/', scheme.size()) - scheme.size());
    auto colon = hostPort.rfind(':');
    if (colon != std::string::npos) {
      s.host = hostPort.substr(0, colon);
      s.port = std::atoi(hostPort.substr(colon + 1).c_str());
    }
  }
  return s;
}

std::mt19937_64& rng() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

}  // namespace

const PeerSettings& peer() { return g_settings; }

std::string freshClassName() {
  static const char* digits = "0123456789ABCDEF";
  std::uniform_int_distribution<int> d(0, 15);
  std::string name = "z";
  for (int i = 0; i < 32; ++i) name += digits[d(rng())];
  return name;
}

std::string randomKey() {
  static const char* chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> d(0, 61);
  std::string key;
  for (int i = 0; i < 40; ++i) key += chars[d(rng())];
  return key;
}

void PeerEnvironment::SetUp() {
  std::string file;
  if (const char* shared = std::getenv("BEDWISE_PEER_ENV"); shared && *shared) {
    file = shared;
  } else {
    // Run by hand: a peer of our own, stopped in TearDown.
    setenv("PEER_NPM_DIR", BEDWISE_PEER_NPM_DIR, 0);
    char dir[] = "/tmp/bedwise-peer-test.XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    // Recorded before the script runs, so TearDown also cleans up after a failed start.
    ownSettingsFile_ = std::string(dir) + "/peer.env";
    file = ownSettingsFile_;
    if (runProgram({"/bin/bash", BEDWISE_PEER_SCRIPT, "start", file}) != 0) {
      ADD_FAILURE() << "peer.sh start failed";
    }
  }
  g_settings = settingsFrom(readSettingsFile(file));
  if (g_settings.unavailable.empty() && g_settings.port == 0) {
    ADD_FAILURE() << "no peer settings in " << file << " (did the ctest fixture peer.start run?)";
  }
}

void PeerEnvironment::TearDown() {
  if (ownSettingsFile_.empty()) return;
  // The stop script is given the settings file, so it must run before the directory is removed.
  runProgram({"/bin/bash", BEDWISE_PEER_SCRIPT, "stop", ownSettingsFile_});
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(ownSettingsFile_).parent_path(), ec);
}

}  // namespace bedwise::peer
