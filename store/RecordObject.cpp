#include "store/RecordObject.h"

#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "logging/Log.h"
#include "store/BackendClient.h"
#include "store/InstallationId.h"
#include "store/Merge.h"

namespace bedwise::store {

namespace {

// createdAt / updatedAt: plain timestamp texts (unreadable ones read as 1970-01-01T00:00:00Z);
// a typed date is taken as well.
std::optional<Date> readTimestamp(const wire::Dictionary& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (auto* text = it->second.asText()) return wire::parseIsoDate(*text).value_or(Date{});
  return it->second.asDate();
}

// The service's id of an object, if it is one: it becomes a segment of the object's path and
// appears in log lines, so anything but letters and digits, of a sane length, is not taken.
const std::string* objectIdIn(const wire::Dictionary& object) {
  auto it = object.find("objectId");
  if (it == object.end()) return nullptr;
  const std::string* id = it->second.asText();
  return id && wire::isObjectIdText(*id) ? id : nullptr;
}

bool isObjectField(const std::string& key) { return key == "objectId" || key == "createdAt" || key == "updatedAt"; }

}  // namespace

void ChangeSet::encodeAll() {
  for (const auto& [k, v] : values_)
    if (!encoded_.count(k)) encoded_[k] = wire::encodeText(v);
}

std::uint64_t SaveTracker::saveQueued(const std::string& className) {
  std::lock_guard lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  outstanding_[className].insert(ticket);
  return ticket;
}

void SaveTracker::saveFinished(const std::string& className, std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  auto it = outstanding_.find(className);
  if (it == outstanding_.end()) return;
  it->second.erase(ticket);
  if (it->second.empty()) outstanding_.erase(it);
  changed_.notify_all();
}

std::uint64_t SaveTracker::nextTicket() {
  std::lock_guard lock(mutex_);
  return nextTicket_;
}

void SaveTracker::waitForSavesBefore(const std::string& className, std::uint64_t before) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    auto it = outstanding_.find(className);
    return it == outstanding_.end() || *it->second.begin() >= before;
  });
}

std::uint64_t SaveTracker::runnerStarted(const std::shared_ptr<RecordObject>& object) {
  std::lock_guard lock(mutex_);
  const std::uint64_t runner = nextRunner_++;
  saving_[runner] = object;
  return runner;
}

void SaveTracker::runnerEnded(std::uint64_t runner) {
  std::lock_guard lock(mutex_);
  saving_.erase(runner);
  changed_.notify_all();
}

void SaveTracker::waitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return saving_.empty(); });
}

std::set<std::string> SaveTracker::unsavedKeys() {
  std::vector<std::shared_ptr<RecordObject>> objects;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [runner, weak] : saving_)
      if (auto o = weak.lock()) objects.push_back(std::move(o));
  }
  std::set<std::string> keys;
  for (const auto& o : objects) keys.merge(o->unsavedKeys());
  return keys;
}

std::set<std::string> RecordObject::unsavedKeys() const {
  std::lock_guard lock(mutex_);
  std::set<std::string> keys;
  for (const ChangeSet* set : {running_ ? &*running_ : nullptr, waiting_ ? &*waiting_ : nullptr})
    if (set)
      for (const auto& [k, v] : set->values()) keys.insert(k);
  return keys;
}

RecordObject::RecordObject(Private, std::shared_ptr<BackendClient> client, std::shared_ptr<SaveTracker> tracker,
                           std::string className)
    : client_(std::move(client)), tracker_(std::move(tracker)), className_(std::move(className)) {}

std::shared_ptr<RecordObject> RecordObject::make(std::shared_ptr<BackendClient> client,
                                                 std::shared_ptr<SaveTracker> tracker, std::string className) {
  auto o = std::make_shared<RecordObject>(Private{}, std::move(client), std::move(tracker), std::move(className));
  o->new_ = true;
  return o;
}

RecordObject::~RecordObject() {
  // Whatever is still unacknowledged waits in the journal for the next fetch of the class.
  if (journal_) journal_->release(journalOwner_);
}

