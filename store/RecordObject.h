#pragma once
// The StoredObject the store hands out: stored values as the service last confirmed them, the
// pending change sets, the current values, container snapshots and the object's serial save queue.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "store/ChangeJournal.h"
#include "store/ChangeSet.h"
#include "store/StoredObject.h"
#include "time/Date.h"
#include "wire/Json.h"

namespace bedwise::store {

class BackendClient;

// Keeps account of the saves of every object of one store: a quitting application waits for the
// last save to reach the service, and a fetch of a class waits for the saves of that class queued
// before it, so it never answers with values older than what the application has already saved.
class RecordObject;

class SaveTracker {
 public:
  // A save of an object of the class was queued; the ticket names it until it has finished.
  std::uint64_t saveQueued(const std::string& className);
  void saveFinished(const std::string& className, std::uint64_t ticket);
  // The ticket the next save will get: saves queued from now on have this one or a later one.
  std::uint64_t nextTicket();
  // Blocks until every save of the class with a ticket before `ticket` has finished (or failed).
  void waitForSavesBefore(const std::string& className, std::uint64_t ticket);

  // A save runner began for the object; the number names it until runnerEnded.
  std::uint64_t runnerStarted(const std::shared_ptr<RecordObject>& object);
  void runnerEnded(std::uint64_t runner);
  // The keys of the saves queued or running now, over every object of the store.
  std::set<std::string> unsavedKeys();
  // Blocks until no save runner is left.
  void waitIdle();

  // Whether an update first reads the service's copy and merges with it (a record other devices
  // may change too).
  void setMergesBeforeWrite(bool merges) { mergesBeforeWrite_ = merges; }
  bool mergesBeforeWrite() const { return mergesBeforeWrite_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t nextTicket_ = 1;
  std::map<std::string, std::set<std::uint64_t>> outstanding_;  // class -> tickets not yet finished
  std::uint64_t nextRunner_ = 1;
  std::map<std::uint64_t, std::weak_ptr<RecordObject>> saving_;  // the objects of the running runners
  std::atomic<bool> mergesBeforeWrite_{false};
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
                                                    const wire::Value& element);

  ~RecordObject() override;
  RecordObject(const RecordObject&) = delete;
  RecordObject& operator=(const RecordObject&) = delete;

  // From now on every change set of this object is kept in the journal until the service has
  // acknowledged it. `carried`: change sets of an earlier run this object takes over (shown at
  // once, sent with its next save); `shown`: changes other objects of the store still hold for this
  // record, shown here as the values it will have. Call once, before the object is shared.
  void attachJournal(std::shared_ptr<ChangeJournal> journal, const std::vector<JournalEntry>& carried,
                     const std::vector<JournalEntry>& shown);

  wire::Value readKey(const std::string& key) const override;
  std::vector<std::string> keys() const override;
  void writeKey(const std::string& key, wire::Value value) override;
  void queueSave() override;
  void waitForSaves() override;

  const std::string& className() const override { return className_; }
  std::optional<std::string> objectId() const override;
  bool isNew() const override;
  // The keys of this object's saves that are queued or under way.
  std::set<std::string> unsavedKeys() const;
  std::optional<Date> createdAt() const;
  std::optional<Date> updatedAt() const;

 private:
  void writeLocked(const std::string& key, wire::Value value);
  // Containers whose content differs from their snapshot count as written again.
  void noticeInPlaceEditsLocked(std::map<std::string, std::string>& encodedNow);
  void runSaves();
  // Runs the waiting save; the lock is released while its request is under way.
  void saveOnceLocked(std::unique_lock<std::mutex>& lock);
  // False when a save's answer lacks what its request kind must give back (then the save failed).
  static bool answerUsable(const wire::Dictionary* body, bool wasCreate);
  // Takes the answer's identifier, timestamps and keys; the containers it sent back replace the
  // entries of `confirmed` (key -> encoded content the service holds).
  void mergeAnswerLocked(const wire::Dictionary& body, std::map<std::string, std::string>& confirmed);
  void rebuildCurrentLocked();
  // The base a set records for a key it changes: the key's content as this object showed it.
  std::optional<std::string> viewTextLocked(const std::string& key) const;
  // Before an update goes out: what the service holds now, merged key by key with the change.
  // Called and returns with the lock held; releases it while the request is under way.
  void mergeWithServiceLocked(std::unique_lock<std::mutex>& lock);
  // Hands the journal this object's unacknowledged change sets.
  void journalLocked();
  void giveIdentityLocked(ChangeSet& set);
  bool pendingLaterLocked(const std::string& key) const;

  const std::shared_ptr<BackendClient> client_;
  const std::shared_ptr<SaveTracker> tracker_;
  const std::string className_;

  // Guards everything below. No container's content is read under it by a save: a save sends the
  // wire text taken when it was queued.
  mutable std::mutex mutex_;
  std::optional<std::string> objectId_;
  std::optional<Date> createdAt_, updatedAt_;
  std::map<std::string, wire::Value> stored_;
  std::optional<ChangeSet> running_;  // the changes of the save under way
  std::optional<ChangeSet> waiting_;  // queued, not started: later queueSave calls add to it
  std::uint64_t waitingTicket_ = 0;
  ChangeSet open_;  // written since the last queueSave
  std::map<std::string, wire::Value> current_;
  bool new_ = false;
  std::map<std::string, std::string> snapshots_;  // key -> encoded content of its container

  // The save queue: one runner thread works through the saves in order.
  std::condition_variable queueDone_;
  std::uint64_t queued_ = 0, finished_ = 0;
  bool runnerActive_ = false;

  std::shared_ptr<ChangeJournal> journal_;
  std::uint64_t journalOwner_ = 0;
  std::string localId_;  // names the object in the journal until it has an objectId
};

}  // namespace bedwise::store
