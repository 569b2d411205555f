#include "service/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace bedwise::service {

namespace {

using Clock = std::chrono::steady_clock;

// A streamed body is read in blocks of at most this size, each sent before the next is read.
constexpr std::size_t kStreamBlock = 64 * 1024;

// One request on a connection, from its request line to the end of its answer.
struct Exchange {
  enum class Stage { New, Reading, Working, Answered };
  Stage stage = Stage::New;
  std::string target;  // as sent: path and query
  std::string method;
  std::string body;
  bool bodyTooLarge = false;
  bool refused = false;  // answered before its body was read: the close lingers
  wire::HttpRequest request;
  wire::HttpResponse response;
  bool closeAfter = false;
  int status = 0;
  Clock::time_point started = Clock::now();
};

std::string jsonError(const char* text) { return std::string("{\"error\":\"") + text + "\"}"; }

wire::HttpResponse plainAnswer(int status, const char* text) {
  wire::HttpResponse r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  r.body = jsonError(text);
  return r;
}

bool equalsIgnoringCase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool isLoopbackAddress(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return (ntohl(reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr) >> 24) == 127;
  if (a.ss_family != AF_INET6) return false;
  const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string addressText(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (a.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, text, sizeof text);
  else if (a.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr, text, sizeof text);
  return text;
}

// What the head of a request says about its body.
struct Framing {
  int contentLengths = 0;
  bool conflicting = false;
  std::string contentLength;
  bool transferEncoding = false;
  bool onlyChunked = true;  // every Transfer-Encoding says exactly "chunked", the one coding read
};

MHD_Result collectFraming(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* f = static_cast<Framing*>(cls);
  if (!value) value = "";
  if (equalsIgnoringCase(key, "Content-Length")) {
    if (f->contentLengths++ > 0 && f->contentLength != value) f->conflicting = true;
    f->contentLength = value;
  } else if (equalsIgnoringCase(key, "Transfer-Encoding")) {
    if (f->transferEncoding || !equalsIgnoringCase(value, "chunked")) f->onlyChunked = false;
    f->transferEncoding = true;
  }
  return MHD_YES;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  static_cast<wire::Headers*>(cls)->emplace_back(key, value ? value : "");
  return MHD_YES;
}

// Only decimal digits, and not more than fit: anything else is no length at all.
bool parseLength(const std::string& text, std::size_t& out) {
  if (text.empty() || text.size() > 18) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

// Sockets closed after an answer sent before the request's body was read (a 413 for its length, a
// 400 for its framing). Closing a socket with unread bytes in it resets the connection, and the
// client, still sending its body, then loses the answer before it reads it. So the connection is
// half-closed once the answer is out, and what the client still sends is read and dropped until it
// closes its end, or for at most kLingerTotal (kLingerIdle without a byte) and maxBytes (four
// times the body limit); only then is the socket closed. One thread, one fixed buffer; past
// kMaxLingering sockets at once the next is closed at once, as before.
class LingeringCloses {
 public:
  static constexpr std::size_t kMaxLingering = 256;
  static constexpr auto kLingerIdle = std::chrono::seconds(2);
  static constexpr auto kLingerTotal = std::chrono::seconds(10);

  explicit LingeringCloses(std::size_t maxBytes) : maxBytes_(maxBytes) {}
  ~LingeringCloses() { stop(); }
  LingeringCloses(const LingeringCloses&) = delete;
  LingeringCloses& operator=(const LingeringCloses&) = delete;

  // Takes `fd`, a duplicate of a connection's socket whose answer has been sent in full.
  void add(int fd) {
    std::lock_guard lock(mutex_);
    if (stopped_ || sockets_.size() >= kMaxLingering || !startThread()) {
      ::close(fd);
      return;
    }
    ::shutdown(fd, SHUT_WR);  // the answer, then the end of it: the client reads both
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP;
    e.data.fd = fd;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e) != 0) {
      ::close(fd);
      return;
    }
    const auto now = Clock::now();
    sockets_.emplace(fd, Lingering{now + kLingerTotal, now + kLingerIdle, 0});
  }

  // Closes every lingering socket and ends the thread.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      stopped_ = true;
    }
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      (void)!::write(wakeFd_, &one, sizeof one);
      thread_.join();
    }
    for (const auto& [fd, l] : sockets_) ::close(fd);
    sockets_.clear();
    if (epollFd_ >= 0) ::close(epollFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    epollFd_ = wakeFd_ = -1;
  }

 private:
  struct Lingering {
    Clock::time_point end;
    Clock::time_point idleEnd;
    std::size_t bytes;
  };

  bool startThread() {
    if (thread_.joinable()) return true;
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = wakeFd_;
    if (epollFd_ < 0 || wakeFd_ < 0 || epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &e) != 0) {
      if (epollFd_ >= 0) ::close(epollFd_);
      if (wakeFd_ >= 0) ::close(wakeFd_);
      epollFd_ = wakeFd_ = -1;
      return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
  }

  void run() {
    std::vector<char> buffer(64 * 1024);
    epoll_event events[64];
    for (;;) {
      const int n = epoll_wait(epollFd_, events, 64, 200);
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      const auto now = Clock::now();
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        auto it = sockets_.find(fd);
        if (it == sockets_.end()) continue;
        bool done = false;
        for (;;) {
          const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
          if (got > 0) {
            it->second.bytes += static_cast<std::size_t>(got);
            it->second.idleEnd = now + kLingerIdle;
            if (it->second.bytes > maxBytes_) done = true;
            if (done || static_cast<std::size_t>(got) < buffer.size()) break;
            continue;
          }
          done = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
          break;
        }
        if (done) close(it);
      }
      for (auto it = sockets_.begin(); it != sockets_.end();) {
        if (now >= it->second.end || now >= it->second.idleEnd)
          it = close(it);
        else
          ++it;
      }
    }
  }

  std::unordered_map<int, Lingering>::iterator close(std::unordered_map<int, Lingering>::iterator it) {
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->first, nullptr);
    ::close(it->first);
    return sockets_.erase(it);
  }

  const std::size_t maxBytes_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::unordered_map<int, Lingering> sockets_;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace

