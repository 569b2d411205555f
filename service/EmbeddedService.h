#pragma once
// The embedded record service: the same request handler bedwise-server serves over HTTP, run
// in-process on a SQLite database in a data directory (or on another storage engine). No port is
// opened.
#include <memory>
#include <string>

#include "wire/Http.h"

namespace bedwise::service {

class Storage;

class EmbeddedService {
 public:
  // The address the client is configured with when it talks to the embedded service.
  static constexpr const char* kAddress = "http://embedded.invalid/";
  // The database file inside the data directory (bedwise-server uses the same name).
  static constexpr const char* kDatabaseFileName = "records.sqlite3";

  // Opens (creating when needed) the database in dataDir, accepting only these credentials.
  // Throws std::runtime_error when the database cannot be opened.
  EmbeddedService(const std::string& dataDir, const std::string& applicationId, const std::string& clientKey);
  // The same on a storage engine of the caller's choice.
  EmbeddedService(std::unique_ptr<Storage> storage, const std::string& applicationId, const std::string& clientKey);
  ~EmbeddedService();
  EmbeddedService(const EmbeddedService&) = delete;
  EmbeddedService& operator=(const EmbeddedService&) = delete;

  // A transport that hands each request to the handler directly. Thread-safe.
  std::shared_ptr<wire::Transport> transport();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace bedwise::service