void RecordObject::attachJournal(std::shared_ptr<ChangeJournal> journal, const std::vector<JournalEntry>& carried,
                                 const std::vector<JournalEntry>& shown) {
  std::lock_guard lock(mutex_);
  journal_ = std::move(journal);
  if (!journal_) return;
  journalOwner_ = journal_->newOwner();
  localId_ = randomUuid();
  const auto take = [this](const JournalEntry& e, bool own) {
    ChangeSet set;
    for (const auto& [k, text] : e.values) {
      auto value = wire::parseValue(text);
      if (!value || value->isNull()) continue;
      if (!own) {
        // Another object sends it; this one shows it as the record will be.
        stored_[k] = *value;
        if (value->isContainer()) snapshots_[k] = text;
        continue;
      }
      if (auto base = e.bases.find(k); base != e.bases.end()) set.setBase(k, base->second);
      set.set(k, std::move(*value));
      set.setEncoded(k, text);
    }
    if (!own || set.empty()) return;
    if (open_.empty()) {
      // The same content as the request it was last sent in: the same request.
      set.requestId = e.requestId;
      set.sequence = e.sequence;
      open_ = std::move(set);
    } else {
      open_.takeNewer(std::move(set));
      open_.requestId.clear();
    }
  };
  for (const auto& e : shown) take(e, false);
  for (const auto& e : carried) take(e, true);
  for (const auto& [k, v] : open_.values())
    if (v.isContainer()) snapshots_[k] = open_.encoded().at(k);
  rebuildCurrentLocked();
  journalLocked();
}

void RecordObject::giveIdentityLocked(ChangeSet& set) {
  if (set.requestId.empty()) set.requestId = randomUuid();
  if (set.sequence == 0) set.sequence = journal_ ? journal_->nextSequence() : 1;
}

void RecordObject::journalLocked() {
  if (!journal_) return;
  std::vector<JournalEntry> entries;
  const std::string objectId = objectId_.value_or(std::string());
  for (ChangeSet* set : {running_ ? &*running_ : nullptr, waiting_ ? &*waiting_ : nullptr, &open_}) {
    if (!set || set->empty()) continue;
    JournalEntry e;
    // Only what is already in wire form: a key written since the last queueSave is journaled when
    // it is queued, on the thread that owns its containers.
    for (const auto& [k, text] : set->encoded()) e.values[k] = text;
    if (e.values.empty()) continue;
    for (const auto& [k, text] : set->bases())
      if (e.values.count(k)) e.bases[k] = text;
    giveIdentityLocked(*set);
    e.sequence = set->sequence;
    e.requestId = set->requestId;
    e.className = className_;
    e.objectId = objectId;
    e.localId = localId_;
    entries.push_back(std::move(e));
  }
  journal_->setPending(journalOwner_, std::move(entries));
}

std::optional<std::string> RecordObject::viewTextLocked(const std::string& key) const {
  if (auto snap = snapshots_.find(key); snap != snapshots_.end()) return snap->second;
  auto it = current_.find(key);
  if (it == current_.end() || it->second.isContainer()) return std::nullopt;
  return wire::encodeText(it->second);
}

std::shared_ptr<RecordObject> RecordObject::fromResponse(std::shared_ptr<BackendClient> client,
                                                         std::shared_ptr<SaveTracker> tracker, std::string className,
                                                         const wire::Value& element) {
  const auto fields = element.asDictionary();
  if (!fields) return nullptr;
  const std::string* id = objectIdIn(*fields);
  if (!id) return nullptr;
  auto o = std::make_shared<RecordObject>(Private{}, std::move(client), std::move(tracker), std::move(className));
  o->objectId_ = *id;
  o->createdAt_ = readTimestamp(*fields, "createdAt");
  o->updatedAt_ = readTimestamp(*fields, "updatedAt");
  if (!o->updatedAt_) o->updatedAt_ = o->createdAt_;
  for (const auto& [k, v] : *fields)
    if (!isObjectField(k)) o->stored_[k] = v;
  o->current_ = o->stored_;
  for (const auto& [k, v] : o->current_)
    if (v.isContainer()) o->snapshots_[k] = wire::encodeText(v);
  return o;
}

wire::Value RecordObject::readKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = current_.find(key);
  return it == current_.end() ? wire::Value() : it->second;
}

std::vector<std::string> RecordObject::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(current_.size());
  for (const auto& entry : current_) out.push_back(entry.first);
  return out;
}

