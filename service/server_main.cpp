// bedwise-server: the record service's request handler over HTTP(S), on a SQLite database.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "service/Database.h"
#include "service/EmbeddedService.h"
#include "service/RequestHandler.h"
#include "service/ServerConfig.h"

using namespace bedwise;

namespace {

thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

// The request path as it may appear in the log: no query, no control characters, bounded.
std::string loggablePath(const std::string& path) {
  std::string out;
  for (char c : path.substr(0, 256)) out += (c < 0x20 || c == 0x7f) ? '?' : c;
  if (path.size() > 256) out += "...";
  return out;
}

void logRequest(const httplib::Request& req, const httplib::Response& res) {
  double ms = 0;
  if (requestStart) {
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *requestStart).count();
    requestStart.reset();
  }
  // Never the query, a header or a body: keys and records stay out of the log.
  std::fprintf(stderr, "%s %s %d %.2f ms\n", loggablePath(req.method).c_str(), loggablePath(req.path).c_str(),
               res.status, ms);
}

store::HttpRequest toServiceRequest(const httplib::Request& req) {
  store::HttpRequest r;
  r.method = req.method;
  r.url = req.target;
  r.headers.reserve(req.headers.size());
  for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
  r.body = req.body;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // Signals are taken by one thread with sigwait, so every other thread starts with them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto parsed = service::readServerConfig(std::vector<std::string>(argv + 1, argv + argc), ::getenv);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "bedwise-server: %s\n", error->c_str());
    return 2;
  }
  const auto config = std::get<service::ServerConfig>(parsed);
  if (config.help) {
    std::fputs(service::serverUsage().c_str(), stdout);
    return 0;
  }

  std::unique_ptr<service::Database> db;
  try {
    service::makeDirectories(config.dataDir);
    db = std::make_unique<service::Database>(config.dataDir + "/" + service::EmbeddedService::kDatabaseFileName);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bedwise-server: %s\n", e.what());
    return 1;
  }

  const bool tls = !config.tlsCert.empty();
  service::HandlerSettings settings;
  settings.applicationId = config.applicationId;
  settings.clientKey = config.clientKey;
  settings.scheme = tls ? "https" : "http";
  settings.logError = [](const std::string& m) { std::fprintf(stderr, "bedwise-server: %s\n", m.c_str()); };
  service::RequestHandler handler(*db, std::move(settings));

  std::unique_ptr<httplib::Server> server;
  if (tls) {
    auto ssl = std::make_unique<httplib::SSLServer>(config.tlsCert.c_str(), config.tlsKey.c_str());
    if (!ssl->is_valid()) {
      std::fprintf(stderr, "bedwise-server: cannot use the TLS certificate and key\n");
      return 1;
    }
    server = std::move(ssl);
  } else {
    server = std::make_unique<httplib::Server>();
  }
  const int threads = config.threads;
  server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server->set_keep_alive_max_count(100000);
  server->set_keep_alive_timeout(2);  // also bounds how long a stop waits for idle connections
  server->set_read_timeout(10);
  server->set_write_timeout(10);
  server->set_tcp_nodelay(true);
  server->set_payload_max_length(service::kMaxBodyBytes);
  // Runs before httplib reads the body: a compressed body (which httplib would unpack without a
  // bound) or a multipart one is answered here and never read.
  server->set_pre_routing_handler([&handler](const httplib::Request& req, httplib::Response& res) {
    requestStart = std::chrono::steady_clock::now();
    const std::string encoding = req.get_header_value("Content-Encoding");
    const bool multipart = req.get_header_value("Content-Type").rfind("multipart/", 0) == 0;
    if ((encoding.empty() || encoding == "identity") && !multipart) return httplib::Server::HandlerResponse::Unhandled;
    store::HttpRequest head = toServiceRequest(req);
    head.body.clear();
    const store::HttpResponse answer = handler.handle(head);
    res.status = answer.status;
    for (const auto& [k, v] : answer.headers) res.set_header(k.c_str(), v);
    res.body = answer.body;
    res.set_header("Connection", "close");  // the unread body must not be taken for a request
    return httplib::Server::HandlerResponse::Handled;
  });
  server->set_logger(logRequest);
  // Answers httplib makes itself (too large, malformed) get the same JSON shape as the handler's.
  server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const char* text = res.status == 413 ? "request entity too large" : res.status == 404 ? "Not found." : "bad request";
    res.set_content(std::string("{\"error\":\"") + text + "\"}", "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));
  const auto serve = [&handler](const httplib::Request& req, httplib::Response& res) {
    store::HttpResponse answer = handler.handle(toServiceRequest(req));
    res.status = answer.status;
    for (auto& [k, v] : answer.headers) res.set_header(k.c_str(), v);
    res.body = std::move(answer.body);
  };
  server->Get(".*", serve);
  server->Post(".*", serve);
  server->Put(".*", serve);
  server->Delete(".*", serve);

  int port = config.port;
  if (port == 0) port = server->bind_to_any_port(config.host);
  else if (!server->bind_to_port(config.host, port)) port = -1;
  if (port < 0) {
    std::fprintf(stderr, "bedwise-server: cannot listen on %s:%d\n", config.host.c_str(), config.port);
    return 1;
  }
  std::printf("listening on %s://%s:%d\n", tls ? "https" : "http", config.host.c_str(), port);
  std::fflush(stdout);

  std::thread([&server, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    std::fprintf(stderr, "bedwise-server: stopping (signal %d)\n", sig);
    server->stop();
  }).detach();

  // Returns once stopped, after the workers have finished the requests under way.
  const bool ok = server->listen_after_bind();
  server.reset();
  db.reset();
  std::fprintf(stderr, "bedwise-server: stopped\n");
  return ok ? 0 : 1;
}
