#pragma once
// The StoredObject the store hands out: stored values as the service last confirmed them, the
// pending change sets, the current values, container snapshots and the object's serial save queue.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "store/ChangeSet.h"
#include "store/Json.h"
#include "store/StoredObject.h"
#include "time/Date.h"

namespace bedwise::store {

class BackendClient;

// Counts the save runners of every object of one store, so a quitting application can wait for
// the last save to reach the service.
class SaveTracker {
 public:
  void runnerStarted();
  void runnerEnded();
  void waitIdle();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int runners_ = 0;
};

class RecordObject final : public StoredObject {
 public:
  struct Private {};  // only make() and fromResponse() build objects
  RecordObject(Private, std::shared_ptr<BackendClient> client, std::shared_ptr<SaveTracker> tracker,
               std::string className);

  static std::shared_ptr<RecordObject> make(std::shared_ptr<BackendClient> client, std::shared_ptr<SaveTracker> tracker,
                                            std::string className);
  // One element of a find response; nothing when it is not an object with a text objectId.
  static std::shared_ptr<RecordObject> fromResponse(std::shared_ptr<BackendClient> client,
                                                    std::shared_ptr<SaveTracker> tracker, std::string className,
                                                    const Value& element);

  Value readKey(const std::string& key) const override;
  void writeKey(const std::string& key, Value value) override;
  void queueSave() override;
  void waitForSaves() override;

  const std::string& className() const override { return className_; }
  std::optional<std::string> objectId() const override;
  bool isNew() const override;
  std::optional<Date> createdAt() const;
  std::optional<Date> updatedAt() const;

 private:
  void writeLocked(const std::string& key, Value value);
  void runSaves();
  void saveOnce();
  // False when a save's answer lacks what its request kind must give back (then the save failed).
  static bool answerUsable(const Dictionary* body, bool wasCreate);
  // Takes the answer's identifier, timestamps and keys; the containers it sent back replace the
  // entries of `confirmed` (key -> encoded content the service holds).
  void mergeAnswerLocked(const Dictionary& body, std::map<std::string, std::string>& confirmed);
  void rebuildCurrentLocked();

  const std::shared_ptr<BackendClient> client_;
  const std::shared_ptr<SaveTracker> tracker_;
  const std::string className_;

  mutable std::mutex mutex_;  // guards everything below
  std::optional<std::string> objectId_;
  std::optional<Date> createdAt_, updatedAt_;
  std::map<std::string, Value> stored_;
  std::deque<ChangeSet> pending_{1};  // never empty; the front belongs to a running save
  std::map<std::string, Value> current_;
  bool new_ = false;
  std::map<std::string, std::string> snapshots_;  // key -> encoded content of its container

  // The save queue: saves are counted, a single runner thread works through them in order.
  std::mutex queueMutex_;
  std::condition_variable queueDone_;
  std::uint64_t queued_ = 0, finished_ = 0;
  bool runnerActive_ = false;
};

}  // namespace bedwise::store