void RecordObject::writeKey(const std::string& key, wire::Value value) {
  if (key.empty()) throw std::invalid_argument("writeKey: the key must not be empty");
  if (value.isNull()) throw std::invalid_argument("writeKey: the value of \"" + key + "\" must be present");
  std::lock_guard lock(mutex_);
  writeLocked(key, std::move(value));
}

void RecordObject::writeLocked(const std::string& key, wire::Value value) {
  if (!open_.contains(key))
    if (auto base = viewTextLocked(key)) open_.setBase(key, std::move(*base));
  // New content: the request it was last sent in is not this one any more.
  open_.requestId.clear();
  if (value.isContainer())
    snapshots_[key] = wire::encodeText(value);
  else
    snapshots_.erase(key);
  open_.set(key, value);
  current_[key] = std::move(value);
}

std::optional<std::string> RecordObject::objectId() const {
  std::lock_guard lock(mutex_);
  return objectId_;
}

bool RecordObject::isNew() const {
  std::lock_guard lock(mutex_);
  return new_;
}

std::optional<Date> RecordObject::createdAt() const {
  std::lock_guard lock(mutex_);
  return createdAt_;
}

std::optional<Date> RecordObject::updatedAt() const {
  std::lock_guard lock(mutex_);
  return updatedAt_;
}

void RecordObject::queueSave() {
  std::unique_lock lock(mutex_);
  std::map<std::string, std::string> encodedNow;
  noticeInPlaceEditsLocked(encodedNow);
  // A new object goes out even with nothing written; otherwise a save with nothing to send is none.
  if (open_.empty() && !new_) return;
  // The wire text is taken here, on the caller's thread: the save never reads the containers the
  // caller goes on changing. Containers just encoded above are not encoded twice.
  for (auto& [k, text] : encodedNow)
    if (open_.contains(k)) open_.setEncoded(k, std::move(text));
  open_.encodeAll();
  if (waiting_) {
    // Not started yet: it takes these keys too, so quick saves give at most one request each.
    waiting_->takeNewer(std::move(open_));
    open_ = ChangeSet();
    journalLocked();
    return;
  }
  waiting_ = std::move(open_);
  open_ = ChangeSet();
  giveIdentityLocked(*waiting_);
  journalLocked();
  waitingTicket_ = tracker_->saveQueued(className_);
  ++queued_;
  if (runnerActive_) return;
  runnerActive_ = true;
  auto self = std::static_pointer_cast<RecordObject>(shared_from_this());
  const std::uint64_t runner = tracker_->runnerStarted(self);
  try {
    // The runner holds the object, so a save in flight outlives the screen that queued it.
    std::thread([self, runner]() mutable {
      self->runSaves();
      auto tracker = self->tracker_;
      self.reset();
      tracker->runnerEnded(runner);
    }).detach();
  } catch (const std::system_error& e) {
    // No thread to save on: the changes stay pending for a later save.
    BEDWISE_LOG(Critical, Store) << "could not start a save: " << e.what();
    runnerActive_ = false;
    open_.carryOver(*waiting_);
    waiting_.reset();
    tracker_->saveFinished(className_, waitingTicket_);
    finished_ = queued_;
    queueDone_.notify_all();
    tracker_->runnerEnded(runner);
  }
}

void RecordObject::noticeInPlaceEditsLocked(std::map<std::string, std::string>& encodedNow) {
  // An edit that was undone leaves the content equal to the snapshot and goes unnoticed.
  for (const auto& [k, v] : current_) {
    if (!v.isContainer()) continue;
    std::string now = wire::encodeText(v);
    auto snap = snapshots_.find(k);
    if (snap != snapshots_.end() && snap->second == now) {
      if (open_.contains(k)) encodedNow[k] = std::move(now);
      continue;
    }
    if (snap != snapshots_.end() && !open_.contains(k)) open_.setBase(k, snap->second);
    open_.requestId.clear();
    open_.set(k, v);
    snapshots_[k] = now;
    encodedNow[k] = std::move(now);
  }
}

void RecordObject::waitForSaves() {
  std::unique_lock lock(mutex_);
  const auto target = queued_;
  queueDone_.wait(lock, [&] { return finished_ >= target; });
}

