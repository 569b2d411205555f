/*
 * Keeps unacknowledged change sets in memory by owner and mirrors them to one checksummed text
 * file. The constructor reads that file into owner 0, the orphans, and then starts the writer
 * thread. Callers change the map under mutex_, raise version_ when the set of entries changes, and
 * wake the writer, which copies the entries, releases the lock and writes them. flush() waits for
 * writtenVersion_ to reach the version it saw. Moving entries between owners leaves version_
 * alone, because owners are not part of the file.
 */
#include "store/ChangeJournal.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/PrivateFiles.h"
#include "logging/Log.h"
#include "wire/Json.h"

namespace bedwise::store {

namespace {

constexpr const char* kFirstLine = "bedwise-journal 1";
// A journal beyond this is not ours (a change set is a few kilobytes); it is set aside unread.
constexpr std::size_t kMaxJournalBytes = 64u * 1024 * 1024;

// CRC-32 in its usual reflected form, one table lookup per byte. The initial value and the final
// inversion belong to the result: empty input gives 0 and "123456789" gives cbf43926. A change to
// either makes existing journal lines fail their check.
std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  // The cast matters where char is signed: a byte such as 0xE9 would otherwise be sign-extended
  // before it is mixed in.
  for (const char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The stored texts are already JSON, so they are parsed and nested as values rather than quoted
// again as strings; jsonToTexts dumps them back to text.
wire::Json textsToJson(const std::map<std::string, std::string>& texts) {
  wire::Json object = wire::Json::object();
  for (const auto& [key, text] : texts) {
    auto value = wire::parseJson(text);
    object[key] = value ? std::move(*value) : wire::Json(nullptr);
  }
  return object;
}

bool jsonToTexts(const wire::Json& object, std::map<std::string, std::string>& texts) {
  if (!object.is_object()) return false;
  for (const auto& [key, value] : object.items()) {
    if (value.is_null()) return false;
    texts[key] = value.dump(-1, ' ', false, wire::Json::error_handler_t::replace);
  }
  return true;
}

// Fields are checked before the entry is accepted: seq must be an unsigned number, id and class
// non-empty strings, and set an object with at least one key. object and local must be present but
// may be empty, and base may be absent, since journalText leaves it out when there are no bases.
std::optional<JournalEntry> readEntry(const std::string& json) {
  auto parsed = wire::parseJson(json);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const wire::Json& j = *parsed;
  JournalEntry e;
  const auto text = [&](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  auto seq = j.find("seq");
  if (seq == j.end() || !seq->is_number_unsigned()) return std::nullopt;
  e.sequence = seq->get<std::uint64_t>();
  if (!text("id", e.requestId) || e.requestId.empty() || !text("class", e.className) || e.className.empty() ||
      !text("object", e.objectId) || !text("local", e.localId))
    return std::nullopt;
  auto set = j.find("set"), base = j.find("base");
  if (set == j.end() || !jsonToTexts(*set, e.values) || e.values.empty()) return std::nullopt;
  if (base != j.end() && !jsonToTexts(*base, e.bases)) return std::nullopt;
  return e;
}

}  // namespace

std::string journalText(const std::vector<JournalEntry>& entries) {
  std::string out = kFirstLine;
  out += '\n';
  for (const auto& e : entries) {
    wire::Json j = {{"seq", e.sequence},    {"id", e.requestId},  {"class", e.className},
                    {"object", e.objectId}, {"local", e.localId}, {"set", textsToJson(e.values)}};
    if (!e.bases.empty()) j["base"] = textsToJson(e.bases);
    // The compact dump escapes line breaks inside strings, so an entry takes exactly one line,
    // which the reader's splitting relies on. Invalid UTF-8 is replaced instead of throwing.
    const std::string json = j.dump(-1, ' ', false, wire::Json::error_handler_t::replace);
    // Eight hex digits, the space and the terminating zero fill the ten bytes exactly.
    char sum[10];
    std::snprintf(sum, sizeof sum, "%08x ", crc32(json));
    out += sum;
    out += json;
    out += '\n';
  }
  return out;
}

// A bad line costs only itself, except the first: without the expected heading nothing after it is
// interpreted. Empty text gives no entries and no warning.
std::vector<JournalEntry> readJournalText(const std::string& text, std::vector<std::string>* warnings) {
  std::vector<JournalEntry> out;
  std::size_t at = 0;
  int lineNumber = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const bool whole = end != std::string::npos;
    if (!whole) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    // For a last line without a newline this steps one past the end of the text, which ends the
    // loop.
    at = end + 1;
    ++lineNumber;
    const auto drop = [&](const char* why) {
      if (warnings) warnings->push_back("line " + std::to_string(lineNumber) + ": " + why + "; dropped");
    };
    if (lineNumber == 1) {
      if (line != kFirstLine) {
        drop("not a Bedwise journal");
        return out;
      }
      continue;
    }
    if (line.empty()) continue;
    // Entries are written with a closing newline, so a line without one is a partial write and is
    // dropped before its checksum is looked at.
    if (!whole) {
      drop("cut short");
      continue;
    }
    unsigned sum = 0;
    int used = 0;
    // Ten characters are the least that can hold the checksum, the space and one byte of JSON. The
    // count from %n must be 8, so "12g45678", where the scan stops after two characters, is
    // refused.
    if (line.size() < 10 || line[8] != ' ' ||
        std::sscanf(std::string(line.substr(0, 8)).c_str(), "%8x%n", &sum, &used) != 1 || used != 8) {
      drop("no checksum");
      continue;
    }
    const std::string json(line.substr(9));
    if (crc32(json) != sum) {
      drop("checksum does not match");
      continue;
    }
    auto entry = readEntry(json);
    if (!entry) {
      drop("not a change set");
      continue;
    }
    out.push_back(std::move(*entry));
  }
  // Entries with equal sequence numbers keep their order in the file. The constructor relies on
  // the sort when it takes the last entry as the highest.
  std::stable_sort(out.begin(), out.end(),
                   [](const JournalEntry& a, const JournalEntry& b) { return a.sequence < b.sequence; });
  return out;
}

ChangeJournal::ChangeJournal(std::string path) : path_(std::move(path)) {
  files::removeLeftoverTemporaries(path_);
  const files::FileRead file = files::readPrivateFile(path_, kMaxJournalBytes);
  std::vector<JournalEntry> read;
  if (file.status == files::ReadStatus::Refused) {
    loadWarnings_.push_back(file.error + "; set aside as " + path_ + ".damaged");
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".damaged", ec);
  } else if (file.ok()) {
    std::vector<std::string> lineWarnings;
    read = readJournalText(file.bytes, &lineWarnings);
    for (auto& w : lineWarnings) loadWarnings_.push_back(path_ + ", " + w);
  }
  for (const auto& w : loadWarnings_) BEDWISE_LOG(Warning, Store) << "the journal of unsent changes: " << w;
  if (!read.empty()) {
    // Numbering continues above what was read, so new changes sort after those left from the last
    // run: with 4 and 9 in the file, the next number is 10.
    nextSequence_ = read.back().sequence + 1;
    BEDWISE_LOG(Info, Store) << read.size() << " change set(s) from the last run wait to be sent";
  }
  fileHoldsEntries_ = !read.empty() || !loadWarnings_.empty();
  // No lock is needed up to here, because the writer does not exist yet. It must start last, once
  // the state it reads is in place.
  byOwner_[0] = std::move(read);
  // A journal that lost lines is written again at once without them.
  if (!loadWarnings_.empty()) version_ = 1;
  writer_ = std::thread([this] { writerLoop(); });
}

ChangeJournal::~ChangeJournal() {
  {
    // The flag is set under the lock so that the writer cannot miss it between testing its
    // condition and going to sleep. The join returns after the writer has attempted whatever was
    // still pending.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

std::uint64_t ChangeJournal::newOwner() {
  std::lock_guard lock(mutex_);
  return nextOwner_++;
}

std::uint64_t ChangeJournal::nextSequence() {
  std::lock_guard lock(mutex_);
  return nextSequence_++;
}

// Replaces the owner's whole list; nothing is merged. An owner that took orphans must pass them
// again here for as long as they are unacknowledged, or they leave the journal with this call.
void ChangeJournal::setPending(std::uint64_t owner, std::vector<JournalEntry> entries) {
  {
    std::lock_guard lock(mutex_);
    auto it = byOwner_.find(owner);
    if (entries.empty()) {
      if (it == byOwner_.end()) return;  // nothing held, nothing to write
      byOwner_.erase(it);
    } else {
      byOwner_[owner] = std::move(entries);
    }
    ++version_;
  }
  changed_.notify_all();
}

void ChangeJournal::release(std::uint64_t owner) {
  {
    std::lock_guard lock(mutex_);
    auto it = byOwner_.find(owner);
    // Owner 0 already is the orphan list; going on would append the list to itself and then erase
    // it.
    if (it == byOwner_.end() || owner == 0) return;
    // Adding or erasing other map entries leaves this reference and the iterator valid, as
    // std::map keeps its nodes in place.
    auto& orphans = byOwner_[0];
    for (auto& e : it->second) orphans.push_back(std::move(e));
    byOwner_.erase(owner);
    std::stable_sort(orphans.begin(), orphans.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.sequence < b.sequence; });
  }
  // The file is unchanged: the same entries, another holder.
}

// The entries go to the owner's list and are also returned as a copy, so they stay in the journal
// while the owner works on them. Both partitions keep sequence order, as the orphans are sorted
// already.
std::vector<JournalEntry> ChangeJournal::takeOrphans(std::uint64_t owner, const std::string& className) {
  std::lock_guard lock(mutex_);
  auto& orphans = byOwner_[0];
  std::vector<JournalEntry> taken, left;
  for (auto& e : orphans) (e.className == className ? taken : left).push_back(std::move(e));
  orphans = std::move(left);
  if (!taken.empty()) {
    auto& held = byOwner_[owner];
    held.insert(held.end(), taken.begin(), taken.end());
  }
  return taken;
}

// Orphans count as another holder's entries unless the caller passes 0.
std::vector<JournalEntry> ChangeJournal::heldByOthers(std::uint64_t owner, const std::string& className) const {
  std::vector<JournalEntry> out;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [holder, entries] : byOwner_)
      if (holder != owner)
        for (const auto& e : entries)
          if (e.className == className) out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const JournalEntry& a, const JournalEntry& b) { return a.sequence < b.sequence; });
  return out;
}

