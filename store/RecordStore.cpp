#include "store/RecordStore.h"

#include <cmath>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "logging/Log.h"
#include "store/BackendClient.h"
#include "store/ChangeJournal.h"
#include "store/Merge.h"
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
std::optional<std::int64_t> readCount(const wire::Value& body) {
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
    const auto result = client->send({"GET", "classes/" + className, R"({"count":"1","limit":"0"})", {}});
    if (auto* e = std::get_if<BackendError>(&result)) {
      logFailure("countRecords", *e);
      return -1;
    }
    auto count = readCount(std::get<wire::Value>(result));
    if (!count) {
      BEDWISE_LOG(Warning, Store) << "countRecords: the answer holds no numeric count";
      return -1;
    }
    return *count;
  }

  // The class's first object as the service holds it: the element, nothing for an empty class,
  // or the failure.
  struct Found {
    bool failed = true;
    wire::Value element;  // null: the class holds no object
    std::string name;     // the class name the answer gives
  };

  Found find(const std::string& className) {
    Found found;
    const auto result = client->send({"GET", "classes/" + className, R"({"limit":"1"})", {}});
    if (auto* e = std::get_if<BackendError>(&result)) {
      logFailure("fetchFirstRecord", *e);
      return found;
    }
    const auto body = std::get<wire::Value>(result).asDictionary();
    auto resultsField = body ? body->find("results") : wire::Dictionary::iterator{};
    const auto results = body && resultsField != body->end() ? resultsField->second.asArray() : nullptr;
    if (!results) {
      BEDWISE_LOG(Warning, Store) << "fetchFirstRecord: the answer holds no results list";
      return found;
    }
    found.failed = false;
    found.name = className;
    if (auto n = body->find("className"); n != body->end() && n->second.asText() && !n->second.asText()->empty())
      found.name = *n->second.asText();
    if (!results->empty()) found.element = results->back();
    return found;
  }

  static std::string objectIdOf(const wire::Value& element) {
    const auto fields = element.asDictionary();
    auto id = fields ? fields->find("objectId") : wire::Dictionary::iterator{};
    return fields && id != fields->end() && id->second.asText() ? *id->second.asText() : std::string();
  }

  // Sends the change sets an earlier run left unacknowledged, in order and each under its own
  // request id, merged with what the service holds now. Gives back those still to be sent (from
  // the first that met a failure worth retrying); a set the service refuses for good is dropped
  // with a warning, as it would block every later one.
  std::vector<JournalEntry> replay(const std::string& className, const Found& found, std::vector<JournalEntry> sets) {
    std::map<std::string, std::string> created;  // local id -> objectId the create was given
    // This device keeps one record: a create whose answer was lost is an update of the record the
    // class holds now.
    std::string record = objectIdOf(found.element);
    for (std::size_t i = 0; i < sets.size(); ++i) {
      JournalEntry& e = sets[i];
      if (e.objectId.empty()) e.objectId = created.count(e.localId) ? created[e.localId] : record;
      BackendRequest request;
      request.requestId = e.requestId;
      std::map<std::string, std::string> send = e.values;
      if (e.objectId.empty()) {
        request.method = "POST";
        request.path = "classes/" + className;
      } else {
        request.method = "PUT";
        request.path = "classes/" + className + "/" + e.objectId;
        if (!e.bases.empty() && saves->mergesBeforeWrite()) {
          const auto held = client->send({"GET", request.path, {}, {}});
          if (auto* theirs = std::get_if<wire::Value>(&held); theirs && theirs->asDictionary())
            send = mergeWithService(e.values, e.bases, *theirs->asDictionary()).send;
        }
        if (send.empty()) continue;  // the service holds it all already
      }
      request.parameters = "{";
      for (const auto& [k, text] : send) {
        if (request.parameters.size() > 1) request.parameters += ',';
        wire::appendEncoded(request.parameters, wire::Value(k));
        request.parameters += ':';
        request.parameters += text;
      }
      request.parameters += '}';
      const auto result = client->send(request);
      if (auto* answer = std::get_if<wire::Value>(&result)) {
        if (request.method == "POST") {
          const std::string id = objectIdOf(*answer);
          created[e.localId] = id;
          if (record.empty()) record = id;
        }
        continue;
      }
      const auto& error = std::get<BackendError>(result);
      if (error.temporary) {
        BEDWISE_LOG(Info, Store) << "the changes of an earlier run wait for the record service (code " << error.code
                                 << ")";
        return {sets.begin() + static_cast<std::ptrdiff_t>(i), sets.end()};
      }
      std::string keys;
      for (const auto& [k, text] : e.values) keys += (keys.empty() ? "" : ", ") + k;
      BEDWISE_LOG(Warning, Store) << "the record service refused a change of an earlier run (code " << error.code
                                  << "), dropped: " << keys;
      client->notify({ServiceNotice::Kind::SaveFailed, error.message});
    }
    return {};
  }

  // `after`: the save ticket when the fetch was asked for; the saves before it are waited for.
  std::shared_ptr<StoredObject> fetchFirst(const std::string& className, std::uint64_t after) {
    saves->waitForSavesBefore(className, after);
    const std::shared_ptr<ChangeJournal> kept = journal();
    const std::uint64_t holder = kept ? kept->newOwner() : 0;
    std::vector<JournalEntry> left = kept ? kept->takeOrphans(holder, className) : std::vector<JournalEntry>{};
    Found found = find(className);
    if (!found.failed && !left.empty()) {
      left = replay(className, found, std::move(left));
      kept->setPending(holder, left);
      found = find(className);
    }
    if (found.failed || found.element.isNull()) {
      if (!found.failed) logFailure("fetchFirstRecord", {kErrorNoResults, "No results matched the query.", false, {}});
      if (kept) kept->release(holder);
      return nullptr;
    }
    auto object = RecordObject::fromResponse(client, saves, std::move(found.name), found.element);
    if (!object) {
      BEDWISE_LOG(Warning, Store) << "fetchFirstRecord: the result is not an object with an objectId";
      if (kept) kept->release(holder);
      return nullptr;
    }
    if (kept) {
      // The fresh copy shows what other copies of the record still have on the way, and takes
      // over what an earlier run could not send yet (and sends it).
      object->attachJournal(kept, left, kept->heldByOthers(holder, className));
      kept->setPending(holder, {});
      if (!left.empty()) object->queueSave();
    }
    return object;
  }

  std::shared_ptr<ChangeJournal> journal() {
    std::lock_guard lock(journalMutex);
    return changeJournal;
  }

  std::mutex journalMutex;
  std::shared_ptr<ChangeJournal> changeJournal;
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

