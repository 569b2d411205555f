#include "store/RecordObject.h"

#include <iostream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "store/BackendClient.h"

namespace bedwise::store {

namespace {

std::string encodedText(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// createdAt / updatedAt: plain timestamp texts (unreadable ones read as 1970-01-01T00:00:00Z);
// a typed date object is taken as well.
std::optional<Date> readTimestamp(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_string()) return parseIsoDate(it->get_ref<const std::string&>()).value_or(Date{});
  if (it->is_object()) return decodeValue(*it).asDate();
  return std::nullopt;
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
                                                         const Json& element) {
  if (!element.is_object()) return nullptr;
  auto id = element.find("objectId");
  if (id == element.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return nullptr;
  auto o = std::make_shared<RecordObject>(Private{}, std::move(client), std::move(tracker), std::move(className));
  o->objectId_ = id->get<std::string>();
  o->createdAt_ = readTimestamp(element, "createdAt");
  o->updatedAt_ = readTimestamp(element, "updatedAt");
  if (!o->updatedAt_) o->updatedAt_ = o->createdAt_;
  for (const auto& [k, v] : element.items())
    if (!isObjectField(k)) o->stored_[k] = decodeValue(v);
  o->current_ = o->stored_;
  for (const auto& [k, v] : o->current_)
    if (v.isContainer()) o->snapshots_[k] = encodedText(encodeValue(v));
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
  if (value.isContainer()) snapshots_[key] = encodedText(encodeValue(value));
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
      std::string now = encodedText(encodeValue(v));
      auto snap = snapshots_.find(k);
      if (snap != snapshots_.end() && snap->second == now) continue;
      pending_.back().set(k, v);
      snapshots_[k] = std::move(now);
    }
    if (!new_ && pending_.back().empty()) return;
    changes = pending_.back();
    pending_.emplace_back();
    create = !objectId_;
    Json body = Json::object();
    for (const auto& [k, v] : changes.values()) {
      Json e = encodeValue(v);
      if (v.isContainer()) sent[k] = encodedText(e);
      body[k] = std::move(e);
    }
    request.method = create ? "POST" : "PUT";
    request.path = "classes/" + className_ + (create ? "" : "/" + *objectId_);
    request.parameters = std::move(body);
  }

  BackendResult result;
  try {
    result = client_->send(request);
  } catch (const std::exception& e) {
    result = BackendError{kErrorConnectionFailed, e.what(), true, {}};
  }

  std::lock_guard lock(mutex_);
  const Json* body = std::get_if<Json>(&result);
  if (body && answerUsable(*body, create)) {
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
  ChangeSet failed = std::move(pending_.front());
  pending_.pop_front();
  pending_.front().carryOver(failed);
}

bool RecordObject::answerUsable(const Json& body, bool wasCreate) {
  if (!body.is_object()) {
    std::cerr << "bedwise store: a save's answer is not an object\n";
    return false;
  }
  auto id = body.find("objectId");
  if (wasCreate && (id == body.end() || !id->is_string() || id->get_ref<const std::string&>().empty())) {
    std::cerr << "bedwise store: a create's answer carries no objectId\n";
    return false;
  }
  return true;
}

void RecordObject::mergeAnswerLocked(const Json& body, std::map<std::string, std::string>& confirmed) {
  if (auto id = body.find("objectId"); id != body.end() && id->is_string() && !id->get_ref<const std::string&>().empty())
    objectId_ = id->get<std::string>();
  if (auto c = readTimestamp(body, "createdAt")) createdAt_ = c;
  if (auto u = readTimestamp(body, "updatedAt")) updatedAt_ = u;
  else if (body.contains("createdAt")) updatedAt_ = createdAt_;
  for (const auto& [k, v] : body.items()) {
    if (isObjectField(k)) continue;
    Value decoded = decodeValue(v);
    if (decoded.isContainer()) confirmed[k] = encodedText(encodeValue(decoded));
    else confirmed.erase(k);
    stored_[k] = std::move(decoded);
  }
}

void RecordObject::rebuildCurrentLocked() {
  current_ = stored_;
  for (const ChangeSet& set : pending_)
    for (const auto& [k, v] : set.values()) current_[k] = v;
}

}  // namespace bedwise::store
