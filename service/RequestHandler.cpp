#include "service/RequestHandler.h"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "service/Storage.h"
#include "wire/Json.h"

namespace bedwise::service {

using wire::HttpRequest;
using wire::HttpResponse;
using wire::Json;

namespace {

constexpr std::size_t kObjectIdLength = 10;
constexpr std::int64_t kDefaultLimit = 100;
constexpr std::size_t kMaxRequestIdLength = 256;
constexpr std::size_t kMaxEchoedName = 200;  // longer names are cut in error texts
constexpr std::int64_t kPurgeIntervalMs = 60 * 1000;

// ---- answers ----

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

HttpResponse jsonAnswer(int status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  r.body = std::move(body);
  return r;
}

// Not found is the only protocol error with its own status; the rest are 400.
HttpResponse errorAnswer(int code, const std::string& message) {
  const int status = code == kCodeObjectNotFound       ? 404
                     : code == kCodeInternalError      ? 500
                     : code == kCodeServiceUnavailable ? 503
                                                       : 400;
  HttpResponse r = jsonAnswer(status, dump(Json{{"code", code}, {"error", message}}));
  if (status == 503) r.headers.emplace_back("Retry-After", "1");
  return r;
}

HttpResponse plainError(int status, const char* message) { return jsonAnswer(status, dump(Json{{"error", message}})); }

std::string echoed(std::string_view name) {
  return name.size() <= kMaxEchoedName ? std::string(name) : std::string(name.substr(0, kMaxEchoedName)) + "...";
}

// A failed check inside a write: the transaction rolls back and the client gets this answer.
struct Refusal {
  int code;
  std::string message;
};

// ---- paths and queries ----

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%' && i + 2 < s.size()) {
      const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (plusIsSpace && c == '+') ? ' ' : c;
  }
  return out;
}

std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    segments.push_back(percentDecode(path.substr(start, end - start), false));
    start = end + 1;
  }
  if (segments.size() > 1 && segments.back().empty()) segments.pop_back();  // a trailing slash
  return segments;
}

// Query-string options, each value read as JSON when it is JSON and as text otherwise.
Json queryOptions(std::string_view query) {
  Json out = Json::object();
  std::size_t start = 0;
  while (start < query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view pair = query.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string key = percentDecode(pair.substr(0, eq), true);
    const std::string value = eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
    auto parsed = wire::parseJson(value);
    out[key] = parsed ? std::move(*parsed) : Json(value);
  }
  return out;
}

// ---- find options ----

bool truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return v.get<std::int64_t>() != 0;
    case Json::value_t::number_float: return v.get<double>() != 0.0;
    case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
    case Json::value_t::null: return false;
    default: return true;
  }
}

// A count given as a number or as its decimal text; nothing when it is neither or negative.
std::optional<std::int64_t> wholeNumber(const Json& v) {
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return n >= 0 ? std::optional(n) : std::nullopt;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (d >= 0 && d < 9.0e18 && d == static_cast<double>(static_cast<std::int64_t>(d))) return static_cast<std::int64_t>(d);
    return std::nullopt;
  }
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    if (b == std::string::npos) return 0;  // an empty text counts as 0, as Number("") does
    std::int64_t n = 0;
    for (std::size_t i = b; i <= e; ++i) {
      if (s[i] < '0' || s[i] > '9' || n > (INT64_MAX - 9) / 10) return std::nullopt;
      n = n * 10 + (s[i] - '0');
    }
    return n;
  }
  return std::nullopt;
}

struct FindOptions {
  bool count = false;
  std::int64_t limit = kDefaultLimit;
  std::int64_t skip = 0;
  FindOrder order = FindOrder::Inserted;
};

std::optional<FindOrder> parseOrder(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  const auto& s = v.get_ref<const std::string&>();
  if (s == "createdAt") return FindOrder::Inserted;
  if (s == "-createdAt") return FindOrder::InsertedDescending;
  if (s == "updatedAt") return FindOrder::Updated;
  if (s == "-updatedAt") return FindOrder::UpdatedDescending;
  return std::nullopt;
}

