/*
 * Turns results and refusals into JSON HTTP responses; the error forms all pass through dump and
 * jsonAnswer, so they share one encoding and content type.
 */
#include "service/Answers.h"

namespace bedwise::service {

namespace {
constexpr std::size_t kMaxEchoedName = 200;
}

std::string dump(const wire::Json& j) { return j.dump(-1, ' ', false, wire::Json::error_handler_t::replace); }

wire::HttpResponse jsonAnswer(int status, std::string body) {
  wire::HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  r.body = std::move(body);
  return r;
}

wire::HttpResponse errorAnswer(int code, const std::string& message) {
  // Codes without a status of their own fall to 400, kCodeDuplicateRequest (159) for instance.
  const int status = code == kCodeObjectNotFound       ? 404
                     : code == kCodeInternalError      ? 500
                     : code == kCodeServiceUnavailable ? 503
                                                       : 400;
  wire::HttpResponse r = jsonAnswer(status, dump(wire::Json{{"code", code}, {"error", message}}));
  if (status == 503) r.headers.emplace_back("Retry-After", "1");
  return r;
}

wire::HttpResponse errorAnswer(const Refusal& refusal) { return errorAnswer(refusal.code, refusal.message); }

wire::HttpResponse plainError(int status, const char* message) {
  return jsonAnswer(status, dump(wire::Json{{"error", message}}));
}

// The limit counts bytes: a 201-byte name comes out as 203 with the dots. A cut inside a UTF-8
// character leaves broken bytes, which dump replaces.
std::string echoed(std::string_view name) {
  return name.size() <= kMaxEchoedName ? std::string(name) : std::string(name.substr(0, kMaxEchoedName)) + "...";
}

}  // namespace bedwise::service
