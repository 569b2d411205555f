#pragma once
// A loopback HTTP server for the client's tests: records every request as it arrived and answers
// as the test tells it (any status and body, a delay, a broken-off transfer, held answers).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wire/Http.h"

namespace httplib {
class Server;
}

namespace bedwise::testing {

struct RecordedRequest {
  std::string method;  // as on the wire
  std::string path;    // with the query, if any
  wire::Headers headers;
  std::string body;
  int remotePort = 0;  // tells connections apart
};

struct Reply {
  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
  std::chrono::milliseconds delay{0};
  // Sends the status line and headers, promises more body than it sends, then closes.
  bool breakOff = false;
  std::vector<std::pair<std::string, std::string>> headers;  // sent besides Content-Type
};

class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  std::string address() const;  // "http://127.0.0.1:<port>"

  // Replies are used in order; when none is queued the default reply answers.
  void enqueue(Reply reply);
  void setDefaultReply(Reply reply);

  // While held, requests are recorded but not answered until release().
  void hold();
  void release();

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  // True once at least n requests have arrived (false after the timeout).
  bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  Reply next(RecordedRequest request);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  std::deque<Reply> queued_;
  Reply default_;
  bool held_ = false;
};

}  // namespace bedwise::testing