struct HttpServer::Impl {
  HttpServerSettings settings;
  Handler handler;
  Logger logger;

  int listenFd = -1;
  MHD_Daemon* daemon = nullptr;

  std::mutex jobsMutex;
  std::condition_variable jobsReady;
  std::deque<std::pair<Exchange*, MHD_Connection*>> jobs;
  bool workersQuit = false;
  std::vector<std::thread> workers;

  // Requests handed to the handler whose answer is not yet sent: a stop waits for these.
  std::mutex openMutex;
  std::condition_variable openChanged;
  int open = 0;
  std::atomic<bool> stopping{false};
  std::once_flag stopOnce;

  std::unique_ptr<LingeringCloses> lingering;

  // ---- libmicrohttpd callbacks ----

  static void* onUri(void*, const char* uri, MHD_Connection*) {
    auto* x = new Exchange;
    x->target = uri ? uri : "";
    return x;
  }

  static void onCompleted(void* cls, MHD_Connection* c, void** conCls, MHD_RequestTerminationCode how) {
    auto* self = static_cast<Impl*>(cls);
    auto* x = static_cast<Exchange*>(*conCls);
    *conCls = nullptr;
    if (!x) return;
    // The refusal is out; libmicrohttpd closes its descriptor next. A duplicate keeps the socket
    // open while the rest of the body is read and dropped.
    if (x->refused && how == MHD_REQUEST_TERMINATED_COMPLETED_OK && self->lingering) {
      if (const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD)) {
        const int fd = ::fcntl(info->connect_fd, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) self->lingering->add(fd);
      }
    }
    if (x->stage == Exchange::Stage::Answered && self->logger) {
      const std::size_t q = x->target.find('?');
      self->logger(ExchangeRecord{x->method, x->target.substr(0, q), x->status,
                                  std::chrono::duration<double, std::milli>(Clock::now() - x->started).count()});
    }
    if (x->stage == Exchange::Stage::Working || x->stage == Exchange::Stage::Answered) {
      // An exchange handed to a worker counts as open until this point; Working here means the
      // connection went away while the answer was being made, which the worker already finished.
      std::lock_guard lock(self->openMutex);
      if (--self->open == 0) self->openChanged.notify_all();
    }
    delete x;
  }

  static MHD_Result onRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                              const char* uploadData, size_t* uploadSize, void** conCls) {
    auto* self = static_cast<Impl*>(cls);
    auto* x = static_cast<Exchange*>(*conCls);
    if (!x) {
      x = new Exchange;
      x->target = url ? url : "";
      *conCls = x;
    }
    switch (x->stage) {
      case Exchange::Stage::New: return self->begin(c, x, method);
      case Exchange::Stage::Reading: return self->read(c, x, uploadData, uploadSize);
      case Exchange::Stage::Working: return self->answer(c, x);  // resumed by the worker
      case Exchange::Stage::Answered: return MHD_NO;
    }
    return MHD_NO;
  }

  // The head has arrived: refuse at once what cannot be served, before any body is read.
  MHD_Result begin(MHD_Connection* c, Exchange* x, const char* method) {
    x->method = method ? method : "";
    x->stage = Exchange::Stage::Reading;
    if (stopping) return refuse(c, x, 503, "server is stopping");
    Framing f;
    MHD_get_connection_values(c, MHD_HEADER_KIND, collectFraming, &f);
    if (f.conflicting) return refuse(c, x, 400, "conflicting Content-Length headers");
    if (f.contentLengths > 0 && f.transferEncoding)
      return refuse(c, x, 400, "both Content-Length and Transfer-Encoding");
    // Another coding ("gzip, chunked") would leave the body's end unknown: say so and close.
    if (f.transferEncoding && !f.onlyChunked) return refuse(c, x, 501, "unsupported transfer coding");
    if (f.contentLengths > 0) {
      std::size_t length = 0;
      if (!parseLength(f.contentLength, length)) return refuse(c, x, 400, "invalid Content-Length");
      if (length > settings.maxBodyBytes) return refuse(c, x, 413, "request entity too large");
    }
    return MHD_YES;
  }

  MHD_Result read(MHD_Connection* c, Exchange* x, const char* data, size_t* size) {
    if (*size > 0) {
      if (!x->bodyTooLarge && x->body.size() + *size <= settings.maxBodyBytes)
        x->body.append(data, *size);
      else
        x->bodyTooLarge = true;  // a chunked body past the limit: the rest is read and dropped
      *size = 0;
      return MHD_YES;
    }
    if (x->bodyTooLarge) return refuse(c, x, 413, "request entity too large");
    x->request.method = x->method;
    x->request.url = x->target;
    MHD_get_connection_values(c, MHD_HEADER_KIND, collectHeader, &x->request.headers);
    x->request.body = std::move(x->body);
    if (settings.answerInline && settings.answerInline(x->request)) {
      run(x);
      x->stage = Exchange::Stage::Working;
      {
        std::lock_guard lock(openMutex);
        ++open;
      }
      return answer(c, x);
    }
    x->stage = Exchange::Stage::Working;
    {
      std::lock_guard lock(openMutex);
      ++open;
    }
    MHD_suspend_connection(c);
    {
      std::lock_guard lock(jobsMutex);
      jobs.emplace_back(x, c);
    }
    jobsReady.notify_one();
    return MHD_YES;
  }

  MHD_Result refuse(MHD_Connection* c, Exchange* x, int status, const char* text) {
    x->response = plainAnswer(status, text);
    x->closeAfter = true;  // whatever of a body follows must not be read as the next request
    x->refused = true;
    x->stage = Exchange::Stage::Answered;
    {
      // Open until sent, like any answer: onCompleted counts every Answered exchange off again.
      std::lock_guard lock(openMutex);
      ++open;
    }
    return queue(c, x);
  }

  MHD_Result answer(MHD_Connection* c, Exchange* x) {
    x->stage = Exchange::Stage::Answered;
    if (stopping) x->closeAfter = true;
    return queue(c, x);
  }

  // The answer's body is handed over, never copied: a text goes to libmicrohttpd as it is and is
  // freed once sent; a stream is read in blocks as the connection can take them.
  static MHD_Response* makeResponse(wire::HttpResponse& r) {
    if (r.stream) {
      auto* source = new std::shared_ptr<wire::BodySource>(std::move(r.stream));
      const std::size_t size = (*source)->size();
      MHD_Response* response = MHD_create_response_from_callback(
          size, std::min(size, kStreamBlock) + 1, &Impl::readStream, source,
          [](void* cls) { delete static_cast<std::shared_ptr<wire::BodySource>*>(cls); });
      if (!response) delete source;
      return response;
    }
    auto* text = new std::string(std::move(r.body));
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        text->size(), text->data(), [](void* cls) { delete static_cast<std::string*>(cls); }, text);
    if (!response) delete text;
    return response;
  }

  static ssize_t readStream(void* cls, uint64_t, char* buf, size_t max) {
    auto& source = *static_cast<std::shared_ptr<wire::BodySource>*>(cls);
    const std::size_t n = source->read(buf, max);
    return n > 0 ? static_cast<ssize_t>(n) : MHD_CONTENT_READER_END_OF_STREAM;
  }

  static MHD_Result queue(MHD_Connection* c, Exchange* x) {
    auto& r = x->response;
    MHD_Response* response = makeResponse(r);
    if (!response) return MHD_NO;
    for (const auto& [k, v] : r.headers) MHD_add_response_header(response, k.c_str(), v.c_str());
    if (x->closeAfter) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    x->status = r.status;
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(r.status), response);
    MHD_destroy_response(response);
    return queued;
  }

  // ---- workers ----

  void run(Exchange* x) {
    try {
      x->response = handler(x->request);
    } catch (...) {
      x->response = plainAnswer(500, "Internal server error.");
    }
    x->request = {};
  }

  void work() {
    for (;;) {
      std::pair<Exchange*, MHD_Connection*> job;
      {
        std::unique_lock lock(jobsMutex);
        jobsReady.wait(lock, [this] { return workersQuit || !jobs.empty(); });
        if (jobs.empty()) return;
        job = jobs.front();
        jobs.pop_front();
      }
      run(job.first);
      MHD_resume_connection(job.second);
    }
  }

  void stopWorkers() {
    {
      std::lock_guard lock(jobsMutex);
      workersQuit = true;
    }
    jobsReady.notify_all();
    for (auto& t : workers) t.join();
    workers.clear();
  }
};

