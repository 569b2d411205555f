// bedwise-server: the record service's request handler over HTTP(S), on SQLite or PostgreSQL.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "logging/Log.h"
#include "service/HttpServer.h"
#include "service/QueryOptions.h"
#include "service/RequestHandler.h"
#include "service/ServerConfig.h"
#include "service/ServerLog.h"
#include "service/ServerStorage.h"

using namespace bedwise;

namespace {

// The request path as it may appear in the log: no control characters, bounded.
std::string loggable(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 256)) out += (c < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > 256) out += "...";
  return out;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// Connections are file descriptors: take every one the hard limit allows.
void raiseFileLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Signals are taken by one thread with sigwait, so every other thread starts with them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // SQLite's count of the memory it holds is read by nothing here, and keeping it takes a lock that
  // every connection's allocations share; off before the first database is opened.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  signal(SIGPIPE, SIG_IGN);
  // A write past a file-size limit fails with EFBIG and is answered as storage full, instead of
  // the signal ending the server.
  signal(SIGXFSZ, SIG_IGN);
  // Large blocks (request bodies, stored objects on their way out) get mappings of their own, given
  // back to the system when freed, instead of staying behind in the heaps of the worker threads;
  // a fixed threshold also stops glibc from raising it after the first such block is freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);

  const auto reading = service::readServerConfig(std::vector<std::string>(argv + 1, argv + argc), ::getenv);
  // Every warning from the settings file first, also when the settings are then refused.
  for (const std::string& warning : reading.warnings) std::fprintf(stderr, "bedwise-server: %s\n", warning.c_str());
  if (!reading.error.empty()) {
    std::fprintf(stderr, "bedwise-server: %s\n", reading.error.c_str());
    return 2;
  }
  const service::ServerConfig& config = reading.config;
  if (config.help) {
    std::fputs(service::serverUsage().c_str(), stdout);
    return 0;
  }
  if (config.version) {
    std::puts("bedwise-server " BEDWISE_VERSION);
    return 0;
  }
  // The log's levels (BEDWISE_LOG), and its form: the journal's when stderr is the journal.
  const char* logLevels = ::getenv("BEDWISE_LOG");
  const auto thresholds = service::parseLogThresholds(logLevels ? logLevels : "");
  if (!thresholds) {
    std::fprintf(stderr,
                 "bedwise-server: BEDWISE_LOG=%s: want a level (debug, info, warning, critical, off) and/or "
                 "category=level pieces (store, service, http), comma separated\n",
                 logLevels);
    return 2;
  }
  logging::install(
      std::make_shared<service::ServerLogSink>(*thresholds, service::stderrIsJournal(::getenv("JOURNAL_STREAM"))));
  raiseFileLimit();

  const bool tls = !config.tlsCert.empty();
  service::HttpServerSettings http;
  http.host = config.host;
  http.port = config.port;
  http.workers = config.threads;
  http.maxBodyBytes = service::kMaxBodyBytes;
  http.maxConnectionsPerIp = static_cast<unsigned>(config.maxConnectionsPerIp);
  // The health answers are made on the event loops: they never wait on the database (the storage
  // keeps its state fresh by a probe of its own). On SQLite so are short reads (one object, a count,
  // a find of at most 100 objects): a reader there waits neither on the writer (WAL) nor on a
  // network, and handing the request to a worker and back costs more than the read itself. On
  // PostgreSQL every read waits on the network, so it goes to a worker like every write.
  if (config.database.empty())
    http.answerInline = [](const wire::HttpRequest& r) {
      return service::isHealthRequest(r) || service::isShortRead(r);
    };
  else
    http.answerInline = service::isHealthRequest;
  if (tls) {
    if (!service::HttpServer::tlsAvailable()) {
      BEDWISE_LOG(Critical, Http) << "this build of libmicrohttpd has no TLS";
      return 1;
    }
    if (!readFile(config.tlsCert, http.tlsCertPem) || !readFile(config.tlsKey, http.tlsKeyPem)) {
      BEDWISE_LOG(Critical, Http) << "cannot read the TLS certificate or key";
      return 1;
    }
  }

  std::unique_ptr<service::Storage> db;
  try {
    std::string where;
    db = service::openServerStorage(config, where);
    BEDWISE_LOG(Info, Service) << "records in " << where;
  } catch (const std::exception& e) {
    BEDWISE_LOG(Critical, Service) << "cannot open the database: " << e.what();
    return 1;
  }

  // The handler is made once the port is known, since the default public address holds it; a
  // request that comes in before (a client retrying against a restarted server's fixed port) is
  // told to come back.
  std::unique_ptr<service::RequestHandler> handler;
  std::atomic<const service::RequestHandler*> ready{nullptr};
  const service::LogTagKey tagKey = service::randomLogTagKey();
  service::HttpServer server(
      http,
      [&ready](const wire::HttpRequest& request) {
        if (const service::RequestHandler* h = ready.load(std::memory_order_acquire)) return h->respond(request);
        return service::errorAnswer(service::kCodeServiceUnavailable, "the server is starting");
      },
      [&tagKey](const service::ExchangeRecord& e) {
        // Never the query, a header or a body: keys and records stay out of the log.
        if (!logging::enabled(logging::Category::Http, logging::Level::Info)) return;
        std::string line = loggable(e.method);
        line += ' ';
        line += service::loggablePath(e.path, tagKey);
        line += ' ';
        line += std::to_string(e.status);
        line += ' ';
        // Milliseconds to two decimals, written without printf: this runs once a request.
        const long long hundredths = std::llround(std::max(0.0, e.milliseconds) * 100);
        line += std::to_string(hundredths / 100);
        line += '.';
        line += static_cast<char>('0' + hundredths / 10 % 10);
        line += static_cast<char>('0' + hundredths % 10);
        line += " ms";
        logging::write(logging::Category::Http, logging::Level::Info, line);
      });
  int port = 0;
  try {
    port = server.start();
  } catch (const std::exception& e) {
    BEDWISE_LOG(Critical, Http) << e.what();
    return 1;
  }
  const std::string hostInUrl = config.host.find(':') != std::string::npos ? "[" + config.host + "]" : config.host;
  const std::string listenUrl = std::string(tls ? "https" : "http") + "://" + hostInUrl + ":" + std::to_string(port);

  service::HandlerSettings settings;
  settings.applicationId = config.applicationId;
  settings.clientKey = config.clientKey;
  settings.publicUrl = config.publicUrl.empty() ? listenUrl : config.publicUrl;
  settings.maxKeysPerWrite = static_cast<std::size_t>(config.maxKeysPerWrite);
  settings.maxKeyNameLength = static_cast<std::size_t>(config.maxKeyLength);
  settings.maxKeysPerClass = config.maxKeysPerClass;
  settings.maxObjectBytes = config.maxObjectBytes;
  handler = std::make_unique<service::RequestHandler>(*db, std::move(settings));
  ready.store(handler.get(), std::memory_order_release);

  std::printf("listening on %s\n", listenUrl.c_str());
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stopSignals, &sig);
  BEDWISE_LOG(Info, Service) << "stopping (signal " << sig << ")";
  server.stop();
  handler.reset();
  db.reset();
  BEDWISE_LOG(Info, Service) << "stopped";
  return 0;
}