std::variant<FindOptions, Refusal> findOptions(const Json& body) {
  FindOptions o;
  for (const auto& [key, value] : body.items()) {
    if (key == "count") {
      o.count = truthy(value);
    } else if (key == "limit" || key == "skip") {
      if (value.is_null()) continue;
      const auto n = wholeNumber(value);
      if (!n) return Refusal{kCodeInvalidQuery, "Invalid value for " + key + ": " + echoed(dump(value))};
      (key == "limit" ? o.limit : o.skip) = *n;
    } else if (key == "order") {
      if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) continue;
      const auto order = parseOrder(value);
      if (!order) return Refusal{kCodeInvalidQuery, "Unsupported order: " + echoed(dump(value))};
      o.order = *order;
    } else if (key == "where") {
      // Constraints are not served; an empty one is what a plain find sends.
      const bool empty = value.is_null() || (value.is_object() && value.empty()) ||
                         (value.is_string() && (value.get_ref<const std::string&>().empty() ||
                                                value.get_ref<const std::string&>() == "{}"));
      if (!empty) return Refusal{kCodeInvalidQuery, "Query constraints are not supported"};
    } else {
      return Refusal{kCodeInvalidQuery, "Invalid parameter for query: " + echoed(key)};
    }
  }
  return o;
}

// ---- keys and values ----

bool isValidKeyName(std::string_view key) {
  if (key.empty() || !((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= 'a' && key[0] <= 'z'))) return false;
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool isReservedKey(std::string_view key) {
  return key == "objectId" || key == "createdAt" || key == "updatedAt" || key == "id" || key == "className" ||
         key == "length";
}

// Checks a value for storing: dates must be readable (and are rewritten in the one canonical
// form), other typed objects and operations are not served, nested keys may not hold '$' or '.'.
std::optional<Refusal> normaliseValue(Json& v) {
  if (v.is_array()) {
    for (Json& e : v)
      if (auto r = normaliseValue(e)) return r;
    return std::nullopt;
  }
  if (!v.is_object()) return std::nullopt;
  if (auto type = v.find("__type"); type != v.end()) {
    if (*type != "Date") return Refusal{kCodeIncorrectType, "Unsupported value type: " + echoed(dump(*type))};
    auto iso = v.find("iso");
    std::optional<Date> d;
    if (iso != v.end() && iso->is_string()) d = wire::parseIsoDate(iso->get_ref<const std::string&>());
    if (!d || v.size() != 2) return Refusal{kCodeIncorrectType, "Invalid Date value"};
    *iso = wire::formatIsoDate(*d);
    return std::nullopt;
  }
  if (v.contains("__op")) return Refusal{kCodeIncorrectType, "Operations are supported only on top-level keys"};
  for (auto& [key, e] : v.items()) {
    if (key.find('$') != std::string::npos || key.find('.') != std::string::npos)
      return Refusal{kCodeInvalidKeyName, "Nested keys should not contain the '$' or '.' characters"};
    if (auto r = normaliseValue(e)) return r;
  }
  return std::nullopt;
}

const char* typeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean: return "Boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "Number";  // integers and reals are one type
    case Json::value_t::string: return "String";
    case Json::value_t::array: return "Array";
    case Json::value_t::object: return v.contains("__type") ? "Date" : "Object";
    default: return nullptr;
  }
}

// The keys a create or update sends, checked and typed; a null value (or the Delete operation)
// removes the key.
struct Change {
  std::string key;
  std::optional<Json> value;  // nothing = remove
};

std::variant<std::vector<Change>, Refusal> changesOf(Json& body) {
  std::vector<Change> changes;
  for (auto& [key, value] : body.items()) {
    if (isReservedKey(key)) return Refusal{kCodeInvalidKeyName, echoed(key) + " is an invalid field name."};
    if (!isValidKeyName(key)) return Refusal{kCodeInvalidKeyName, "Invalid field name: " + echoed(key) + "."};
    if (value.is_object() && value.contains("__op")) {
      if (value["__op"] != "Delete")
        return Refusal{kCodeIncorrectType, "Unsupported operation: " + echoed(dump(value["__op"]))};
      changes.push_back({key, std::nullopt});
      continue;
    }
    if (value.is_null()) {
      changes.push_back({key, std::nullopt});
      continue;
    }
    if (auto r = normaliseValue(value)) return *r;
    changes.push_back({key, std::move(value)});
  }
  return changes;
}