HttpServer::HttpServer(HttpServerSettings settings, Handler handler, Logger logger) : d_(std::make_unique<Impl>()) {
  d_->settings = std::move(settings);
  d_->handler = std::move(handler);
  d_->logger = std::move(logger);
}

HttpServer::~HttpServer() {
  stop();
  if (d_->listenFd >= 0) ::close(d_->listenFd);
}

bool HttpServer::tlsAvailable() { return MHD_is_feature_supported(MHD_FEATURE_TLS) == MHD_YES; }

int HttpServer::start() {
  const auto& s = d_->settings;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(s.port);
  if (getaddrinfo(s.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
    throw std::runtime_error("cannot resolve " + s.host);
  std::string why;
  for (addrinfo* a = found; a && d_->listenFd < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1024) == 0)
      d_->listenFd = fd;
    else {
      why = std::strerror(errno);
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (d_->listenFd < 0) throw std::runtime_error("cannot listen on " + s.host + ":" + port + ": " + why);
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  getsockname(d_->listenFd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  const int boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                          : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  // Plain HTTP carries the client key in clear: only on the address actually bound being loopback,
  // whatever name was given for it (a name may resolve to 0.0.0.0).
  if (s.tlsCertPem.empty() && !isLoopbackAddress(bound)) {
    ::close(d_->listenFd);
    d_->listenFd = -1;
    throw std::runtime_error(s.host + " is bound to " + addressText(bound) +
                             ", not a loopback address: plain HTTP is served on loopback only; give a TLS certificate");
  }

  for (int i = 0; i < s.workers; ++i) d_->workers.emplace_back([this] { d_->work(); });
  d_->lingering = std::make_unique<LingeringCloses>(4 * s.maxBodyBytes);

  const bool tls = !s.tlsCertPem.empty();
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_TURBO;
  if (tls) flags |= MHD_USE_TLS;
  std::vector<MHD_OptionItem> options = {
      {MHD_OPTION_LISTEN_SOCKET, d_->listenFd, nullptr},
      {MHD_OPTION_THREAD_POOL_SIZE, s.eventLoops, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(s.connectionMemory), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, s.maxConnections, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, s.maxConnectionsPerIp, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, s.idleTimeoutSeconds, nullptr},
      {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Impl::onUri), d_.get()},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::onCompleted), d_.get()},
      // A request line or header that breaks the grammar is answered 400, never guessed at.
      {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
  };
  if (tls) {
    options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(s.tlsCertPem.c_str())});
    options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(s.tlsKeyPem.c_str())});
  }
  options.push_back({MHD_OPTION_END, 0, nullptr});
  d_->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Impl::onRequest, d_.get(), MHD_OPTION_ARRAY,
                                options.data(), MHD_OPTION_END);
  if (!d_->daemon) {
    d_->stopWorkers();
    throw std::runtime_error(tls ? "cannot start HTTPS: check the certificate and key" : "cannot start HTTP");
  }
  return boundPort;
}

void HttpServer::stop() {
  std::call_once(d_->stopOnce, [this] {
    if (!d_->daemon) {
      d_->stopWorkers();
      return;
    }
    d_->stopping = true;
    // No new connections; those open get their current request answered, with Connection: close.
    MHD_quiesce_daemon(d_->daemon);
    {
      std::unique_lock lock(d_->openMutex);
      d_->openChanged.wait_for(lock, std::chrono::milliseconds(d_->settings.stopGraceMs),
                               [this] { return d_->open == 0; });
    }
    // Every worker finishes the request it holds (a write is committed or rolled back whole) and
    // resumes its connection; only then may the daemon go.
    d_->stopWorkers();
    MHD_stop_daemon(d_->daemon);
    d_->daemon = nullptr;
    if (d_->lingering) d_->lingering->stop();
  });
}

}  // namespace bedwise::service
