#pragma once
// The storage engine on PostgreSQL: one database that any number of servers share. Objects live in
// one table keyed by class and objectId with their keys as jsonb; an update merges its keys into
// the stored ones in one statement, so writers on different servers never lose each other's keys.
// Writes that arrive together share one transaction and one commit flush (group commit), each in
// its own savepoint so a failing one is undone alone; each is answered only after that commit.
// The schema is made and migrated under an advisory lock by the first connection made. Each process
// keeps a fixed pool of connections with prepared statements, made and remade by a thread of its
// own, so a request never waits for a connection to be made. Every wait on the database (a free
// connection, a statement, a COMMIT waiting for synchronous replication, a place in the
// group-commit queue) ends by the request's deadline; past it the request gets StorageUnavailable.
// A database out of reach, at start or later, gives StorageUnavailable until it is back, with no
// restart needed; fault() says what is wrong without waiting on the database.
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
  // The longest a request waits on the database, all its waits together (a free connection, its
  // place in the group-commit queue, every statement, the COMMIT).
  std::chrono::milliseconds deadline{5000};
  // Longest a statement may run on the database server, a safety net for statements whose
  // connection was dropped at a deadline and that the server has not yet noticed.
  std::chrono::milliseconds statementTimeout{10000};
  // How long the health check's own probe may wait before the health answer says the database
  // does not answer; the health answer itself never waits.
  std::chrono::milliseconds healthDeadline{1000};
};

class PostgresStorage final : public Storage {
 public:
  // The schema version this server writes; a database at a later version is refused.
  static constexpr int kSchemaVersion = 1;

  // Tries once to connect and make or migrate the schema. A database out of reach is logged and
  // tried again in the background (the storage answers StorageUnavailable until then); throws
  // std::runtime_error for anything else (a later schema, bad settings).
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
  // What is wrong, from the latest outcomes and the health probe, never waiting on the database:
  // "no writable database", "writes wait for synchronous replication", "the database cannot be
  // reached", "the database does not answer in time"; empty when sound.
  std::string fault() override;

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