// Refuses a key whose type differs from the one first stored in the class; records new ones.
std::optional<Refusal> checkTypes(WriteTransaction& t, const std::string& className,
                                  const std::vector<Change>& changes) {
  std::vector<std::pair<std::string, std::string>> wanted;
  for (const Change& c : changes)
    if (c.value) wanted.emplace_back(c.key, typeName(*c.value));
  if (wanted.empty()) return std::nullopt;
  const std::vector<std::string> known = t.claimKeyTypes(className, wanted);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const auto& [key, type] = wanted[i];
    if (i >= known.size() || known[i] != type)
      return Refusal{kCodeIncorrectType, "schema mismatch for " + className + "." + key + "; expected " +
                                             (i < known.size() ? known[i] : std::string("?")) + " but got " + type};
  }
  return std::nullopt;
}

// ---- objects ----

std::string randomObjectId() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string id;
  unsigned char buf[32];
  while (id.size() < kObjectIdLength) {
    const ssize_t n = getrandom(buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random source");
    }
    for (ssize_t i = 0; i < n && id.size() < kObjectIdLength; ++i)
      if (buf[i] < 248) id += kAlphabet[buf[i] % 62];  // 248 = 4 * 62: no letter is favoured
  }
  return id;
}

std::string isoOf(std::int64_t ms) { return wire::formatIsoDate(dateFromMillis(ms)); }

// The object as the protocol shows it; built around the stored text without parsing it.
void appendObject(std::string& out, const StoredRow& row) {
  out += "{\"objectId\":";
  out += dump(Json(row.objectId));
  out += ",\"createdAt\":\"";
  out += isoOf(row.createdMs);
  out += "\",\"updatedAt\":\"";
  out += isoOf(row.updatedMs);
  out += '"';
  if (row.data.size() > 2) {
    out += ',';
    out.append(row.data, 1, std::string::npos);
  } else {
    out += '}';
  }
}

bool hasBody(const std::string& method) { return method == "POST" || method == "PUT"; }

struct Route {
  std::string method;
  std::string className;
  std::optional<std::string> objectId;
  std::string path;  // without the query
  std::string query;
};

// Splits an absolute address or a path into origin ("http://host:port", empty for a path), path
// and query.
void splitTarget(std::string_view url, std::string& origin, std::string& path, std::string& query) {
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos && url.find('/') > scheme) {
    const auto slash = url.find('/', scheme + 3);
    origin = std::string(url.substr(0, slash));
    url = slash == std::string_view::npos ? std::string_view("/") : url.substr(slash);
  }
  url = url.substr(0, url.find('#'));
  const auto q = url.find('?');
  path = std::string(url.substr(0, q));
  query = q == std::string_view::npos ? std::string() : std::string(url.substr(q + 1));
}

// Only a plain host name or address goes into a Location header.
bool isSafeHost(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == ':' || c == '[' || c == ']'))
      return false;
  return true;
}

}  // namespace

bool constantTimeEquals(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  volatile unsigned char diff = a.size() != b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff = diff | (ca ^ cb);
  }
  return diff == 0;
}

bool isValidClassName(std::string_view name) {
  return name.size() <= kMaxClassNameLength && isValidKeyName(name);
}

bool isShortRead(const HttpRequest& r) {
  std::string origin, path, query;
  splitTarget(r.url, origin, path, query);
  Json options;
  if (r.method == "GET") {
    options = queryOptions(query);
  } else if (r.method == "POST" && r.body.size() <= 4096) {
    auto body = wire::parseJson(r.body);
    if (!body || !body->is_object() || body->value("_method", "") != "GET") return false;
    options = std::move(*body);
  } else {
    return false;
  }
  auto limit = options.find("limit");
  if (limit == options.end()) return true;
  const auto n = wholeNumber(*limit);
  return n && *n <= kDefaultLimit;
}

RequestHandler::RequestHandler(Storage& db, HandlerSettings settings) : db_(db), settings_(std::move(settings)) {
  if (!settings_.nowMs)
    settings_.nowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  if (!settings_.logError) settings_.logError = [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); };
}

namespace {

class Exchange {
 public:
  Exchange(Storage& db, const HandlerSettings& s, std::atomic<std::int64_t>& lastPurge, const HttpRequest& r)
      : db_(db), s_(s), lastPurge_(lastPurge), r_(r) {}

