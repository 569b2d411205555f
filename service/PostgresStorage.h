#pragma once
// The storage engine on PostgreSQL: one database that any number of servers share. Objects live in
// one table keyed by class and objectId with their keys as jsonb; an update merges its keys into
// the stored ones in one statement, so writers on different servers never lose each other's keys.
// Writes that arrive together share one transaction and one commit flush (group commit), each in
// its own savepoint so a failing one is undone alone; each is answered only after that commit.
// The schema is made and migrated at start under an advisory lock. Each process keeps a fixed pool
// of connections with prepared statements; every wait is bounded, and a database out of reach gives
// StorageUnavailable until it is back, with no restart needed.
#include <chrono>
#include <memory>
#include <string>

#include "service/Storage.h"

namespace bedwise::service {

struct PostgresSettings {
  // A libpq connection string: "postgresql://user@host:port/db?..." or "host=... dbname=...". A
  // password in it is used but never logged; libpq's own PGPASSWORD and ~/.pgpass serve as well.
  std::string connection;
  int connections = 8;  // the pool's fixed size
  // How long a request waits for a free connection, and for a connection to be made.
  std::chrono::milliseconds waitForConnection{5000};
  // Longest a statement (a lock wait included) may run.
  std::chrono::milliseconds statementTimeout{10000};
};

class PostgresStorage final : public Storage {
 public:
  // The schema version this server writes; a database at a later version is refused.
  static constexpr int kSchemaVersion = 1;

  // Connects and makes or migrates the schema. Throws StorageUnavailable when the database cannot
  // be reached, std::runtime_error for anything else (a later schema, bad settings).
  explicit PostgresStorage(PostgresSettings settings);
  ~PostgresStorage() override;
  PostgresStorage(const PostgresStorage&) = delete;
  PostgresStorage& operator=(const PostgresStorage&) = delete;

  bool write(const std::function<bool(WriteTransaction&)>& body) override;
  void forgetAnswersBefore(std::int64_t cutoffMs) override;
  std::int64_t count(const std::string& className) override;
  std::vector<StoredRow> find(const std::string& className, FindOrder order, std::int64_t limit,
                              std::int64_t skip) override;
  std::optional<StoredRow> get(const std::string& className, const std::string& objectId) override;

  // Writes waiting for the next batch (one batch runs at a time in a process).
  std::size_t queuedWrites() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// True for the connection strings PostgresStorage takes as an address: postgresql:// or postgres://.
bool isPostgresAddress(const std::string& text);

// The connection string as it may be shown: host, port, database and user only, never a password.
std::string describePostgresConnection(const std::string& connection);

}  // namespace bedwise::service
