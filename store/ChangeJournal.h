#pragma once
// The changes the service has not acknowledged yet, kept on disk so that a quit, a logout, a kill or
// a power cut loses none of them: every queued change set of every object, in the order it was
// queued, with the request id it goes out with. A change leaves the journal only when the service
// has acknowledged it. At the next start the store replays what is left, in order and under the
// same request ids, before it answers a fetch of the record.
//
// The file is rewritten whole on every change (a temporary file beside it, flushed, renamed over
// it, the folder flushed), by a thread of its own, so the caller never waits on the disk. Its
// text: a first line "bedwise-journal 1", then one line per change set,
// "<crc32 of the JSON, 8 hex digits> <JSON>", the JSON holding seq, id (the request id), class,
// object (empty before the object was created), local (ties a create to the updates queued after
// it), set (key -> value) and base (key -> the value it replaced, as last known from the service).
// A line whose checksum or JSON does not hold is dropped with a warning; the rest is replayed.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bedwise::store {

struct JournalEntry {
  std::uint64_t sequence = 0;
  std::string requestId;
  std::string className;
  std::string objectId;                       // empty: a create
  std::string localId;                        // the object the set belongs to, for as long as it has no objectId
  std::map<std::string, std::string> values;  // key -> wire text of the new value
  std::map<std::string, std::string> bases;   // key -> wire text of the value it replaced

  bool operator==(const JournalEntry&) const = default;
};

// The journal's text for these entries, and back. Reading drops each line that does not hold
// (named in `warnings`) and keeps the others.
std::string journalText(const std::vector<JournalEntry>& entries);
std::vector<JournalEntry> readJournalText(const std::string& text, std::vector<std::string>* warnings);

class ChangeJournal {
 public:
  // Reads the file (a missing file is an empty journal; an unreadable one is set aside as
  // "<path>.damaged" with a warning) and starts the writer. Everything read is an orphan until a
  // fetch of its class takes it.
  explicit ChangeJournal(std::string path);
  // Writes what is pending, then stops the writer.
  ~ChangeJournal();
  ChangeJournal(const ChangeJournal&) = delete;
  ChangeJournal& operator=(const ChangeJournal&) = delete;

  // A holder of entries: each object of the store is one, and so is a replay under way.
  std::uint64_t newOwner();
  std::uint64_t nextSequence();
  // The holder's entries are now these (none: it has nothing unacknowledged). Returns at once.
  void setPending(std::uint64_t owner, std::vector<JournalEntry> entries);
  // The holder is gone with entries unacknowledged: they wait for the next fetch of their class.
  void release(std::uint64_t owner);
  // Takes the orphans of a class (in order) for the owner to replay or carry.
  std::vector<JournalEntry> takeOrphans(std::uint64_t owner, const std::string& className);
  // What holders other than `owner` keep for the class (shown by a fresh copy of the record).
  std::vector<JournalEntry> heldByOthers(std::uint64_t owner, const std::string& className) const;
  // Blocks until the file holds everything set so far. False when the last write failed.
  bool flush();

  // Every entry, in order (for tests and the quit message).
  std::vector<JournalEntry> entries() const;
  const std::vector<std::string>& loadWarnings() const { return loadWarnings_; }
  const std::string& path() const { return path_; }

 private:
  void writerLoop();
  std::vector<JournalEntry> allLocked() const;

  const std::string path_;
  std::vector<std::string> loadWarnings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_, written_;
  std::map<std::uint64_t, std::vector<JournalEntry>> byOwner_;  // owner 0: the orphans
  std::uint64_t nextOwner_ = 1, nextSequence_ = 1;
  std::uint64_t version_ = 0, writtenVersion_ = 0;
  bool lastWriteFailed_ = false, stopping_ = false;
  bool fileHoldsEntries_ = false;  // the writer's: whether the file on disk lists anything
  std::thread writer_;
};

}  // namespace bedwise::store