RecordStore::RecordStore(std::shared_ptr<BackendClient> client) : shared_(std::make_shared<Shared>()) {
  shared_->client = std::move(client);
  shared_->saves = std::make_shared<SaveTracker>();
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
  auto object = RecordObject::make(shared_->client, shared_->saves, className);
  if (auto kept = shared_->journal()) object->attachJournal(kept, {}, {});
  return object;
}

std::vector<std::string> RecordStore::keepJournal(const std::string& path) {
  auto journal = std::make_shared<ChangeJournal>(path);
  std::vector<std::string> warnings = journal->loadWarnings();
  std::lock_guard lock(shared_->journalMutex);
  shared_->changeJournal = std::move(journal);
  return warnings;
}

void RecordStore::setMergesBeforeWrite(bool merges) { shared_->saves->setMergesBeforeWrite(merges); }

bool RecordStore::flushJournal() {
  auto kept = shared_->journal();
  return !kept || kept->flush();
}

std::set<std::string> RecordStore::journaledKeys() {
  std::set<std::string> keys;
  if (auto kept = shared_->journal())
    for (const auto& e : kept->entries())
      for (const auto& [k, text] : e.values) keys.insert(k);
  return keys;
}

void RecordStore::waitForAllSaves() { shared_->saves->waitIdle(); }

std::set<std::string> RecordStore::unsavedKeys() { return shared_->saves->unsavedKeys(); }

BackendClient& RecordStore::client() { return *shared_->client; }

}  // namespace bedwise::store
