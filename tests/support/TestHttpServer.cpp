/*
 * Runs an httplib server on a thread of its own and answers requests from a script set by the
 * test. One handler serves GET, POST, PUT and DELETE on any path: it records the request, takes a
 * reply through next() and plays it back. The test thread and the handler threads share the
 * request list, the reply queue and the held flag under one mutex, and one condition variable
 * signals both arrivals and release.
 */
#include "tests/support/TestHttpServer.h"

#include <httplib.h>

#include <stdexcept>

namespace bedwise::testing {

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>()) {
  // A high limit keeps the server from ending a reused connection after a few requests, which
  // would change the remotePort a test compares.
  server_->set_keep_alive_max_count(1000000);
  server_->set_tcp_nodelay(true);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.target.empty() ? req.path : req.target;
    // Skips the REMOTE_ and LOCAL_ entries that httplib can add itself, as the client did not send
    // them.
    for (const auto& [k, v] : req.headers)
      if (k.rfind("REMOTE_", 0) != 0 && k.rfind("LOCAL_", 0) != 0) r.headers.emplace_back(k, v);
    r.body = req.body;
    r.remotePort = req.remote_port;
    const Reply reply = next(std::move(r));
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.breakOff) {
      // Shared with the lambda because httplib calls the provider after this handler has returned.
      auto body = std::make_shared<std::string>(reply.body);
      // The default body "{}" of 2 bytes is announced as 1002, so the client is left waiting for
      // 1000 bytes that do not come.
      res.set_content_provider(body->size() + 1000, reply.contentType,
                               [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset < body->size()) sink.write(body->data() + offset, body->size() - offset);
                                 return false;  // promised more than it sends: the client sees a broken transfer
                               });
    } else {
      res.set_content(reply.body, reply.contentType);
    }
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  // Binding here, before the thread starts, makes the port known and lets a failure throw from the
  // constructor.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server: no loopback port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() {
  // Must come first: a handler still waiting in next() would keep the server from finishing, and
  // join() would not return.
  release();
  server_->stop();
  thread_.join();
}

std::string TestHttpServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void TestHttpServer::enqueue(Reply reply) {
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(reply));
}

void TestHttpServer::setDefaultReply(Reply reply) {
  std::lock_guard lock(mutex_);
  default_ = std::move(reply);
}

void TestHttpServer::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void TestHttpServer::release() {
  std::lock_guard lock(mutex_);
  held_ = false;
  changed_.notify_all();
}

// Records and announces the request before waiting, so waitForRequests() can see it while answers
// are held. The reply is chosen only after the wait, so one queued during the hold can still
// answer this request.
Reply TestHttpServer::next(RecordedRequest request) {
  std::unique_lock lock(mutex_);
  requests_.push_back(std::move(request));
  changed_.notify_all();
  changed_.wait(lock, [this] { return !held_; });
  if (queued_.empty()) return default_;
  Reply r = std::move(queued_.front());
  queued_.pop_front();
  return r;
}

std::vector<RecordedRequest> TestHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TestHttpServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool TestHttpServer::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The count is tested before any waiting, so requests that arrived earlier satisfy it at once.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

}  // namespace bedwise::testing
