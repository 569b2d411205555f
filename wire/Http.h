#pragma once
// One HTTP exchange: the request and response both sides speak, and the Transport that carries a
// request to the record service (HTTP(S) through the store's CurlTransport, or in process through
// the embedded service, which runs the same request handler bedwise-server serves).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bedwise::wire {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // "GET", "POST", "PUT", "DELETE" as sent on the wire
  std::string url;     // absolute: scheme://host[:port]/1/...
  Headers headers;
  std::string body;  // empty when the request has none
};

// A body made piece by piece while it is sent, so a large answer is never held whole a second time.
// Its size is known before the first byte goes out, and producing it cannot fail: whatever could
// fail happened before the answer was made, so a client never takes a cut-off body for a whole one.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // The bytes still to come.
  virtual std::size_t size() const = 0;
  // Copies the next bytes (at most max, at least one while any are left) to out; 0 at the end.
  virtual std::size_t read(char* out, std::size_t max) = 0;
};

struct HttpResponse {
  int status = 0;
  Headers headers;
  std::string body;
  // When set, the body comes from here and `body` is empty.
  std::shared_ptr<BodySource> stream;
};

// Reads a streamed body into `body` and drops the stream; nothing to do for a response without one.
void collectBody(HttpResponse& response);

// Either a response (any status) or a transport failure with the transport's own description.
struct TransportResult {
  std::optional<HttpResponse> response;
  std::string error;
  // On a failure: the status line that had already arrived (0 when none), since a failure after
  // a 4xx answer is not worth retrying.
  int statusBeforeFailure = 0;
  // The body outgrew kMaxResponseBody and the transfer was abandoned.
  bool bodyTooLarge = false;
  // The peer's certificate could not be verified (error says why): not worth retrying.
  bool untrusted = false;
};

// Larger response bodies are refused: no answer of the record service comes near this.
inline constexpr std::size_t kMaxResponseBody = 16u * 1024u * 1024u;

class Transport {
 public:
  virtual ~Transport() = default;
  // Blocking; safe to call from several threads at once.
  virtual TransportResult perform(const HttpRequest& request) = 0;
};

// Case-insensitive header lookup; nullptr when absent.
const std::string* findHeader(const Headers& headers, std::string_view name);

// Longest object id taken from a service (its own are 10 characters; others use longer ones).
inline constexpr std::size_t kMostObjectIdLength = 64;
// An object id as it may go into a path and a log line: letters and digits, 1 to
// kMostObjectIdLength of them.
bool isObjectIdText(std::string_view id);
// `path` ("classes/C/id") with each segment between the slashes percent-encoded: every byte but
// letters, digits and "-_~" is written as %XX (a dot too, so no segment is "." or ".."), so no
// segment can add or remove a segment, or start a query or a fragment.
std::string encodePathSegments(std::string_view path);

}  // namespace bedwise::wire
