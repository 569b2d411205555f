#include "store/RecordObject.h"

#include <iostream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "store/BackendClient.h"

namespace bedwise::store {

namespace {

// createdAt / updatedAt: plain timestamp texts (unreadable ones read as 1970-01-01T00:00:00Z);
// a typed date is taken as well.
std::optional<Date> readTimestamp(const Dictionary& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (auto* text = it->second.asText()) return parseIsoDate(*text).value_or(Date{});
  return it->second.asDate();
}

const std::string* objectIdIn(const Dictionary& object) {
  auto it = object.find("objectId");
  if (it == object.end()) return nullptr;
  const std::string* id = it->second.asText();
  return id && !id->empty() ? id : nullptr;
}

bool isObjectField(const std::string& key) { return key == "objectId" || key == "createdAt" || key == "updatedAt"; }

}  // namespace

void SaveTracker::runnerStarted() {
  std::lock_guard lock(mutex_);
  ++runners_;
}

void SaveTracker::runnerEnded() {
  std::lock_guard lock(mutex_);
  if (--runners_ == 0) idle_.notify_all();
}

void SaveTracker::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return runners_ == 0; });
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

std::shared_ptr<RecordObject> RecordObject::fromResponse(std::shared_ptr<BackendClient> client,
                                                         std::shared_ptr<SaveTracker> tracker, std::string className,
                                                         const Value& element) {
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
    if (v.isContainer()) o->snapshots_[k] = encodeText(v);
  return o;
}

Value RecordObject::readKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = current_.find(key);
  return it == current_.end() ? Value() : it->second;
}

void RecordObject::writeKey(const std::string& key, Value value) {
  if (key.empty()) throw std::invalid_argument("writeKey: the key must not be empty");
  if (value.isNull()) throw std::invalid_argument("writeKey: the value of \"" + key + "\" must be present");
  std::lock_guard lock(mutex_);
  writeLocked(key, std::move(value));
}

void RecordObject::writeLocked(const std::string& key, Value value) {
  if (value.isContainer()) snapshots_[key] = encodeText(value);
  else snapshots_.erase(key);
  pending_.back().set(key, value);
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
  std::lock_guard lock(queueMutex_);
  ++queued_;
  if (runnerActive_) return;
  runnerActive_ = true;
  tracker_->runnerStarted();
  try {
    // The runner holds the object, so a save in flight outlives the screen that queued it.
    std::thread([self = std::static_pointer_cast<RecordObject>(shared_from_this())]() mutable {
      self->runSaves();
      auto tracker = self->tracker_;
      self.reset();
      tracker->runnerEnded();
    }).detach();
  } catch (const std::system_error& e) {
    // No thread to save on: the changes stay pending for a later save.
    std::cerr << "bedwise store: could not start a save: " << e.what() << '\n';
    runnerActive_ = false;
    finished_ = queued_;
    queueDone_.notify_all();
    tracker_->runnerEnded();
  }
}

void RecordObject::waitForSaves() {
  std::unique_lock lock(queueMutex_);
  const auto target = queued_;
  queueDone_.wait(lock, [&] { return finished_ >= target; });
}

void RecordObject::runSaves() {
  std::unique_lock lock(queueMutex_);
  while (finished_ < queued_) {
    lock.unlock();
    saveOnce();
    lock.lock();
    ++finished_;
    queueDone_.notify_all();
  }
  runnerActive_ = false;
}

void RecordObject::saveOnce() {
  ChangeSet changes;
  BackendRequest request;
  bool create = false;
  std::map<std::string, std::string> sent;  // key -> encoded container content as sent
  {
    std::lock_guard lock(mutex_);
    // Containers changed in place since they were last written, fetched or confirmed count as
    // written again; an edit that was undone leaves the content equal and goes unnoticed.
    for (const auto& [k, v] : current_) {
      if (!v.isContainer()) continue;
      std::string now = encodeText(v);
      auto snap = snapshots_.find(k);
      if (snap != snapshots_.end() && snap->second == now) continue;
      pending_.back().set(k, v);
      snapshots_[k] = std::move(now);
    }
    if (!new_ && pending_.back().empty()) return;
    changes = pending_.back();
    pending_.emplace_back();
    create = !objectId_;
    std::string body = "{";
    for (const auto& [k, v] : changes.values()) {
      if (body.size() > 1) body += ',';
      appendEncoded(body, Value(k));
      body += ':';
      const std::size_t at = body.size();
      appendEncoded(body, v);
      if (v.isContainer()) sent[k] = body.substr(at);
    }
    body += '}';
    request.method = create ? "POST" : "PUT";
    request.path = "classes/" + className_ + (create ? "" : "/" + *objectId_);
    request.encodedParameters = std::move(body);
  }

  ValueResult result;
  try {
    result = client_->sendForValue(request);
  } catch (const std::exception& e) {
    result = BackendError{kErrorConnectionFailed, e.what(), true, {}};
  }

  std::lock_guard lock(mutex_);
  const Value* answer = std::get_if<Value>(&result);
  const DictionaryRef body = answer ? answer->asDictionary() : nullptr;
  if (answerUsable(body.get(), create)) {
    pending_.pop_front();
    for (const auto& [k, v] : changes.values()) stored_[k] = v;
    mergeAnswerLocked(*body, sent);
    new_ = false;
    rebuildCurrentLocked();
    for (const auto& [k, v] : current_) {
      if (!v.isContainer()) {
        snapshots_.erase(k);
        continue;
      }
      // A key written again while this save ran keeps the snapshot of that write.
      bool rewritten = false;
      for (const ChangeSet& later : pending_) rewritten = rewritten || later.contains(k);
      if (rewritten) continue;
      // The content the service now holds. An in-place edit made while the request was under way
      // differs from it, so the next save still sends it.
      if (auto c = sent.find(k); c != sent.end()) snapshots_[k] = c->second;
    }
    return;
  }
  if (auto* error = std::get_if<BackendError>(&result))
    std::cerr << "bedwise store: saving an object of " << className_ << " failed (code " << error->code
              << "); its changes go out with the next save\n";
  else
    std::cerr << "bedwise store: the answer to a save of an object of " << className_
              << " is not an object (with an objectId, for a create); its changes go out with the next save\n";
  ChangeSet failed = std::move(pending_.front());
  pending_.pop_front();
  pending_.front().carryOver(failed);
}

bool RecordObject::answerUsable(const Dictionary* body, bool wasCreate) {
  return body && (!wasCreate || objectIdIn(*body));
}

void RecordObject::mergeAnswerLocked(const Dictionary& body, std::map<std::string, std::string>& confirmed) {
  if (const std::string* id = objectIdIn(body)) objectId_ = *id;
  if (auto c = readTimestamp(body, "createdAt")) createdAt_ = c;
  if (auto u = readTimestamp(body, "updatedAt")) updatedAt_ = u;
  else if (body.count("createdAt")) updatedAt_ = createdAt_;
  for (const auto& [k, v] : body) {
    if (isObjectField(k)) continue;
    if (v.isContainer()) confirmed[k] = encodeText(v);
    else confirmed.erase(k);
    stored_[k] = v;
  }
}

void RecordObject::rebuildCurrentLocked() {
  current_ = stored_;
  for (const ChangeSet& set : pending_)
    for (const auto& [k, v] : set.values()) current_[k] = v;
}

}  // namespace bedwise::store