  HttpResponse run() {
    std::string path, query;
    splitTarget(r_.url, origin_, path, query);
    if (path.rfind("/1/", 0) != 0) return plainError(404, "Not found.");
    const auto segments = splitPath(std::string_view(path).substr(3));
    if (segments.size() == 1 && segments[0] == "health") {
      if (r_.method != "GET") return plainError(404, "Not found.");
      const std::string fault = db_.fault();
      if (!fault.empty()) return jsonAnswer(503, dump(Json{{"status", "error"}, {"error", fault}}));
      return jsonAnswer(200, R"({"status":"ok"})");
    }
    if (r_.body.size() > kMaxBodyBytes) return plainError(413, "request entity too large");
    // Only plain JSON bodies: a compressed one could unpack far past the size limit.
    if (const std::string* enc = wire::findHeader(r_.headers, "Content-Encoding"); enc && *enc != "identity")
      return plainError(415, "unsupported content encoding");
    if (!authorised()) return plainError(403, "unauthorized");

    Json body = Json::object();
    std::string method = r_.method;
    const std::string* type = wire::findHeader(r_.headers, "Content-Type");
    if (hasBody(method) && type && type->rfind("multipart/", 0) == 0)
      return errorAnswer(kCodeInvalidJson, "invalid JSON");
    if (hasBody(method) && !r_.body.empty()) {
      auto parsed = wire::parseJson(r_.body);
      if (!parsed || !parsed->is_object()) return errorAnswer(kCodeInvalidJson, "invalid JSON");
      body = std::move(*parsed);
      if (method == "POST") {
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
      s_.logError(std::string("storage failure: ") + e.what());
      return errorAnswer(kCodeServiceUnavailable, e.clientMessage());
    } catch (const StorageUnavailable& e) {
      s_.logError(std::string("storage unavailable: ") + e.what());
      return errorAnswer(kCodeServiceUnavailable, "Service unavailable, try again.");
    } catch (const ValueNotStorable& e) {
      return errorAnswer(kCodeIncorrectType, e.what());
    } catch (const std::exception& e) {
      s_.logError(std::string("storage failure: ") + e.what());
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
    return appOk & keyOk;
  }

  HttpResponse find(Json& body) {
    Json fromQuery = queryOptions(route_.query);
    for (auto& [k, v] : fromQuery.items()) body[k] = std::move(v);
    auto parsed = findOptions(body);
    if (auto* r = std::get_if<Refusal>(&parsed)) return errorAnswer(r->code, r->message);
    auto& o = std::get<FindOptions>(parsed);
    o.limit = std::min(o.limit, s_.maxFindLimit);
    std::string out = "{\"results\":[";
    if (o.limit > 0) {
      const auto rows = db_.find(route_.className, o.order, o.limit, o.skip);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) out += ',';
        appendObject(out, rows[i]);
      }
    }
    out += ']';
    if (o.count) {
      out += ",\"count\":";
      out += std::to_string(db_.count(route_.className));
    }
    out += '}';
    return jsonAnswer(200, std::move(out));
  }

  HttpResponse get(const Json& body) {
    if (!body.empty() || !route_.query.empty()) return errorAnswer(kCodeInvalidQuery, "Improper encode of parameter");
    const auto row = db_.get(route_.className, *route_.objectId);
    if (!row) return errorAnswer(kCodeObjectNotFound, "Object not found.");
    std::string out;
    appendObject(out, *row);
    return jsonAnswer(200, std::move(out));
  }

  HttpResponse remove() {
    bool found = false;
    db_.write([&](WriteTransaction& t) { return found = t.deleteObject(route_.className, *route_.objectId); });
    if (!found) return errorAnswer(kCodeObjectNotFound, "Object not found.");
    return jsonAnswer(200, "{}");
  }

  HttpResponse create(Json& body) {
    auto parsed = changesOf(body);
    if (auto* r = std::get_if<Refusal>(&parsed)) return errorAnswer(r->code, r->message);
    auto& changes = std::get<std::vector<Change>>(parsed);
    return idempotentWrite([&](WriteTransaction& t, std::int64_t now) -> std::variant<HttpResponse, Refusal> {
      if (auto r = checkTypes(t, route_.className, changes)) return *r;
      Json data = Json::object();
      for (const auto& c : changes)
        if (c.value) data[c.key] = *c.value;
      StoredRow row{randomObjectId(), now, now, dump(data)};
      while (!t.insertObject(route_.className, row)) row.objectId = randomObjectId();
      HttpResponse res = jsonAnswer(
          201, dump(Json{{"objectId", row.objectId}, {"createdAt", isoOf(now)}}));
      res.headers.emplace_back("Location", location(row.objectId));
      return res;
    });
  }

