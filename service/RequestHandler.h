#pragma once
// The record service's one request handler, shared by the embedded service and bedwise-server:
// REST version 1 under /1/ with the answers, codes and statuses of the open-source server for the
// protocol. Thread-safe; all state lives in the Storage.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "wire/Http.h"

namespace bedwise::service {

class Storage;

// Error codes of the protocol that this service answers with.
inline constexpr int kCodeInternalError = 1;
// The database is out of reach for now (status 503): clients retry.
inline constexpr int kCodeServiceUnavailable = 2;
inline constexpr int kCodeObjectNotFound = 101;
inline constexpr int kCodeInvalidQuery = 102;
inline constexpr int kCodeInvalidClassName = 103;
inline constexpr int kCodeInvalidKeyName = 105;
inline constexpr int kCodeInvalidJson = 107;
inline constexpr int kCodeIncorrectType = 111;
inline constexpr int kCodeDuplicateRequest = 159;

inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
inline constexpr std::size_t kMaxClassNameLength = 128;
// How long the answer to a request carrying X-Parse-Request-Id is kept for its retries.
inline constexpr std::int64_t kAnswerMemoryMs = 5 * 60 * 1000;

struct HandlerSettings {
  std::string applicationId;
  std::string clientKey;
  // Milliseconds since 1970 UTC; the system clock when empty.
  std::function<std::int64_t()> nowMs;
  // Where storage failures are reported (never with a key or a body); stderr when empty.
  std::function<void(const std::string&)> logError;
  // Where clients reach this service ("https://records.example:8443"): the start of every
  // Location header. Empty: the address the request itself was sent to, when it names one (the
  // embedded service's), else a relative Location.
  std::string publicUrl;
  // The most objects one find answers with, whatever limit it asks for (hosted Parse's maximum).
  std::int64_t maxFindLimit = 1000;
};

class RequestHandler {
 public:
  RequestHandler(Storage& db, HandlerSettings settings);

  // request.url is either a path with its query ("/1/classes/A?limit=1") or an absolute address,
  // whose scheme and host are then ignored. Never throws.
  wire::HttpResponse handle(const wire::HttpRequest& request) const;

 private:
  Storage& db_;
  HandlerSettings settings_;
  mutable std::atomic<std::int64_t> lastPurge_{0};  // when old request ids were last dropped
};

// True when both texts are equal; the time taken depends only on their lengths.
bool constantTimeEquals(std::string_view a, std::string_view b);

// A class name the service accepts: a letter, then letters, digits and '_', at most 128 in all.
bool isValidClassName(std::string_view name);

// True for a request that only reads one object, a count, or a find of at most 100 objects:
// work short enough to do without handing the request to another thread. A guess from the method
// and the options alone; the handler checks everything again.
bool isShortRead(const wire::HttpRequest& request);

}  // namespace bedwise::service
