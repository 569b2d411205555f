#pragma once
// bedwise-server's settings, in rising priority: the settings file
// ($XDG_CONFIG_HOME/bedwise/bedwise.conf, read by config/SettingsFile.h the way the application
// reads it), the environment, the command line.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "service/RequestHandler.h"

namespace bedwise::service {

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 1337;
  std::string dataDir;   // SQLite: where records.sqlite3 lives
  std::string database;  // PostgreSQL: a postgresql:// address; when set, dataDir is not used
  int databaseConnections = 8;
  int databaseTimeoutMs = 5000;  // the longest a request waits on PostgreSQL
  std::string applicationId;
  std::string clientKey;
  std::string tlsCert;  // both set: HTTPS
  std::string tlsKey;
  // Where clients reach the server, for Location headers; empty: the listen address.
  std::string publicUrl;
  int threads = 32;  // workers running requests; connections are read and written by event loops
  int maxConnectionsPerIp = 256;
  // What one write may ask of the single writer (see HandlerSettings).
  std::int64_t maxKeysPerWrite = static_cast<std::int64_t>(kMostKeysPerWrite);
  std::int64_t maxKeyLength = 128;
  std::int64_t maxKeysPerClass = kMostKeysPerClass;
  std::int64_t maxObjectBytes = 1024 * 1024;
  bool help = false;
  bool version = false;
};

struct ServerConfigReading {
  ServerConfig config;                // to be used only when error is empty
  std::string error;                  // why the settings cannot be used
  std::vector<std::string> warnings;  // from the settings file; said before the error, if any
};

// Reads the file's app-id=, client-key= and database= lines; the environment's BEDWISE_APP_ID,
// BEDWISE_CLIENT_KEY, BEDWISE_DATA_DIR and BEDWISE_DATABASE; then args (without the program name).
// --help and --version (-h, -v) win over everything and read no file. getenv is injectable for tests.
ServerConfigReading readServerConfig(const std::vector<std::string>& args,
                                     const std::function<const char*(const char*)>& getenv);

std::string serverUsage();

}  // namespace bedwise::service