  HttpResponse update(Json& body) {
    auto parsed = changesOf(body);
    if (auto* r = std::get_if<Refusal>(&parsed)) return errorAnswer(r->code, r->message);
    auto& changes = std::get<std::vector<Change>>(parsed);
    Json set = Json::object();
    std::vector<std::string> removed;
    for (const auto& c : changes) {
      if (c.value) set[c.key] = *c.value;
      else removed.push_back(c.key);
    }
    return idempotentWrite([&](WriteTransaction& t, std::int64_t now) -> std::variant<HttpResponse, Refusal> {
      // The merge comes first: a missing object is 404 whatever the types; a refused type rolls it back.
      if (!t.mergeObject(route_.className, *route_.objectId, now, set, removed))
        return Refusal{kCodeObjectNotFound, "Object not found."};
      if (auto r = checkTypes(t, route_.className, changes)) return *r;
      return jsonAnswer(200, dump(Json{{"updatedAt", isoOf(now)}}));
    });
  }

  // Runs one write; with a request id, a retry of an answered request gets the first answer again
  // and writes nothing. The id is stored in the same transaction as the write it answers.
  template <class Body>
  HttpResponse idempotentWrite(Body&& body) {
    const std::string* requestId = wire::findHeader(r_.headers, "X-Parse-Request-Id");
    if (requestId && requestId->empty()) requestId = nullptr;
    if (requestId && requestId->size() > kMaxRequestIdLength)
      return errorAnswer(kCodeInvalidJson, "X-Parse-Request-Id is too long");
    const std::int64_t now = s_.nowMs();
    std::optional<HttpResponse> answer;
    std::optional<Refusal> refusal;
    db_.write([&](WriteTransaction& t) {
      answer.reset();
      refusal.reset();
      if (requestId) {
        if (auto earlier = t.answerFor(*requestId, now - kAnswerMemoryMs)) {
          if (earlier->method != route_.method || earlier->path != route_.path) {
            refusal = Refusal{kCodeDuplicateRequest, "Duplicate request"};
            return false;
          }
          HttpResponse replay = jsonAnswer(earlier->status, std::move(earlier->body));
          if (!earlier->location.empty()) replay.headers.emplace_back("Location", earlier->location);
          answer = std::move(replay);
          return false;
        }
      }
      auto outcome = body(t, now);
      if (auto* r = std::get_if<Refusal>(&outcome)) {
        refusal = std::move(*r);
        return false;
      }
      answer = std::move(std::get<HttpResponse>(outcome));
      if (requestId) {
        const std::string* loc = wire::findHeader(answer->headers, "Location");
        t.rememberAnswer(*requestId, now,
                         RememberedAnswer{route_.method, route_.path, answer->status, answer->body, loc ? *loc : ""});
      }
      return true;
    });
    if (refusal) return errorAnswer(refusal->code, refusal->message);
    purgeOldAnswers(now);
    return std::move(*answer);
  }

  void purgeOldAnswers(std::int64_t now) {
    std::int64_t last = lastPurge_.load();
    if (now - last < kPurgeIntervalMs || !lastPurge_.compare_exchange_strong(last, now)) return;
    // The write is committed: a failure here must not turn its answer into an error.
    try {
      db_.forgetAnswersBefore(now - kAnswerMemoryMs);
    } catch (const std::exception& e) {
      s_.logError(std::string("dropping old request ids failed: ") + e.what());
    }
  }

  std::string location(const std::string& objectId) const {
    std::string relative = "/1/classes/" + route_.className + "/" + objectId;
    if (!s_.publicUrl.empty()) return s_.publicUrl + relative;
    for (const char* scheme : {"http://", "https://"})
      if (origin_.rfind(scheme, 0) == 0 && isSafeHost(std::string_view(origin_).substr(std::strlen(scheme))))
        return origin_ + relative;
    return relative;
  }

  Storage& db_;
  const HandlerSettings& s_;
  std::atomic<std::int64_t>& lastPurge_;
  const HttpRequest& r_;
  Route route_;
  std::string origin_;
};

}  // namespace

HttpResponse RequestHandler::handle(const HttpRequest& request) const {
  try {
    return Exchange(db_, settings_, lastPurge_, request).run();
  } catch (const std::exception& e) {
    settings_.logError(std::string("request failed: ") + e.what());
    return errorAnswer(kCodeInternalError, "Internal server error.");
  }
}

}  // namespace bedwise::service
