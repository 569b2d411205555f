#pragma once
// The application's only persistence: counts, fetches and makes records of a class on the record
// service. Public surface used by the application and the screens; keep it stable.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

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
  // Answered only after every save of the class queued before the call has finished or failed,
  // so it never gives values older than what was already saved.
  std::shared_ptr<StoredObject> fetchFirstRecord(const std::string& className);

  // The same two off the calling thread: each returns at once, and `done` is later called once,
  // on a thread of the store, with what the blocking form returns. A user interface hands the
  // answer back to its own thread. The store need not outlive the request.
  void countRecordsInBackground(const std::string& className, std::function<void(std::int64_t)> done);
  void fetchFirstRecordInBackground(const std::string& className,
                                    std::function<void(std::shared_ptr<StoredObject>)> done);

  // Keeps every change set in a journal at `path` until the service acknowledges it, and replays
  // what an earlier run left there (in order, under the same request ids) before a fetch of its
  // class is answered. Call once, before the first fetch; the warnings name what of the file could
  // not be read (and was dropped).
  std::vector<std::string> keepJournal(const std::string& path);
  // Blocks until the journal's file holds every change made so far (a quit's last step). True
  // without a journal.
  bool flushJournal();
  // The keys of the change sets the journal holds (not yet acknowledged by the service).
  std::set<std::string> journaledKeys();

  // For a record that other devices change too: an update first reads what the service holds and
  // merges this device's change into it key by key (arrays element by element), so nothing another
  // device stored since the last fetch is overwritten with an older copy. Off: updates send the
  // changed keys as they are (one device, one request).
  void setMergesBeforeWrite(bool merges);

  // Local only: a new object with no values and the new flag set.
  std::shared_ptr<StoredObject> makeRecord(const std::string& className);

  // Blocks until no object of this store has a save queued or running (for an orderly quit, so
  // that a last save is not lost).
  void waitForAllSaves();
  // The keys of the saves still queued or under way, over every object (for telling a person who
  // quits what has not reached the service).
  std::set<std::string> unsavedKeys();

  BackendClient& client();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // what a request in the background needs, kept alive by it
};

}  // namespace bedwise::store
