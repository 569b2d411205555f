#pragma once
// The record service's one request handler, shared by the embedded service and bedwise-server:
// REST version 1 under /1/ with the answers, codes and statuses of the open-source server for the
// protocol. Thread-safe; all state lives in the Storage. Its parts: Routing (addresses and paths),
// QueryOptions (find and count options), SchemaRules (names, values and key types), RequestReplay
// (retried writes), Answers (codes and answer bodies).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "service/Answers.h"
#include "service/RequestReplay.h"
#include "wire/Http.h"

namespace bedwise::service {

class Storage;

inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

inline constexpr std::size_t kMostKeysPerWrite = 16384;
inline constexpr std::int64_t kMostKeysPerClass = 16384;

struct HandlerSettings {
  std::string applicationId;
  std::string clientKey;
  // Milliseconds since 1970 UTC; the system clock when empty.
  std::function<std::int64_t()> nowMs;
  // Where clients reach this service ("https://records.example:8443"): the start of every
  // Location header. Empty: the address the request itself was sent to, when it names one (the
  // embedded service's), else a relative Location.
  std::string publicUrl;
  // The most objects one find answers with, whatever limit it asks for (hosted Parse's maximum).
  std::int64_t maxFindLimit = 1000;
  // Limits on what one client may make the single writer do, each refused with 400 and code 140
  // naming it: keys in one create or update, letters in a key's name, keys a class may have types
  // for, bytes of an object's stored data. A device's record keeps one key a night for as long as
  // it is used, and restoring a backup writes them all at once: the key counts leave room for some
  // forty years of nights, so the object's size (about 14,000 nights in 1 MiB) is what binds.
  std::size_t maxKeysPerWrite = kMostKeysPerWrite;
  std::size_t maxKeyNameLength = 128;
  std::int64_t maxKeysPerClass = kMostKeysPerClass;
  std::int64_t maxObjectBytes = 1024 * 1024;
};

class RequestHandler {
 public:
  RequestHandler(Storage& db, HandlerSettings settings);

  // request.url is either a path with its query ("/1/classes/A?limit=1") or an absolute address,
  // whose scheme and host are then ignored. Never throws. The answer's body is whole.
  wire::HttpResponse handle(const wire::HttpRequest& request) const;
  // The same answer, but a large one (a find of large objects) may come as a stream that holds the
  // stored texts and lets each go once sent: for a server that sends it while it is read.
  wire::HttpResponse respond(const wire::HttpRequest& request) const;

 private:
  Storage& db_;
  HandlerSettings settings_;
  mutable RequestReplay replay_;
};

// True for GET /1/health (with or without ?live): answered from the storage's known state, never
// waiting on it, so an HTTP event loop may answer it itself.
bool isHealthRequest(const wire::HttpRequest& request);

// True when both texts are equal; the time taken depends only on their lengths.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace bedwise::service
