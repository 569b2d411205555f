/*
 * Performs one blocking HTTP request per call on a libcurl easy handle borrowed from a pool.
 * perform() resets the handle, sets the options again, lets onBody and onHeader fill a Transfer on
 * its own stack, and turns the outcome into a response or an error before giving the handle back.
 * A handle is out of the pool while in use, so concurrent calls share only the pool, under its
 * mutex.
 */
#include "store/CurlTransport.h"

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace bedwise::store {

namespace {

// Paired with a low-speed limit of one byte per second: a slow transfer may run longer than this,
// while one that stalls for the whole period fails.
constexpr long kStallSeconds = 60;
constexpr long kConnectSeconds = 60;

struct Transfer {
  std::string body;
  wire::Headers headers;
  bool tooLarge = false;
};

// libcurl may call this many times for one body. Returning fewer bytes than were offered makes it
// fail the transfer with a general write error, so tooLarge records the real cause for perform().
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > wire::kMaxResponseBody) {
    t->tooLarge = true;
    return 0;  // abandons the transfer
  }
  t->body.append(data, n);
  return n;
}

// Receives one header line at a time. "Content-Type: text/html\r\n" is stored as "Content-Type"
// and "text/html"; the blank line that ends the headers has no colon and is passed over. Repeated
// names stay separate entries.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {  // a new response (after 1xx): forget the earlier headers
    t->headers.clear();
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    return std::string(s);
  };
  t->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  return n;
}

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

struct CurlTransport::Pool {
  std::mutex mutex;
  std::vector<CURL*> idle;

  // The most recently returned handle goes out first. The lock is released before a new handle is
  // made, and the result is null if libcurl cannot make one.
  CURL* take() {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        CURL* h = idle.back();
        idle.pop_back();
        return h;
      }
    }
    return curl_easy_init();
  }
  void give(CURL* h) {
    std::lock_guard lock(mutex);
    idle.push_back(h);
  }
  ~Pool() {
    for (CURL* h : idle) curl_easy_cleanup(h);
  }
};

CurlTransport::CurlTransport(std::string caFile) : pool_(std::make_unique<Pool>()), caFile_(std::move(caFile)) {
  static std::once_flag once;
  // The global set-up is process-wide, so it runs once however many transports are created.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Defined here, where Pool is complete, because the unique_ptr must be able to delete it.
CurlTransport::~CurlTransport() = default;

wire::TransportResult CurlTransport::perform(const wire::HttpRequest& request) {
  wire::TransportResult result;
  CURL* h = pool_->take();
  if (!h) {
    result.error = "could not start an HTTP transfer";
    return result;
  }
  // Reset clears every option but keeps the handle's open connections for reuse.
  curl_easy_reset(h);

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  auto add = [&headers](const std::string& line) {
    curl_slist* l = curl_slist_append(headers.get(), line.c_str());
    // Appending normally returns the same head pointer. Ownership is therefore given up first; a
    // plain reset would free the very list it is about to keep.
    if (l) {
      (void)headers.release();
      headers.reset(l);
    }
  };
  // libcurl reads "Name:" as an order to remove a header and "Name;" as a header with an empty
  // value, so empty values need the semicolon.
  for (const auto& [k, v] : request.headers) add(v.empty() ? k + ";" : k + ": " + v);
  // Only the caller's headers: no 100-continue round trip, no user agent or Accept of our own.
  add("Expect:");
  add("User-Agent:");
  add("Accept:");

  Transfer transfer;
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Timeouts must not rely on signals, which would affect the other threads of the process.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, caFile_.c_str());
    // Clears the default certificate directory, so that the given file replaces the system's
    // authorities instead of adding to them.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  // Redirects are not followed; a 3xx answer reaches the caller as an ordinary response.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // Stops a transfer whose declared length is over the limit; onBody counts the bytes for bodies
  // that declare none.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(wire::kMaxResponseBody));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    // CUSTOMREQUEST changes only the word sent as the method. The POST option below is what makes
    // libcurl send the body, for PUT and DELETE as well.
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // The explicit size lets a body contain zero bytes. libcurl keeps only the pointer to the
    // body, so request must stay unchanged until the transfer ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
  }

  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // CURLE_OK means that the exchange completed, whatever the status: a 404 or 500 is a response
  // here, not an error.
  if (rc == CURLE_OK) {
    result.response =
        wire::HttpResponse{static_cast<int>(status), std::move(transfer.headers), std::move(transfer.body)};
  } else {
    // Stays 0 when the connection failed before a status line arrived.
    result.statusBeforeFailure = static_cast<int>(status);
    result.bodyTooLarge = transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED;
    result.error = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(rc));
    result.untrusted = rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE;
  }
  // The buffer is on this call's stack while the handle lives on in the pool, so the pointer must
  // be cleared before the handle is given back.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  pool_->give(h);
  return result;
}

}  // namespace bedwise::store
