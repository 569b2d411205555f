/*
 * Answers the REST requests of the record service. RequestHandler holds what requests share
 * (storage, settings and the replay of earlier answers) and makes one Exchange for each request.
 * Its run() checks the path, size, encoding and keys, parses the body, settles the method and
 * hands over to one of five operations. Reads and deletes go straight to the storage; create and
 * update go through RequestReplay, so a retry can get its first answer. Failures inside an
 * operation become error answers in run(), and respond() catches what is thrown outside that part.
 */
#include "service/RequestHandler.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "config/Credentials.h"
#include "logging/Log.h"
#include "service/PiecedBody.h"
#include "service/QueryOptions.h"
#include "service/Routing.h"
#include "service/SchemaRules.h"
#include "service/Storage.h"

namespace bedwise::service {

using wire::HttpRequest;
using wire::HttpResponse;
using wire::Json;

namespace {

constexpr std::size_t kObjectIdLength = 10;
// Find answers larger than this are streamed rather than made into one text.
constexpr std::size_t kStreamFrom = 64 * 1024;

// ---- objects ----

std::string randomObjectId() { return config::randomLettersAndDigits(kObjectIdLength); }

std::string isoOf(std::int64_t ms) { return wire::formatIsoDate(dateFromMillis(ms)); }

// The object as the protocol shows it is built around the stored text without parsing it: its
// head (id and times), then the stored text from its second character on, or a closing brace when
// the object has no keys of its own.
bool hasOwnKeys(const StoredRow& row) { return row.data.size() > 2; }

// Writes the id and times, ending so that the stored text can follow. For data {"a":1} the head
// ends in a comma and the caller adds "a":1} from index 1; for {} the head closes the object
// itself and the caller must add nothing. Callers decide by the same hasOwnKeys, so the two always
// fit together.
std::string objectHead(const StoredRow& row) {
  std::string out = "{\"objectId\":";
  out += dump(Json(row.objectId));
  out += ",\"createdAt\":\"";
  out += isoOf(row.createdMs);
  out += "\",\"updatedAt\":\"";
  out += isoOf(row.updatedMs);
  out += '"';
  out += hasOwnKeys(row) ? "," : "}";
  return out;
}

bool hasBody(const std::string& method) { return method == "POST" || method == "PUT"; }

// The checked target of a request on a class or object. The method is the one in effect after a
// _method override, and RequestReplay compares it and the path when a request id comes again.
struct Route {
  std::string method;
  std::string className;
  // Empty when the request addresses the whole class.
  std::optional<std::string> objectId;
  std::string path;  // without the query
  std::string query;
};

}  // namespace

bool isHealthRequest(const wire::HttpRequest& r) { return r.method == "GET" && splitTarget(r.url).path == "/1/health"; }

bool constantTimeEquals(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  // Starts at 1 when the lengths differ. The loop reads missing bytes as 0, so without this "ab"
  // would equal "ab" followed by a NUL. The loop has no early exit, and volatile keeps the
  // compiler from adding one once a difference is known.
  volatile unsigned char diff = a.size() != b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff = diff | (ca ^ cb);
  }
  return diff == 0;
}

RequestHandler::RequestHandler(Storage& db, HandlerSettings settings)
    : db_(db), settings_(std::move(settings)), replay_(db) {
  // Filled in once here, so requests can call nowMs without testing it. Requests on several
  // threads share the function, so a clock passed in must bear calls at the same time.
  if (!settings_.nowMs)
    settings_.nowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
}

namespace {

// Lives for one request and keeps references to the request, settings and storage, which must
// outlive it. run() fills origin_ and route_ before it calls an operation; the private methods
// rely on that.
class Exchange {
 public:
  Exchange(Storage& db, const HandlerSettings& s, RequestReplay& replay, const HttpRequest& r)
      : db_(db), s_(s), replay_(replay), r_(r) {}

