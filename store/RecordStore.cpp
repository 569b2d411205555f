#include "store/RecordStore.h"

#include <cmath>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "logging/Log.h"
#include "store/BackendClient.h"
#include "store/RecordObject.h"

namespace bedwise::store {

namespace {

void requireClassName(const std::string& className) {
  if (className.empty()) throw std::invalid_argument("the class name must not be empty");
}

void logFailure(const char* operation, const BackendError& e) {
  BEDWISE_LOG(Warning, Store) << operation << " failed (code " << e.code << ": " << e.message << ")";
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

struct RecordStore::Shared {
  std::shared_ptr<BackendClient> client;
  std::shared_ptr<SaveTracker> saves;

  std::int64_t count(const std::string& className) {
    const auto result = client->send({"GET", "classes/" + className, R"({"count":"1","limit":"0"})"});
    if (auto* e = std::get_if<BackendError>(&result)) {
      logFailure("countRecords", *e);
      return -1;
    }
    auto count = readCount(std::get<Value>(result));
    if (!count) {
      BEDWISE_LOG(Warning, Store) << "countRecords: the answer holds no numeric count";
      return -1;
    }
    return *count;
  }

  // `after`: the save ticket when the fetch was asked for; the saves before it are waited for.
  std::shared_ptr<StoredObject> fetchFirst(const std::string& className, std::uint64_t after) {
    saves->waitForSavesBefore(className, after);
    const auto result = client->send({"GET", "classes/" + className, R"({"limit":"1"})"});
    if (auto* e = std::get_if<BackendError>(&result)) {
      logFailure("fetchFirstRecord", *e);
      return nullptr;
    }
    const auto body = std::get<Value>(result).asDictionary();
    auto resultsField = body ? body->find("results") : Dictionary::iterator{};
    const auto results = body && resultsField != body->end() ? resultsField->second.asArray() : nullptr;
    if (!results) {
      BEDWISE_LOG(Warning, Store) << "fetchFirstRecord: the answer holds no results list";
      return nullptr;
    }
    if (results->empty()) {
      logFailure("fetchFirstRecord", {kErrorNoResults, "No results matched the query.", false, {}});
      return nullptr;
    }
    std::string name = className;
    if (auto n = body->find("className"); n != body->end() && n->second.asText() && !n->second.asText()->empty())
      name = *n->second.asText();
    auto object = RecordObject::fromResponse(client, saves, std::move(name), results->back());
    if (!object) BEDWISE_LOG(Warning, Store) << "fetchFirstRecord: the result is not an object with an objectId";
    return object;
  }
};

namespace {

// A request of its own thread; when no thread can be made, the answer is the failure value.
template <class Result>
void runInBackground(std::function<Result()> request, std::function<void(Result)> done, Result failure) {
  try {
    std::thread([request = std::move(request), done]() mutable { done(request()); }).detach();
  } catch (const std::system_error& e) {
    BEDWISE_LOG(Critical, Store) << "could not start a request: " << e.what();
    done(std::move(failure));
  }
}

}  // namespace

RecordStore::RecordStore(std::shared_ptr<BackendClient> client)
    : shared_(std::make_shared<Shared>(Shared{std::move(client), std::make_shared<SaveTracker>()})) {
  if (!shared_->client) throw std::invalid_argument("RecordStore needs a BackendClient");
}

RecordStore::~RecordStore() = default;

void RecordStore::configureStore(const std::string& applicationId, const std::string& clientKey) {
  shared_->client->configure(applicationId, clientKey);
}

std::int64_t RecordStore::countRecords(const std::string& className) {
  requireClassName(className);
  BEDWISE_LOG(Debug, Store) << "countRecords blocks the calling thread until the record service answers";
  return shared_->count(className);
}

std::shared_ptr<StoredObject> RecordStore::fetchFirstRecord(const std::string& className) {
  requireClassName(className);
  BEDWISE_LOG(Debug, Store) << "fetchFirstRecord blocks the calling thread until the record service answers";
  return shared_->fetchFirst(className, shared_->saves->nextTicket());
}

void RecordStore::countRecordsInBackground(const std::string& className, std::function<void(std::int64_t)> done) {
  requireClassName(className);
  runInBackground<std::int64_t>([shared = shared_, className] { return shared->count(className); }, std::move(done),
                                -1);
}

void RecordStore::fetchFirstRecordInBackground(const std::string& className,
                                               std::function<void(std::shared_ptr<StoredObject>)> done) {
  requireClassName(className);
  runInBackground<std::shared_ptr<StoredObject>>(
      [shared = shared_, className, after = shared_->saves->nextTicket()] {
        return shared->fetchFirst(className, after);
      },
      std::move(done), nullptr);
}

std::shared_ptr<StoredObject> RecordStore::makeRecord(const std::string& className) {
  requireClassName(className);
  return RecordObject::make(shared_->client, shared_->saves, className);
}

void RecordStore::waitForAllSaves() { shared_->saves->waitIdle(); }

std::set<std::string> RecordStore::unsavedKeys() { return shared_->saves->unsavedKeys(); }

BackendClient& RecordStore::client() { return *shared_->client; }

}  // namespace bedwise::store
