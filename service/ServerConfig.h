#pragma once
// bedwise-server's settings, in rising priority: the settings file
// ($XDG_CONFIG_HOME/bedwise/bedwise.conf, key=value lines), the environment, the command line.
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bedwise::service {

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 1337;
  std::string dataDir;   // SQLite: where records.sqlite3 lives
  std::string database;  // PostgreSQL: a postgresql:// address; when set, dataDir is not used
  int databaseConnections = 8;
  std::string applicationId;
  std::string clientKey;
  std::string tlsCert;  // both set: HTTPS
  std::string tlsKey;
  // Where clients reach the server, for Location headers; empty: the listen address.
  std::string publicUrl;
  int threads = 32;  // workers running requests; connections are read and written by event loops
  int maxConnectionsPerIp = 256;
  bool help = false;
  bool version = false;
};

// Reads the file's app-id=, client-key= and database= lines; the environment's BEDWISE_APP_ID,
// BEDWISE_CLIENT_KEY, BEDWISE_DATA_DIR and BEDWISE_DATABASE; then args (without the program name). getenv is
// injectable for tests. Returns the settings or the reason they cannot be used.
std::variant<ServerConfig, std::string> readServerConfig(const std::vector<std::string>& args,
                                                         const std::function<const char*(const char*)>& getenv);

// 127.0.0.0/8, ::1 and localhost.
bool isLoopbackHost(std::string_view host);

std::string serverUsage();

}  // namespace bedwise::service
