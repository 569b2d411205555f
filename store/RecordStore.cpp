#include "store/RecordStore.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include "store/BackendClient.h"
#include "store/RecordObject.h"

namespace bedwise::store {

namespace {

void requireClassName(const std::string& className) {
  if (className.empty()) throw std::invalid_argument("the class name must not be empty");
}

void warnBlocking(const char* operation) {
  std::cerr << "bedwise store: warning: " << operation
            << " blocks the calling thread until the record service answers\n";
}

void logFailure(const char* operation, const BackendError& e) {
  std::cerr << "bedwise store: " << operation << " failed (code " << e.code << ": " << e.message << ")\n";
}

// A count as a signed integer (reals truncated); nothing for text, booleans, reals out of range.
std::optional<std::int64_t> readCount(const Value& body) {
  const auto fields = body.asDictionary();
  if (!fields) return std::nullopt;
  auto c = fields->find("count");
  if (c == fields->end() || !c->second.isNumber()) return std::nullopt;
  return c->second.asInteger();
}

}  // namespace

RecordStore::RecordStore(std::shared_ptr<BackendClient> client)
    : client_(std::move(client)), saves_(std::make_shared<SaveTracker>()) {
  if (!client_) throw std::invalid_argument("RecordStore needs a BackendClient");
}

RecordStore::~RecordStore() = default;

void RecordStore::configureStore(const std::string& applicationId, const std::string& clientKey) {
  client_->configure(applicationId, clientKey);
}

std::int64_t RecordStore::countRecords(const std::string& className) {
  requireClassName(className);
  warnBlocking("countRecords");
  const auto result = client_->sendForValue({"GET", "classes/" + className, Json{{"count", "1"}, {"limit", "0"}}});
  if (auto* e = std::get_if<BackendError>(&result)) {
    logFailure("countRecords", *e);
    return -1;
  }
  auto count = readCount(std::get<Value>(result));
  if (!count) {
    std::cerr << "bedwise store: countRecords: the answer holds no numeric count\n";
    return -1;
  }
  return *count;
}

std::shared_ptr<StoredObject> RecordStore::fetchFirstRecord(const std::string& className) {
  requireClassName(className);
  warnBlocking("fetchFirstRecord");
  const auto result = client_->sendForValue({"GET", "classes/" + className, Json{{"limit", "1"}}});
  if (auto* e = std::get_if<BackendError>(&result)) {
    logFailure("fetchFirstRecord", *e);
    return nullptr;
  }
  const auto body = std::get<Value>(result).asDictionary();
  auto resultsField = body ? body->find("results") : Dictionary::iterator{};
  const auto results = body && resultsField != body->end() ? resultsField->second.asArray() : nullptr;
  if (!results) {
    std::cerr << "bedwise store: fetchFirstRecord: the answer holds no results list\n";
    return nullptr;
  }
  if (results->empty()) {
    logFailure("fetchFirstRecord", {kErrorNoResults, "No results matched the query.", false, {}});
    return nullptr;
  }
  std::string name = className;
  if (auto n = body->find("className"); n != body->end() && n->second.asText() && !n->second.asText()->empty())
    name = *n->second.asText();
  auto object = RecordObject::fromResponse(client_, saves_, std::move(name), results->back());
  if (!object) std::cerr << "bedwise store: fetchFirstRecord: the result is not an object with an objectId\n";
  return object;
}

std::shared_ptr<StoredObject> RecordStore::makeRecord(const std::string& className) {
  requireClassName(className);
  return RecordObject::make(client_, saves_, className);
}

void RecordStore::waitForAllSaves() { saves_->waitIdle(); }

BackendClient& RecordStore::client() { return *client_; }

}  // namespace bedwise::store
