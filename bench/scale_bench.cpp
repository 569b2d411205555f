// bedwise-server holding many devices' records: find, count and update of a random device's record
// over 16 and over 1,000 keep-alive connections, against the same requests on a small database
// (one device's record read; each connection writing its own device's); the server's memory at 1,000 connections, how
// evenly the connections are served, and what a device costs on disk.
//
//   build/bench/scale_bench    # DEVICES=100000 NIGHTS=365 SECONDS=5 CONNECTIONS="16 1000" KINDS="find count update"
//
// Each device is a class of its own (as the application names it) holding one record: the keys the
// application writes at its first launch, the two fourteen-night histories, and a year of nights
// in the log (one key a night). The records are written through the storage engine the server
// uses (claimed key types included), many to a transaction; DATABASE=postgresql runs the server on
// PostgreSQL 15 (two throw-away clusters, fsync on) instead of SQLite. DATA_DIR keeps the SQLite
// database for the next run (the load is then skipped when it holds the same DEVICES and NIGHTS). The load client
// is in this program: one thread, non-blocking sockets, from 8 loopback addresses so the server's
// per-address limit holds. Targets: rates at 100,000 devices >= 0.8x the one-device figures,
// resident memory <= 256 MiB at 1,000 connections, no connection below a quarter of the mean.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "service/PostgresStorage.h"
#include "service/SchemaRules.h"
#include "service/SqliteStorage.h"
#include "tests/support/ServerLaunch.h"
#include "wire/Json.h"

using namespace bedwise;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kAppId = "ScaleAppIdScaleAppIdScaleAppIdScaleAppId";
constexpr const char* kClientKey = "ScaleKeyScaleKeyScaleKeyScaleKeyScaleKey";
constexpr const char* kDatabaseFile = "records.sqlite3";

long envLong(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atol(v) : fallback;
}

// The class a device's record lives in: "z" and 32 letters and digits, like a vendor identifier.
std::string deviceClass(long i) {
  char text[40];
  std::snprintf(text, sizeof text, "z%08lXB3D04C2A4E1F9A7C0D6E5B4A3C2D", i);
  return text;
}
std::string deviceObjectId(long i) {
  char text[24];
  std::snprintf(text, sizeof text, "d%09ld", i);
  return text;
}

std::string isoDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
  return text;
}

// A device's record as the application keeps it after a year of use.
wire::Json deviceRecord(long device, int nights) {
  using wire::Json;
  Json r = Json::parse(
      R"({"autoSleep":1,"bedtimeAlerts":1,"snooze":5,"sleepDebt":1.25,"wantHrs":8,"wantMins":0,"isSetUp":1,)"
      R"("isSleeping":0,"bedtimeSet":1,"waketimeSet":1,"alarmNo":0,"alarmSound":"chime","alarmRise":30,)"
      R"("alarms":["1130007300","1130007300","1130007300","1130007300","1130007300","0000007300","0000007300"]})");
  const std::time_t firstEvening = 1765735200 - static_cast<std::time_t>(nights) * 86400;  // 2025-12-14 18:00 UTC
  Json bedtimes = Json::array(), waketimes = Json::array();
  for (int n = nights - 14; n < nights; ++n) {
    const std::time_t evening = firstEvening + static_cast<std::time_t>(n) * 86400;
    bedtimes.push_back(Json{{"__type", "Date"}, {"iso", isoDate(evening + 4 * 3600 + (device % 60) * 60)}});
    waketimes.push_back(Json{{"__type", "Date"}, {"iso", isoDate(evening + 12 * 3600 + (n % 45) * 60)}});
  }
  r["bedtimes"] = std::move(bedtimes);
  r["waketimes"] = std::move(waketimes);
  for (int n = 0; n < nights; ++n) {
    const std::time_t evening = firstEvening + static_cast<std::time_t>(n) * 86400;
    std::tm tm{};
    gmtime_r(&evening, &tm);
    char key[16];
    std::strftime(key, sizeof key, "night%Y%m%d", &tm);
    const std::time_t bed = evening + 4 * 3600, wake = evening + 12 * 3600;
    r[key] = std::to_string(bed) + " " + std::to_string(wake) + " " + std::to_string(bed + (n % 7) * 300) + " " +
             std::to_string(wake + (n % 11) * 120) + (n % 3 ? " awake" : " alarm");
  }
  return r;
}