void RecordObject::runSaves() {
  std::unique_lock lock(mutex_);
  while (waiting_) {
    const std::uint64_t ticket = waitingTicket_;
    saveOnceLocked(lock);
    tracker_->saveFinished(className_, ticket);
    ++finished_;
    queueDone_.notify_all();
  }
  runnerActive_ = false;
}

bool RecordObject::pendingLaterLocked(const std::string& key) const {
  return (waiting_ && waiting_->contains(key)) || open_.contains(key);
}

void RecordObject::saveOnceLocked(std::unique_lock<std::mutex>& lock) {
  running_ = std::move(waiting_);
  waiting_.reset();
  if (!new_ && running_->empty()) {
    running_.reset();
    return;
  }
  const bool create = !objectId_;
  std::map<std::string, std::string> viewTexts;  // merged keys -> the content this object shows
  if (!create && !running_->bases().empty() && tracker_->mergesBeforeWrite()) {
    viewTexts = running_->encoded();
    mergeWithServiceLocked(lock);
    for (auto it = viewTexts.begin(); it != viewTexts.end();)
      it = running_->contains(it->first) && running_->encoded().at(it->first) != it->second ? std::next(it)
                                                                                            : viewTexts.erase(it);
    if (running_->empty()) {
      // Nothing left that the service does not hold already.
      running_.reset();
      rebuildCurrentLocked();
      journalLocked();
      return;
    }
  }
  BackendRequest request;
  request.requestId = running_->requestId;
  std::string body = "{";
  for (const auto& [k, text] : running_->encoded()) {
    if (body.size() > 1) body += ',';
    wire::appendEncoded(body, wire::Value(k));
    body += ':';
    body += text;
  }
  body += '}';
  request.method = create ? "POST" : "PUT";
  request.path = "classes/" + className_ + (create ? "" : "/" + *objectId_);
  request.parameters = std::move(body);

  lock.unlock();
  BackendResult result;
  try {
    result = client_->send(request);
  } catch (const std::exception& e) {
    result = BackendError{kErrorConnectionFailed, e.what(), true, {}};
  }
  lock.lock();

  ChangeSet sentSet = std::move(*running_);
  running_.reset();
  const wire::Value* answer = std::get_if<wire::Value>(&result);
  const wire::DictionaryRef answerBody = answer ? answer->asDictionary() : nullptr;
  if (answerUsable(answerBody.get(), create)) {
    for (const auto& [k, v] : sentSet.values()) stored_[k] = v;
    std::map<std::string, std::string> confirmed;  // key -> encoded container content as sent
    for (const auto& [k, v] : sentSet.values())
      if (v.isContainer()) confirmed[k] = sentSet.encoded().at(k);
    mergeAnswerLocked(*answerBody, confirmed);
    new_ = false;
    // A merged array is the service's now; this object goes on showing (and editing in place) the
    // array it showed, whose elements of another device come with the next fetch. Its snapshot is
    // that array as shown, so the merge is not taken for an edit here.
    std::map<std::string, wire::Value> shownArrays;
    for (const auto& [k, text] : viewTexts)
      if (auto it = current_.find(k); it != current_.end()) shownArrays.emplace(k, it->second);
    rebuildCurrentLocked();
    for (auto& [k, v] : shownArrays) {
      if (pendingLaterLocked(k)) continue;
      current_[k] = std::move(v);
      confirmed[k] = viewTexts.at(k);
    }
    for (const auto& [k, v] : current_) {
      if (!v.isContainer()) {
        snapshots_.erase(k);
        continue;
      }
      // A key written again since this save was queued keeps the snapshot of that write.
      if (pendingLaterLocked(k)) continue;
      // The content the service now holds. An in-place edit made since the save was queued
      // differs from it, so the next save still sends it.
      if (auto c = confirmed.find(k); c != confirmed.end()) snapshots_[k] = c->second;
    }
    journalLocked();
    return;
  }
  std::string why;
  if (auto* error = std::get_if<BackendError>(&result)) {
    BEDWISE_LOG(Warning, Store) << "saving an object of " << className_ << " failed (code " << error->code
                                << "); its changes go out with the next save";
    why = error->message;
  } else {
    BEDWISE_LOG(Warning, Store)
        << "the answer to a save of an object of " << className_
        << " is not an object (with an objectId, for a create); its changes go out with the next save";
    why = "the record service's answer was not understood";
  }
  if (waiting_) {
    waiting_->carryOver(sentSet);
    waiting_->sequence = sentSet.sequence;
  } else {
    const bool same = open_.empty();
    open_.carryOver(sentSet);
    // Unchanged content keeps its request, so a retry that the service already applied is
    // answered from that outcome; content with newer keys is a new request.
    open_.requestId = same ? sentSet.requestId : std::string();
    open_.sequence = sentSet.sequence;
  }
  journalLocked();
  // Told without the lock held: the observer belongs to the application.
  lock.unlock();
  client_->notify({ServiceNotice::Kind::SaveFailed, why});
  lock.lock();
}

