#pragma once
// The application's only persistence: counts, fetches and makes records of a class on the record
// service. Public surface used by the application and the screens; keep it stable.
#include <cstdint>
#include <memory>
#include <string>

#include "store/StoredObject.h"

namespace bedwise::store {

class BackendClient;
class SaveTracker;

class RecordStore {
 public:
  explicit RecordStore(std::shared_ptr<BackendClient> client);
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Once, before anything else. Empty values are a programming error (throws std::invalid_argument),
  // and so is an empty class name in the calls below.
  void configureStore(const std::string& applicationId, const std::string& clientKey);

  // Blocks. Number of objects in the class, or -1 when no number was obtained (after retries).
  std::int64_t countRecords(const std::string& className);

  // Blocks. The first object of the class, or nullptr on any failure (an empty class included).
  std::shared_ptr<StoredObject> fetchFirstRecord(const std::string& className);

  // Local only: a new object with no values and the new flag set.
  std::shared_ptr<StoredObject> makeRecord(const std::string& className);

  // Blocks until no object of this store has a save queued or running (for an orderly quit, so
  // that a last save is not lost).
  void waitForAllSaves();

  BackendClient& client();

 private:
  std::shared_ptr<BackendClient> client_;
  std::shared_ptr<SaveTracker> saves_;
};

}  // namespace bedwise::store
