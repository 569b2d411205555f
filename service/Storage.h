#pragma once
// What the request handler needs of a storage engine. Objects are kept per class with their two
// times and their own keys as one JSON object; a per-class table remembers the type each key was
// first stored with; answers to requests that carried a request id are kept for replaying retries,
// written in the same transaction as the write they answer. Engines: SqliteStorage (one file) and
// PostgresStorage (one database shared by any number of servers).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "wire/Json.h"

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

enum class FindOrder { Inserted, InsertedDescending, Updated, UpdatedDescending };

// A find stops once it holds this much object data (and always holds the first object): a client
// asking for many large objects pages on with skip instead of making the server hold them all.
inline constexpr std::size_t kMaxFindBytes = 2 * 1024 * 1024;

// The database cannot be reached or cannot take the work now; the same request may succeed later.
// Nothing of the request was stored, or its outcome is unknown (a commit cut off): a retry carrying
// the same request id is answered correctly either way.
class StorageUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The storage itself fails (full, read-only, its file gone): said to the client in these words,
// which hold no path or internal detail. Nothing of the request was stored.
class StorageFault : public StorageUnavailable {
 public:
  StorageFault(const char* clientMessage, const std::string& detail)
      : StorageUnavailable(detail), clientMessage_(clientMessage) {}
  const char* clientMessage() const { return clientMessage_; }

 private:
  const char* clientMessage_;
};

// The engine cannot keep this value as sent (PostgreSQL text cannot hold U+0000). Nothing was stored.
class ValueNotStorable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The operations open to a write; valid only inside Storage::write.
class WriteTransaction {
 public:
  virtual ~WriteTransaction() = default;
  // The answer remembered for the id at notBeforeMs or later. Two writes carrying the same id are
  // serialised from here on, so a retry that arrives while the first is still running waits for it.
  virtual std::optional<RememberedAnswer> answerFor(const std::string& requestId, std::int64_t notBeforeMs) = 0;
  virtual void rememberAnswer(const std::string& requestId, std::int64_t atMs, const RememberedAnswer& answer) = 0;
  // For each (key, type): the type on record for the key in the class, in the same order; a key
  // without one gets the given type recorded, which is then returned for it.
  virtual std::vector<std::string> claimKeyTypes(const std::string& className,
                                                 const std::vector<std::pair<std::string, std::string>>& keyTypes) = 0;
  // False when the class already holds an object with this id.
  virtual bool insertObject(const std::string& className, const StoredRow& row) = 0;
  // Sets the keys of `set` (a JSON object) and removes the keys in `remove` from the object's data,
  // leaving its other keys, and sets its update time; one step, so concurrent merges of different
  // keys never lose each other's. False when there is no such object.
  virtual bool mergeObject(const std::string& className, const std::string& objectId, std::int64_t updatedMs,
                           const wire::Json& set, const std::vector<std::string>& remove) = 0;
  // False when there was no such object.
  virtual bool deleteObject(const std::string& className, const std::string& objectId) = 0;
  // How many keys the class has a type on record for (what claimKeyTypes claimed so far included).
  virtual std::int64_t keyCount(const std::string& className) = 0;
  // The size of the object's stored data in bytes; 0 when there is no such object.
  virtual std::int64_t objectBytes(const std::string& className, const std::string& objectId) = 0;
};

// Thread-safe. Every failure is an exception: StorageUnavailable when it is worth retrying,
// ValueNotStorable for a value the engine cannot keep, std::runtime_error for the rest.
class Storage {
 public:
  virtual ~Storage() = default;

  // Runs body inside one transaction, committed when body returns true, rolled back when it returns
  // false or throws; returns body's result. An engine may roll back and run body again after a
  // conflict with another writer, so body keeps no state across runs except through what it sets
  // afresh on each run.
  virtual bool write(const std::function<bool(WriteTransaction&)>& body) = 0;

  // Answers remembered before cutoffMs are dropped.
  virtual void forgetAnswersBefore(std::int64_t cutoffMs) = 0;

  // Empty while the storage is sound; else what is wrong with it, for the health answer.
  virtual std::string fault() { return {}; }

  virtual std::int64_t count(const std::string& className) = 0;
  virtual std::vector<StoredRow> find(const std::string& className, FindOrder order, std::int64_t limit,
                                      std::int64_t skip) = 0;
  virtual std::optional<StoredRow> get(const std::string& className, const std::string& objectId) = 0;
};

}  // namespace bedwise::service