bool RecordObject::answerUsable(const wire::Dictionary* body, bool wasCreate) {
  return body && (!wasCreate || objectIdIn(*body));
}

void RecordObject::mergeAnswerLocked(const wire::Dictionary& body, std::map<std::string, std::string>& confirmed) {
  if (const std::string* id = objectIdIn(body)) objectId_ = *id;
  if (auto c = readTimestamp(body, "createdAt")) createdAt_ = c;
  if (auto u = readTimestamp(body, "updatedAt"))
    updatedAt_ = u;
  else if (body.count("createdAt"))
    updatedAt_ = createdAt_;
  for (const auto& [k, v] : body) {
    if (isObjectField(k)) continue;
    if (v.isContainer())
      confirmed[k] = wire::encodeText(v);
    else
      confirmed.erase(k);
    stored_[k] = v;
  }
}

void RecordObject::mergeWithServiceLocked(std::unique_lock<std::mutex>& lock) {
  const BackendRequest get{"GET", "classes/" + className_ + "/" + *objectId_, {}, {}};
  const std::map<std::string, std::string> mine = running_->encoded();
  const std::map<std::string, std::string> bases = running_->bases();
  lock.unlock();
  BackendResult result;
  try {
    result = client_->send(get);
  } catch (const std::exception& e) {
    result = BackendError{kErrorConnectionFailed, e.what(), true, {}};
  }
  lock.lock();
  const wire::Value* answer = std::get_if<wire::Value>(&result);
  const wire::DictionaryRef theirs = answer ? answer->asDictionary() : nullptr;
  // Without the service's copy the change goes out as it is; the update itself then tells whether
  // the service can be reached.
  if (!theirs) return;
  const MergeOutcome outcome = mergeWithService(mine, bases, *theirs);
  for (const auto& k : outcome.leftToTheirs) {
    running_->dropKey(k);
    // A value this object did not change after all shows what the service holds; an array it
    // shows stays the one it shows (a screen may hold it) until the next fetch.
    auto held = theirs->find(k);
    if (held != theirs->end() && !held->second.isContainer() && !pendingLaterLocked(k)) stored_[k] = held->second;
  }
  for (const auto& k : outcome.merged) {
    const std::string& text = outcome.send.at(k);
    if (auto merged = wire::parseValue(text)) {
      running_->set(k, *merged);
      running_->setEncoded(k, text);
    }
  }
  // Values of other keys that another device changed are shown too (arrays come with the next fetch).
  for (const auto& [k, v] : *theirs)
    if (!isObjectField(k) && !v.isContainer() && !running_->contains(k) && !pendingLaterLocked(k)) stored_[k] = v;
  if (!outcome.overwrote.empty() || !outcome.merged.empty()) {
    std::string keys;
    for (const auto& k : outcome.overwrote) keys += (keys.empty() ? "" : ", ") + k;
    BEDWISE_LOG(Info, Store) << "a save of " << className_ << " met changes from elsewhere: merged "
                             << outcome.merged.size() << " array(s)"
                             << (keys.empty() ? std::string() : "; this change won over another on " + keys);
    if (!outcome.overwrote.empty()) {
      lock.unlock();
      client_->notify({ServiceNotice::Kind::Overwrote, keys});
      lock.lock();
    }
  }
}

void RecordObject::rebuildCurrentLocked() {
  current_ = stored_;
  for (const ChangeSet* set : {running_ ? &*running_ : nullptr, waiting_ ? &*waiting_ : nullptr, &open_})
    if (set)
      for (const auto& [k, v] : set->values()) current_[k] = v;
}

}  // namespace bedwise::store