  HttpResponse run() {
    auto [origin, path, query] = splitTarget(r_.url);
    origin_ = std::move(origin);
    if (path.rfind("/1/", 0) != 0) return plainError(404, "Not found.");
    const auto segments = splitPath(std::string_view(path).substr(3));
    // A control character (a NUL above all: an engine given C strings would read "<id>%00junk" as
    // "<id>") names no class and no object.
    for (const std::string& segment : segments)
      if (std::any_of(segment.begin(), segment.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7F;
          }))
        return plainError(400, "control character in the path");
    // Health is answered before the keys are checked, so a probe needs none.
    if (segments.size() == 1 && segments[0] == "health") {
      if (r_.method != "GET") return plainError(404, "Not found.");
      // ?live: the process answers, whatever the storage does (for a liveness check that must not
      // restart a server only because its database is away).
      if (query == "live") return jsonAnswer(200, R"({"status":"ok"})");
      const std::string fault = db_.fault();
      if (!fault.empty()) return jsonAnswer(503, dump(Json{{"status", "error"}, {"error", fault}}));
      return jsonAnswer(200, R"({"status":"ok"})");
    }
    if (r_.body.size() > kMaxBodyBytes) return plainError(413, "request entity too large");
    // Only plain JSON bodies: a compressed one could unpack far past the size limit.
    if (const std::string* enc = wire::findHeader(r_.headers, "Content-Encoding"); enc && *enc != "identity")
      return plainError(415, "unsupported content encoding");
    // The keys are checked before the body is parsed, so a request without them costs no parsing.
    if (!authorised()) return plainError(403, "unauthorized");

    Json body = Json::object();
    std::string method = r_.method;
    const std::string* type = wire::findHeader(r_.headers, "Content-Type");
    if (hasBody(method) && type && type->rfind("multipart/", 0) == 0)
      return errorAnswer(kCodeInvalidJson, "invalid JSON");
    // An empty body leaves the empty object in place rather than failing as invalid JSON, so a
    // create may come without one.
    if (hasBody(method) && !r_.body.empty()) {
      auto parsed = wire::parseJson(r_.body);
      if (!parsed || !parsed->is_object()) return errorAnswer(kCodeInvalidJson, "invalid JSON");
      body = std::move(*parsed);
      if (method == "POST") {
        // A POST can stand for another method: {"_method":"GET","limit":5} on a class becomes a
        // find with {"limit":5}. The key must be erased, or findOptions would refuse it as an
        // unknown parameter, get() would refuse the body as not empty, and a create would take it
        // for a key of the object.
        if (auto m = body.find("_method"); m != body.end() && m->is_string()) {
          method = m->get<std::string>();
          body.erase(m);
        }
      }
    }

    if (segments.empty() || segments[0] != "classes" || segments.size() < 2 || segments.size() > 3)
      return plainError(404, "Not found.");
    const std::string& className = segments[1];
    if (!isValidClassName(className))
      return errorAnswer(kCodeInvalidClassName,
                         "Invalid classname: " + echoed(className) +
                             ", classnames can only have alphanumeric characters and _, and must start with an "
                             "alpha character ");
    route_ = Route{method, className, std::nullopt, path, query};
    if (segments.size() == 3) route_.objectId = segments[2];

    try {
      // Whether an id is present decides which methods exist. PUT or DELETE on a whole class, or
      // POST on one object, matches nothing and gets the 404 below.
      if (!route_.objectId) {
        if (method == "GET") return find(body);
        if (method == "POST") return create(body);
      } else {
        if (method == "GET") return get(body);
        if (method == "PUT") return update(body);
        if (method == "DELETE") return remove();
      }
      return plainError(404, "Not found.");
    } catch (const StorageFault& e) {
      // Never a key or a body: only what the storage says went wrong.
      BEDWISE_LOG(Critical, Service) << "storage failure: " << e.what();
      // The client gets only clientMessage(); the text of what() stays in the log.
      return errorAnswer(kCodeServiceUnavailable, e.clientMessage());
    } catch (const StorageUnavailable& e) {
      BEDWISE_LOG(Warning, Service) << "storage unavailable: " << e.what();
      return errorAnswer(kCodeServiceUnavailable, "Service unavailable, try again.");
    } catch (const ValueNotStorable& e) {
      // Here what() does go to the client, because it is the value sent that could not be stored.
      // Nothing is logged.
      return errorAnswer(kCodeIncorrectType, e.what());
    } catch (const std::exception& e) {
      BEDWISE_LOG(Critical, Service) << "storage failure: " << e.what();
      return errorAnswer(kCodeInternalError, "Internal server error.");
    }
  }

 private:
  bool authorised() const {
    const std::string* app = wire::findHeader(r_.headers, "X-Parse-Application-Id");
    const std::string* key = wire::findHeader(r_.headers, "X-Parse-Client-Key");
    // Both are compared every time so the answer's timing tells nothing about which one was wrong.
    const bool appOk = app && constantTimeEquals(*app, s_.applicationId);
    const bool keyOk = key && constantTimeEquals(*key, s_.clientKey);
    // A plain & on two bools gives the same result as && without skipping the second operand.
    return appOk & keyOk;
  }

