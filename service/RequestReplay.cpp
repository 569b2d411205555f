/*
 * Runs a write so that retries carrying the same request id get its first answer instead of
 * writing again. Looking up the earlier answer, writing and remembering the new answer share one
 * transaction, so an answer is kept only if its write is. A refusal is not remembered, so a retry
 * after one is tried afresh.
 */
#include "service/RequestReplay.h"

#include <optional>
#include <utility>

#include "logging/Log.h"

namespace bedwise::service {

namespace {
constexpr std::int64_t kPurgeIntervalMs = 60 * 1000;
}

wire::HttpResponse RequestReplay::write(const wire::Headers& headers, const std::string& method,
                                        const std::string& path, std::int64_t now, const ReplayableWrite& write) {
  const std::string* requestId = wire::findHeader(headers, "X-Parse-Request-Id");
  if (requestId && requestId->empty()) requestId = nullptr;
  if (requestId && requestId->size() > kMaxRequestIdLength)
    return errorAnswer(kCodeInvalidJson, "X-Parse-Request-Id is too long");
  std::optional<wire::HttpResponse> answer;
  std::optional<Refusal> refusal;
  db_.write([&](WriteTransaction& t) {
    // Cleared at the start of each run, so nothing is left over if the storage runs the body
    // again.
    answer.reset();
    refusal.reset();
    if (requestId) {
      if (auto earlier = t.answerFor(*requestId, now - kAnswerMemoryMs)) {
        // An id used for another method or path is no retry, so it is refused; the bodies are not
        // compared.
        if (earlier->method != method || earlier->path != path) {
          refusal = Refusal{kCodeDuplicateRequest, "Duplicate request"};
          return false;
        }
        wire::HttpResponse replay = jsonAnswer(earlier->status, std::move(earlier->body));
        if (!earlier->location.empty()) replay.headers.emplace_back("Location", earlier->location);
        answer = std::move(replay);
        return false;
      }
    }
    auto outcome = write(t, now);
    if (auto* r = std::get_if<Refusal>(&outcome)) {
      refusal = std::move(*r);
      return false;
    }
    answer = std::move(std::get<wire::HttpResponse>(outcome));
    if (requestId) {
      const std::string* loc = wire::findHeader(answer->headers, "Location");
      t.rememberAnswer(*requestId, now, RememberedAnswer{method, path, answer->status, answer->body, loc ? *loc : ""});
    }
    return true;
  });
  if (refusal) return errorAnswer(*refusal);
  purgeOldAnswers(now);
  // Every path through the body sets either a refusal or an answer, so one is present here.
  return std::move(*answer);
}

void RequestReplay::purgeOldAnswers(std::int64_t now) {
  std::int64_t last = lastPurge_.load();
  // At most one purge starts per minute. Of several threads that find it due, the one whose
  // exchange succeeds purges and the others return.
  if (now - last < kPurgeIntervalMs || !lastPurge_.compare_exchange_strong(last, now)) return;
  // The write is committed: a failure here must not turn its answer into an error.
  try {
    db_.forgetAnswersBefore(now - kAnswerMemoryMs);
  } catch (const std::exception& e) {
    BEDWISE_LOG(Warning, Service) << "dropping old request ids failed: " << e.what();
  }
}

}  // namespace bedwise::service
