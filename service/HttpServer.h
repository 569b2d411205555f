#pragma once
// bedwise-server's HTTP(S) layer on libmicrohttpd: a few epoll event loops read and write every
// connection, so a slow or idle client holds a socket and a bounded piece of memory, never a
// thread. Complete requests go to a pool of workers (writes wait there for their commit); the
// event loops never wait on storage.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "wire/Http.h"

namespace bedwise::service {

struct HttpServerSettings {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: a free port
  // PEM texts; both set: HTTPS.
  std::string tlsCertPem;
  std::string tlsKeyPem;
  int eventLoops = 2;
  int workers = 32;
  // Memory for one connection's request line and headers (and its read and write buffers): a
  // request whose head does not fit is answered 431 (or 414 for the line) and the connection closed.
  std::size_t connectionMemory = 16 * 1024;
  std::size_t maxBodyBytes = 1024 * 1024;
  unsigned maxConnections = 4000;
  unsigned maxConnectionsPerIp = 256;
  unsigned idleTimeoutSeconds = 30;
  // Requests for which this says true are answered on the event loop that read them, without the
  // hand-over to a worker: meant for short reads. Empty: every request goes to a worker.
  std::function<bool(const wire::HttpRequest&)> answerInline;
  // How long a stop waits for requests under way before it closes every connection.
  unsigned stopGraceMs = 3000;
};

// What a finished exchange logs: never a query, a header or a body.
struct ExchangeRecord {
  std::string method;
  std::string path;
  int status = 0;
  double milliseconds = 0;
};

class HttpServer {
 public:
  using Handler = std::function<wire::HttpResponse(const wire::HttpRequest&)>;
  using Logger = std::function<void(const ExchangeRecord&)>;

  // The handler is called on worker threads, several at once. request.url is the request target
  // as sent (path and query). Throws std::runtime_error when it cannot listen.
  HttpServer(HttpServerSettings settings, Handler handler, Logger logger = {});
  ~HttpServer();  // stops
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; returns the port. The handler is not called before this returns.
  int start();

  // Stops listening, lets the requests under way finish (up to stopGraceMs), then closes every
  // connection. Idempotent; safe from any thread but a worker.
  void stop();

  // True when libmicrohttpd was built with TLS.
  static bool tlsAvailable();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace bedwise::service