bool ChangeJournal::flush() {
  std::unique_lock lock(mutex_);
  // Changes made after this point do not prolong the wait. The comparison is "at least" because
  // one write can cover several versions, for example going from 4 straight to 7.
  const std::uint64_t target = version_;
  written_.wait(lock, [&] { return writtenVersion_ >= target; });
  return !lastWriteFailed_;
}

std::vector<JournalEntry> ChangeJournal::entries() const {
  std::lock_guard lock(mutex_);
  return allLocked();
}

// The caller must hold mutex_. Sorting by sequence merges the owners' lists back into the order in
// which the changes were numbered.
std::vector<JournalEntry> ChangeJournal::allLocked() const {
  std::vector<JournalEntry> all;
  for (const auto& [owner, entries] : byOwner_) all.insert(all.end(), entries.begin(), entries.end());
  std::stable_sort(all.begin(), all.end(),
                   [](const JournalEntry& a, const JournalEntry& b) { return a.sequence < b.sequence; });
  return all;
}

void ChangeJournal::writerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || version_ != writtenVersion_; });
    if (version_ == writtenVersion_) return;  // stopping, all written
    // The version and the entries are copied under one lock, so the number recorded later
    // describes exactly what was written.
    const std::uint64_t version = version_;
    const auto all = allLocked();
    // Disk work runs unlocked, which keeps setPending() and the readers from waiting on it.
    lock.unlock();
    // Several changes made while the last write ran go to disk in one write.
    std::string error;
    bool ok = true;
    if (all.empty()) {
      // Nothing unsent: no file at all, so an empty journal costs nothing at the next start.
      if (fileHoldsEntries_ && ::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        ok = false;
        error = std::string("cannot remove ") + path_ + ": " + std::strerror(errno);
      }
    } else {
      ok = files::writeFileAtomically(path_, journalText(all), &error);
    }
    // After a failure the old value stands, as the file may still list entries. Once the
    // constructor is done only this thread uses the field, so it needs no lock.
    if (ok) fileHoldsEntries_ = !all.empty();
    if (!ok) BEDWISE_LOG(Critical, Store) << "the journal of unsent changes: " << error;
    lock.lock();
    lastWriteFailed_ = !ok;
    // The copied version is recorded, not version_, which may have moved on meanwhile; the wait
    // then ends at once and the loop writes again. A failed write is recorded too, so that flush()
    // returns false instead of blocking and the loop does not spin.
    writtenVersion_ = version;
    written_.notify_all();
  }
}

}  // namespace bedwise::store
