#pragma once
// The record service's storage: one SQLite file in WAL mode with full sync. Objects are kept per
// class as JSON text with their two times; a per-class table remembers the type each key was first
// stored with; answers to requests that carried a request id are kept for replaying retries.
// Every statement is prepared once with bound parameters: no SQL text is ever built from input.
// Thread-safe: writes are serialised on one connection, reads use a small pool of connections.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bedwise::service {

// One stored object. data is a JSON object holding only the object's own keys.
struct StoredRow {
  std::string objectId;
  std::int64_t createdMs = 0;  // milliseconds since 1970 UTC
  std::int64_t updatedMs = 0;
  std::string data;
};

// The answer given to a request that carried a request id, kept to answer its retries.
struct RememberedAnswer {
  std::string method;  // the request's method and path, to tell a reused id from a retry
  std::string path;
  int status = 0;
  std::string body;
  std::string location;  // empty when the answer had no Location header
};

// Makes dir and its missing parents (new ones private to this user). Throws std::runtime_error.
void makeDirectories(const std::string& dir);

enum class FindOrder { Inserted, InsertedDescending, Updated, UpdatedDescending };

// The operations open to a write; valid only inside Database::write.
class WriteTransaction {
 public:
  virtual ~WriteTransaction() = default;
  virtual std::optional<RememberedAnswer> answerFor(const std::string& requestId, std::int64_t notBeforeMs) = 0;
  virtual void rememberAnswer(const std::string& requestId, std::int64_t atMs, const RememberedAnswer& answer) = 0;
  virtual std::optional<std::string> keyType(const std::string& className, const std::string& key) = 0;
  virtual void setKeyType(const std::string& className, const std::string& key, const std::string& type) = 0;
  // False when the class already holds an object with this id.
  virtual bool insertObject(const std::string& className, const StoredRow& row) = 0;
  virtual std::optional<StoredRow> object(const std::string& className, const std::string& objectId) = 0;
  virtual void updateObject(const std::string& className, const std::string& objectId, std::int64_t updatedMs,
                            const std::string& data) = 0;
  // False when there was no such object.
  virtual bool deleteObject(const std::string& className, const std::string& objectId) = 0;
};

class Database {
 public:
  // Opens or creates the database file (mode 0600). Throws std::runtime_error on failure.
  explicit Database(const std::string& file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs body inside one transaction, committed when body returns true, rolled back when it returns
  // false or throws. Returns body's result; throws std::runtime_error when SQLite fails.
  bool write(const std::function<bool(WriteTransaction&)>& body);

  // Answers remembered before cutoffMs are dropped.
  void forgetAnswersBefore(std::int64_t cutoffMs);

  std::int64_t count(const std::string& className);
  std::vector<StoredRow> find(const std::string& className, FindOrder order, std::int64_t limit, std::int64_t skip);
  std::optional<StoredRow> get(const std::string& className, const std::string& objectId);

  // "ok" when SQLite finds the file sound, else its findings.
  std::string integrityCheck();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace bedwise::service