// Writes devices [from, to) through the storage engine, as a create of each would.
void loadDevices(service::Storage& db, long from, long to, int nights) {
  constexpr long kPerTransaction = 200;
  for (long first = from; first < to; first += kPerTransaction) {
    const long last = std::min(to, first + kPerTransaction);
    db.write([&](service::WriteTransaction& t) {
      for (long i = first; i < last; ++i) {
        wire::Json body = deviceRecord(i, nights);
        auto changes = service::changesOf(body);
        auto* list = std::get_if<std::vector<service::Change>>(&changes);
        if (!list) throw std::runtime_error("the record is refused");
        const std::string cls = deviceClass(i);
        if (service::checkTypes(t, cls, *list)) throw std::runtime_error("the record's types are refused");
        wire::Json data = wire::Json::object();
        for (auto& c : *list) data[c.key] = std::move(*c.value);
        t.insertObject(cls, service::StoredRow{deviceObjectId(i), 1765735200000, 1765735200000, service::dump(data)});
      }
      return true;
    });
  }
}

std::uintmax_t bytesOnDisk(const std::string& dir) {
  std::uintmax_t total = 0;
  std::error_code ignored;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ignored))
    if (e.is_regular_file(ignored)) total += e.file_size(ignored);
  return total;
}

// A throw-away PostgreSQL 15 cluster with fsync on (tests/postgres/postgres.sh).
class Cluster {
 public:
  explicit Cluster(const std::string& env) : env_(env) {
    setenv("PG_DURABLE", "1", 1);
    if (script("start") != 0) throw std::runtime_error("postgres.sh start failed");
    uri_ = setting("PG_URI");
    dir_ = setting("PG_STATE_DIR");
    if (uri_.empty()) throw std::runtime_error("no PostgreSQL 15 here: " + setting("PG_UNAVAILABLE"));
  }
  ~Cluster() { script("stop"); }
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;
  const std::string& uri() const { return uri_; }
  const std::string& dir() const { return dir_; }

 private:
  int script(const std::string& command) const {
    return std::system(("'" BEDWISE_POSTGRES_SCRIPT "' " + command + " '" + env_ + "' >/dev/null").c_str());
  }
  std::string setting(const std::string& name) const {
    std::ifstream in(env_);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(name + "=", 0) == 0) {
        std::string v = line.substr(name.size() + 1);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
        return v;
      }
    return {};
  }
  std::string env_, uri_, dir_;
};

// ---- the server ----