  HttpResponse find(Json& body) {
    Json fromQuery = queryOptions(route_.query);
    // The query string wins over the body: limit=10 in the address replaces a limit of 5 in the
    // body.
    for (auto& [k, v] : fromQuery.items()) body[k] = std::move(v);
    auto parsed = findOptions(body);
    if (auto* r = std::get_if<Refusal>(&parsed)) return errorAnswer(*r);
    auto& o = std::get<FindOptions>(parsed);
    // A limit above the maximum is lowered, not refused: with the default settings limit=5000
    // gives at most 1000 objects.
    o.limit = std::min(o.limit, s_.maxFindLimit);
    // Everything is read before the answer is made, so nothing can fail while it is sent; the
    // stored texts then go out as they are, each let go once sent.
    auto rows = o.limit > 0 ? db_.find(route_.className, o.order, o.limit, o.skip) : std::vector<StoredRow>{};
    // The count covers the whole class, whatever limit and skip say, and is read by a call of its
    // own after the find.
    const std::string total = o.count ? std::to_string(db_.count(route_.className)) : std::string();
    auto answer = std::make_shared<PiecedBody>();
    answer->append("{\"results\":[");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i) answer->append(",");
      // The head must be made before the data is moved away, because it looks at the data to
      // choose its ending.
      answer->append(objectHead(rows[i]));
      if (hasOwnKeys(rows[i])) answer->take(std::move(rows[i].data), 1);
    }
    answer->append("]");
    if (o.count) {
      answer->append(",\"count\":");
      answer->append(total);
    }
    answer->append("}");
    HttpResponse res = jsonAnswer(200, {});
    res.stream = std::move(answer);
    // Small answers become one plain body here; only those above 64 KiB stay streams.
    if (res.stream->size() <= kStreamFrom) wire::collectBody(res);
    return res;
  }

  HttpResponse get(const Json& body) {
    // A get takes no options. The body is tested after _method was erased, so a POST carrying only
    // that override still passes.
    if (!body.empty() || !route_.query.empty()) return errorAnswer(kCodeInvalidQuery, "Improper encode of parameter");
    const auto row = db_.get(route_.className, *route_.objectId);
    if (!row) return errorAnswer(kCodeObjectNotFound, "Object not found.");
    std::string out = objectHead(*row);
    if (hasOwnKeys(*row)) out.append(row->data, 1, std::string::npos);
    return jsonAnswer(200, std::move(out));
  }

  HttpResponse remove() {
    bool found = false;
    // Returning false when nothing was deleted leaves the transaction uncommitted. Deletes do not
    // go through RequestReplay, so a repeated one is answered by what is stored at that time.
    db_.write([&](WriteTransaction& t) { return found = t.deleteObject(route_.className, *route_.objectId); });
    if (!found) return errorAnswer(kCodeObjectNotFound, "Object not found.");
    return jsonAnswer(200, "{}");
  }

  // The limits a write's keys are checked against before the write is queued.
  std::optional<Refusal> overLimits(const std::vector<Change>& changes) const {
    // Needs nothing from the storage, so an oversized write is refused without taking a place
    // among the writes. A count equal to the limit is still allowed.
    if (changes.size() > s_.maxKeysPerWrite)
      return Refusal{kCodeLimitExceeded, "too many keys in one write: at most " + std::to_string(s_.maxKeysPerWrite) +
                                             " (max-keys-per-write)"};
    for (const Change& c : changes)
      if (c.key.size() > s_.maxKeyNameLength)
        return Refusal{kCodeLimitExceeded, "a key name is longer than " + std::to_string(s_.maxKeyNameLength) +
                                               " characters (max-key-length)"};
    return std::nullopt;
  }

  // The limits that depend on what is stored, checked inside the write (a refusal rolls it back).
  std::optional<Refusal> overStoredLimits(WriteTransaction& t, const std::string& objectId, bool newKeys) const {
    // Both callers run checkTypes first. The key count is skipped when a write sets no keys, so an
    // update that only removes keys still works in a class that is over its limit.
    if (newKeys && t.keyCount(route_.className) > s_.maxKeysPerClass)
      return Refusal{kCodeLimitExceeded, "the class would have more than " + std::to_string(s_.maxKeysPerClass) +
                                             " keys (max-keys-per-class)"};
    // An update calls this after its merge, so the merged object is measured and not just the keys
    // sent. A create passes an empty id, having measured its own text already.
    if (t.objectBytes(route_.className, objectId) > s_.maxObjectBytes)
      return Refusal{kCodeLimitExceeded, "the object would be larger than " + std::to_string(s_.maxObjectBytes) +
                                             " bytes (max-object-bytes)"};
    return std::nullopt;
  }

  HttpResponse create(Json& body) {
    auto parsed = changesOf(body);
    if (auto* r = std::get_if<Refusal>(&parsed)) return errorAnswer(*r);
    auto& changes = std::get<std::vector<Change>>(parsed);
    if (auto r = overLimits(changes)) return errorAnswer(*r);
    return replayable([&](WriteTransaction& t, std::int64_t now) -> WriteOutcome {
      if (auto r = checkTypes(t, route_.className, changes)) return *r;
      Json data = Json::object();
      // A change without a value removes a key; a new object has none to remove, so it is passed
      // over.
      for (const auto& c : changes)
        if (c.value) data[c.key] = *c.value;
      // Both times are the same reading of the clock. The id is random and may be taken:
      // insertObject then returns false, and the loop below draws another until one is free.
      StoredRow row{randomObjectId(), now, now, dump(data)};
      // Measures the very text that will be stored, before anything is inserted.
      if (static_cast<std::int64_t>(row.data.size()) > s_.maxObjectBytes)
        return Refusal{kCodeLimitExceeded, "the object would be larger than " + std::to_string(s_.maxObjectBytes) +
                                               " bytes (max-object-bytes)"};
      if (auto r = overStoredLimits(t, {}, !changes.empty())) return *r;
      while (!t.insertObject(route_.className, row)) row.objectId = randomObjectId();
      HttpResponse res = jsonAnswer(201, dump(Json{{"objectId", row.objectId}, {"createdAt", isoOf(now)}}));
      // RequestReplay reads this header back from the answer and remembers it, so a replayed
      // create carries the same Location.
      res.headers.emplace_back("Location", location(row.objectId));
      return res;
    });
  }

  HttpResponse update(Json& body) {
    auto parsed = changesOf(body);
    if (auto* r = std::get_if<Refusal>(&parsed)) return errorAnswer(*r);
    auto& changes = std::get<std::vector<Change>>(parsed);
    if (auto r = overLimits(changes)) return errorAnswer(*r);
    // Splits the changes into what the merge sets and what it drops: a value for "a" and a removal
    // of "b" give {"a":...} and ["b"]. It needs nothing stored, so it is done before the
    // transaction.
    Json set = Json::object();
    std::vector<std::string> removed;
    for (const auto& c : changes) {
      if (c.value)
        set[c.key] = *c.value;
      else
        removed.push_back(c.key);
    }
    return replayable([&](WriteTransaction& t, std::int64_t now) -> WriteOutcome {
      // The merge comes first: a missing object is 404 whatever the types; a refused type rolls it back.
      if (!t.mergeObject(route_.className, *route_.objectId, now, set, removed))
        return Refusal{kCodeObjectNotFound, "Object not found."};
      if (auto r = checkTypes(t, route_.className, changes)) return *r;
      if (auto r = overStoredLimits(t, *route_.objectId, !set.empty())) return *r;
      return jsonAnswer(200, dump(Json{{"updatedAt", isoOf(now)}}));
    });
  }

  HttpResponse replayable(const ReplayableWrite& write) {
    // The clock is read once, so an object's times and the age limit on remembered answers rest on
    // the same moment. The path goes without its query, so a retry that differs only there still
    // matches.
    return replay_.write(r_.headers, route_.method, route_.path, s_.nowMs(), write);
  }

  std::string location(const std::string& objectId) const {
    return locationOf(s_.publicUrl, origin_, "/1/classes/" + route_.className + "/" + objectId);
  }

  Storage& db_;
  const HandlerSettings& s_;
  RequestReplay& replay_;
  const HttpRequest& r_;
  Route route_;
  std::string origin_;
};

}  // namespace

HttpResponse RequestHandler::respond(const HttpRequest& request) const {
  try {
    // The Exchange is gone when this returns, so an answer must own what it holds; a streamed find
    // does, as the rows' texts were moved into it.
    return Exchange(db_, settings_, replay_, request).run();
  } catch (const std::exception& e) {
    BEDWISE_LOG(Critical, Service) << "request failed: " << e.what();
    return errorAnswer(kCodeInternalError, "Internal server error.");
  }
}

HttpResponse RequestHandler::handle(const HttpRequest& request) const {
  HttpResponse res = respond(request);
  // Gathers a streamed answer into the body, for callers that need it whole.
  wire::collectBody(res);
  return res;
}

}  // namespace bedwise::service
