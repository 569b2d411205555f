#pragma once
// Writes a client may retry. A create or update carrying X-Parse-Request-Id stores its answer in
// the same transaction as the write; a repeat of the same request (method and path) within
// kAnswerMemoryMs gets that answer again and writes nothing, and the id used for another request is
// refused (159). Old answers are dropped at most once a minute.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "service/Answers.h"
#include "service/Storage.h"
#include "wire/Http.h"

namespace bedwise::service {

// How long the answer to a request carrying X-Parse-Request-Id is kept for its retries.
inline constexpr std::int64_t kAnswerMemoryMs = 5 * 60 * 1000;
inline constexpr std::size_t kMaxRequestIdLength = 256;

// What one run of a write gives: the answer to store and send, or a refusal that rolls it back.
using WriteOutcome = std::variant<wire::HttpResponse, Refusal>;
using ReplayableWrite = std::function<WriteOutcome(WriteTransaction&, std::int64_t nowMs)>;

class RequestReplay {
 public:
  explicit RequestReplay(Storage& db) : db_(db) {}

  // Runs `write` in one transaction, or answers a retry from the stored answer. method and path
  // name the request (after any _method tunnelling; the path without its query). Thread-safe.
  wire::HttpResponse write(const wire::Headers& headers, const std::string& method, const std::string& path,
                           std::int64_t nowMs, const ReplayableWrite& write);

 private:
  void purgeOldAnswers(std::int64_t nowMs);

  Storage& db_;
  std::atomic<std::int64_t> lastPurge_{0};  // when old request ids were last dropped
};

}  // namespace bedwise::service