class Server {
 public:
  // `where` is a data directory, or a PostgreSQL address.
  explicit Server(const std::string& where, const std::string& log) {
    const bool postgres = where.rfind("postgresql://", 0) == 0;
    const testing::LaunchedServer launched =
        testing::launchServer({BEDWISE_SERVER_PATH, "--listen", "127.0.0.1:0", "--app-id", kAppId, "--client-key",
                               kClientKey, postgres ? "--database" : "--data-dir", where},
                              log);
    if (launched.pid < 0) throw std::runtime_error("bedwise-server did not start; see " + log);
    pid_ = launched.pid;
    port_ = launched.port;
  }
  ~Server() { stop(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  // VmRSS or VmHWM in MiB.
  double memory(const char* field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    return 0;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// ---- the load ----

enum class Kind { Find, Count, Update };
const char* kindName(Kind k) { return k == Kind::Find ? "find" : k == Kind::Count ? "count" : "update"; }

std::string requestFor(Kind kind, long device, long n) {
  const std::string cls = deviceClass(device);
  std::string body, head;
  if (kind == Kind::Update) {
    char value[32];
    std::snprintf(value, sizeof value, "{\"sleepDebt\":%ld.%ld}", n % 100, n % 10);
    body = value;
    head = "PUT /1/classes/" + cls + "/" + deviceObjectId(device) + " HTTP/1.1\r\n";
  } else {
    body = kind == Kind::Find ? R"({"limit":"1","_method":"GET"})" : R"({"count":"1","limit":"0","_method":"GET"})";
    head = "POST /1/classes/" + cls + " HTTP/1.1\r\n";
  }
  return head + "Host: 127.0.0.1\r\nX-Parse-Application-Id: " + kAppId + "\r\nX-Parse-Client-Key: " + kClientKey +
         "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

struct Result {
  double rate = 0;
  double p50 = 0, p99 = 0;  // ms
  long errors = 0;
  long minPerConnection = 0;
  double meanPerConnection = 0;
  long starved = 0;  // connections served below a quarter of the mean
  double rssMiB = 0;
};

struct Connection {
  int fd = -1;
  std::string out;
  std::size_t sent = 0;
  std::string in;
  Clock::time_point started;
  long answers = 0;
};

// The answer's end in `in`, or 0 while it is incomplete; its status in `status`.
std::size_t answerEnd(const std::string& in, int& status) {
  const auto head = in.find("\r\n\r\n");
  if (head == std::string::npos) return 0;
  status = in.size() > 12 ? std::atoi(in.c_str() + 9) : 0;
  std::size_t length = 0;
  for (std::size_t at = in.find('\n'); at < head; at = in.find('\n', at + 1))
    if (strncasecmp(in.c_str() + at + 1, "content-length:", 15) == 0)
      length = std::strtoul(in.c_str() + at + 16, nullptr, 10);
  return in.size() >= head + 4 + length ? head + 4 + length : 0;
}

// Each request on a random device of the first `devices`, or, when `ownDevice`, each connection's
// on its own: connection i on device i.
Result runLoad(const Server& server, Kind kind, int connections, double seconds, long devices, std::mt19937_64& rng,
               bool ownDevice = false) {
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  std::vector<Connection> conns(static_cast<std::size_t>(connections));
  std::uniform_int_distribution<long> pick(0, devices - 1);
  long n = 0;
  const auto next = [&](Connection& c) {
    c.out = requestFor(kind, ownDevice ? static_cast<long>(&c - conns.data()) : pick(rng), ++n);
    c.sent = 0;
    c.started = Clock::now();
    const ssize_t w = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (w > 0) c.sent = static_cast<std::size_t>(w);
    epoll_event e{};
    e.events = EPOLLIN | (c.sent < c.out.size() ? EPOLLOUT : 0u);
    e.data.ptr = &c;
    epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &e);
  };
  for (int i = 0; i < connections; ++i) {
    Connection& c = conns[static_cast<std::size_t>(i)];
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000101u + static_cast<unsigned>(i % 8));  // 127.0.1.1 to 127.0.1.8
    (void)::bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(server.port()));
    to.sin_addr.s_addr = htonl(0x7F000001u);
    if (::connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
      throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
    const int one = 1;
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.ptr = &c;
    epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &e);
  }
  std::vector<float> latencies;
  long errors = 0;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (auto& c : conns) next(c);
  double rss = 0;
  bool measuredRss = false;
  std::vector<char> buffer(256 * 1024);
  epoll_event events[256];
  while (Clock::now() < end) {
    const int ready = epoll_wait(ep, events, 256, 100);
    const auto now = Clock::now();
    if (!measuredRss && now - start > (end - start) / 2) {
      rss = server.memory("VmRSS");
      measuredRss = true;
    }
    for (int i = 0; i < ready; ++i) {
      Connection& c = *static_cast<Connection*>(events[i].data.ptr);
      if (c.sent < c.out.size()) {
        const ssize_t w = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (w > 0) c.sent += static_cast<std::size_t>(w);
        if (c.sent == c.out.size()) {
          epoll_event e{};
          e.events = EPOLLIN;
          e.data.ptr = &c;
          epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &e);
        }
      }
      if (!(events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
      const ssize_t got = ::recv(c.fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) throw std::runtime_error("the server closed a connection");
      c.in.append(buffer.data(), static_cast<std::size_t>(got));
      int status = 0;
      if (const std::size_t done = answerEnd(c.in, status)) {
        latencies.push_back(std::chrono::duration<float, std::milli>(now - c.started).count());
        if (status != 200) ++errors;
        ++c.answers;
        c.in.erase(0, done);
        next(c);
      }
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& c : conns) ::close(c.fd);
  ::close(ep);
  Result r;
  r.rate = static_cast<double>(latencies.size()) / elapsed;
  r.errors = errors;
  r.rssMiB = rss;
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    r.p50 = latencies[latencies.size() / 2];
    r.p99 = latencies[latencies.size() * 99 / 100];
  }
  long total = 0;
  r.minPerConnection = conns.front().answers;
  for (const auto& c : conns) {
    total += c.answers;
    r.minPerConnection = std::min(r.minPerConnection, c.answers);
  }
  r.meanPerConnection = static_cast<double>(total) / connections;
  // Fairness says something only once every connection could have had a few answers.
  if (r.meanPerConnection >= 8)
    for (const auto& c : conns) r.starved += static_cast<double>(c.answers) < r.meanPerConnection / 4;
  return r;
}

// Loads `devices` devices into a PostgreSQL database, with a deadline long enough for a transaction of many.
void preparePostgres(const std::string& uri, long devices, int nights) {
  const auto t = Clock::now();
  service::PostgresSettings settings;
  settings.connection = uri;
  settings.deadline = std::chrono::minutes(5);
  settings.statementTimeout = std::chrono::minutes(5);
  service::PostgresStorage db(settings);
  const long step = std::max(1L, devices / 10);
  for (long from = 0; from < devices; from += step) {
    loadDevices(db, from, std::min(devices, from + step), nights);
    if (devices >= 10000)
      std::fprintf(stderr, "  loaded %ld of %ld devices (%.0f s)\n", std::min(devices, from + step), devices,
                   std::chrono::duration<double>(Clock::now() - t).count());
  }
  std::printf("%ld devices of %d nights loaded into PostgreSQL in %.1f s\n", devices, nights,
              std::chrono::duration<double>(Clock::now() - t).count());
}

// The data directory holding `devices` devices of `nights` nights; loaded unless it already does.
std::string prepare(const std::string& dir, long devices, int nights) {
  const std::string marker = dir + "/scale-bench-" + std::to_string(devices) + "x" + std::to_string(nights);
  if (std::filesystem::exists(marker)) {
    std::printf("%ld devices of %d nights: kept from an earlier run in %s\n", devices, nights, dir.c_str());
    return dir;
  }
  std::filesystem::remove_all(dir);
  service::makeDirectories(dir);
  const auto t = Clock::now();
  {
    service::SqliteStorage db(dir + "/" + kDatabaseFile);
    const long step = std::max(1L, devices / 10);
    for (long from = 0; from < devices; from += step) {
      loadDevices(db, from, std::min(devices, from + step), nights);
      if (devices >= 10000)
        std::fprintf(stderr, "  loaded %ld of %ld devices (%.0f s)\n", std::min(devices, from + step), devices,
                     std::chrono::duration<double>(Clock::now() - t).count());
    }
  }
  std::ofstream(marker) << "loaded\n";
  std::printf("%ld devices of %d nights loaded in %.1f s\n", devices, nights,
              std::chrono::duration<double>(Clock::now() - t).count());
  return dir;
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  const long devices = envLong("DEVICES", 100000);
  const int nights = static_cast<int>(envLong("NIGHTS", 365));
  const double seconds = std::atof(std::getenv("SECONDS") && *std::getenv("SECONDS") ? std::getenv("SECONDS") : "5");
  std::vector<int> connectionCounts;
  {
    std::istringstream in(std::getenv("CONNECTIONS") ? std::getenv("CONNECTIONS") : "16 1000");
    for (int c; in >> c;) connectionCounts.push_back(c);
  }
  // The small database: a device for each connection of the most connections.
  const long few = std::max(1L, static_cast<long>(*std::max_element(connectionCounts.begin(), connectionCounts.end())));
  const std::string work = std::filesystem::temp_directory_path() / ("bedwise-scale-" + std::to_string(getpid()));
  const char* keep = std::getenv("DATA_DIR");
  const std::string manyDir = keep && *keep ? keep : work + "/many";
  std::filesystem::create_directories(work);

  try {
    // DATABASE=postgresql: each of the two databases in a cluster of its own, the size on disk
    // being the cluster's growth over the one holding one device.
    const bool postgres = std::getenv("DATABASE") && std::string(std::getenv("DATABASE")) == "postgresql";
    std::unique_ptr<Cluster> oneCluster, manyCluster;
    std::string one, many;
    double perDevice = 0, totalBytes = 0;
    if (postgres) {
      oneCluster = std::make_unique<Cluster>(work + "/one.env");
      manyCluster = std::make_unique<Cluster>(work + "/many.env");
      preparePostgres(oneCluster->uri(), few, nights);
      preparePostgres(manyCluster->uri(), devices, nights);
      one = oneCluster->uri();
      many = manyCluster->uri();
      totalBytes =
          static_cast<double>(bytesOnDisk(manyCluster->dir())) - static_cast<double>(bytesOnDisk(oneCluster->dir()));
    } else {
      one = prepare(work + "/one", few, nights);
      many = prepare(manyDir, devices, nights);
      totalBytes = static_cast<double>(bytesOnDisk(many));
    }
    perDevice = totalBytes / static_cast<double>(devices);
    std::mt19937_64 rng(42);
    std::vector<Kind> kinds;
    {
      std::istringstream in(std::getenv("KINDS") ? std::getenv("KINDS") : "find count update");
      for (std::string k; in >> k;)
        kinds.push_back(k == "find" ? Kind::Find : k == "count" ? Kind::Count : Kind::Update);
    }

    std::printf("\none device's record: %zu bytes of JSON, %zu keys\n", service::dump(deviceRecord(0, nights)).size(),
                deviceRecord(0, nights).size());
    std::printf("on disk (%s): %.1f MiB for %ld devices, %.1f KiB a device\n",
                postgres ? "PostgreSQL, the cluster's growth: tables, indexes, WAL" : "SQLite: database, WAL, index",
                totalBytes / 1048576.0, devices, perDevice / 1024.0);
    std::printf("%.1f s a row, a random device's record each request\n\n", seconds);
    std::printf("%-7s %-8s %6s %10s %8s %8s %7s %10s %8s %9s\n", "kind", "devices", "conns", "req/s", "p50-ms",
                "p99-ms", "errors", "vs-base", "min/mean", "RSS-MiB");

    // The same requests on a small database, at the same number of connections, then on the whole
    // one: the ratio is what the number of devices costs. The base reads one device's record. Its
    // writes are each connection's to its own device ("own"), as devices write: all connections
    // writing one record would have group commit write that record's pages once for a whole batch,
    // which no server of many devices sees.
    Server single(one, work + "/one.log");
    Server s(many, work + "/many.log");
    for (int connections : connectionCounts) {
      for (Kind k : kinds) {
        const bool own = k == Kind::Update;
        const Result base = runLoad(single, k, connections, seconds, 1, rng, own);
        const Result r = runLoad(s, k, connections, seconds, devices, rng);
        const std::string baseName = own ? std::to_string(connections) + " own" : "1";
        for (const auto& [name, row] : {std::pair{baseName, base}, std::pair{std::to_string(devices), r}}) {
          char ratio[16] = "";
          if (name != baseName) std::snprintf(ratio, sizeof ratio, "%.2fx", row.rate / std::max(1.0, base.rate));
          const std::string starved =
              row.starved ? " (" + std::to_string(row.starved) + " below a quarter of the mean)" : "";
          char fairness[16] = "-";  // too few answers a connection to tell
          if (row.meanPerConnection >= 8)
            std::snprintf(fairness, sizeof fairness, "%.2f",
                          static_cast<double>(row.minPerConnection) / row.meanPerConnection);
          std::printf("%-7s %-8s %6d %10.0f %8.2f %8.2f %7ld %10s %8s %9.1f%s\n", kindName(k), name.c_str(),
                      connections, row.rate, row.p50, row.p99, row.errors, ratio, fairness, row.rssMiB,
                      starved.c_str());
        }
      }
    }
    std::printf(
        "\npeak resident memory, %ld devices: %.1f MiB; the base: %.1f MiB (target at 1,000 connections: "
        "<= 256 MiB)\n",
        devices, s.memory("VmHWM"), single.memory("VmHWM"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scale_bench: %s\n", e.what());
    std::filesystem::remove_all(work);
    return 1;
  }
  std::filesystem::remove_all(work);
  return 0;
}
