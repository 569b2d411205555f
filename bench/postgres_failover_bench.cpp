// bedwise-server on a primary with a synchronous standby (fsync on), under the faults a deployment
// meets, measured against its targets:
//   failover (kill -9 of the primary, the standby promoted PROMOTE_AFTER_MS later): recovery after
//     the promotion <= 1 s for the servers, <= 6 s for the application's client (its retry schedule,
//     Retry-After honoured); acknowledged writes lost and applied twice (both must be 0);
//   the primary stalled (SIGSTOP) and the standby down, each STALL_S seconds: the slowest answer of
//     any request (target <= 6 s with the default 5 s deadline) and what health said.
// Two servers, four writers (a fresh request id per write, the same on each retry, 50 ms between
// tries) and one application client (store::BackendClient, real sleeps).
//   build/bench/postgres_failover_bench [ROUNDS=3 PROMOTE_AFTER_MS=1000 STALL_S=20]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/BackendClient.h"
#include "store/CurlTransport.h"
#include "tests/unit/service/ServiceTestSupport.h"

using namespace bedwise;
using namespace bedwise::servicetest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// An empty variable counts as unset; text that is no number gives 0.
int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

double secondsSince(Clock::time_point t, Clock::time_point now = Clock::now()) {
  return std::chrono::duration<double>(now - t).count();
}

// Runs a primary and its standby through the PostgreSQL script, which is given the env file's path
// on each call and leaves the database's address there. The destructor stops them.
class Pair {
 public:
  explicit Pair(const std::string& dir) : env_(dir + "/pair.env") {
    // Set before the script runs, since the command started by std::system inherits this
    // environment.
    setenv("PG_DURABLE", "1", 1);
    if (script("start-pair") != 0) throw std::runtime_error("postgres.sh start-pair failed");
    uri_ = postgresSetting(env_, "PG_URI");
    if (uri_.empty()) throw std::runtime_error("no PostgreSQL 15 here");
  }
  ~Pair() { script("stop"); }
  int script(const std::string& command) const {
    return std::system(("'" BEDWISE_POSTGRES_SCRIPT "' " + command + " '" + env_ + "'").c_str());
  }
  const std::string& uri() const { return uri_; }

 private:
  static std::string postgresSetting(const std::string& file, const std::string& name) {
    std::string text = readWholeFile(file);
    const auto at = text.find(name + "=");
    if (at == std::string::npos) return {};
    const auto end = text.find('\n', at);
    // For "PG_URI=abc" at 0 the line ends at 10, so 10 - 0 - 6 - 1 = 3 characters are taken from
    // index 7. Without a closing newline the count is huge and substr stops at the end of the
    // text.
    return text.substr(at + name.size() + 1, end - at - name.size() - 1);
  }
  std::string env_, uri_;
};

// Every answer a writer got: when it was sent and answered, its status.
struct Answer {
  Clock::time_point sent, answered;
  int status;
};

// Drives the servers from six threads started in the constructor: four writers, a reader and the
// application's client. With two bases, writers 0 and 2 use the first, 1 and 3 the second. The
// threads hold `this`, so the object must stay in place until stop() has joined them.
class Load {
 public:
  Load(const std::vector<std::string>& bases, const std::string& dataDir) {
    for (int i = 0; i < 4; ++i) threads_.emplace_back([this, base = bases[i % bases.size()]] { write(base); });
    threads_.emplace_back([this, base = bases[0]] { read(base); });
    threads_.emplace_back([this, base = bases[1 % bases.size()], dataDir] { app(base, dataDir); });
  }
  ~Load() { stop(); }
  // Requests under way are left to finish, so this can take as long as the slowest of them. main
  // calls it before reading the results and the destructor calls it again, which the joinable test
  // allows.
  void stop() {
    stop_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  std::vector<Answer> answers() {
    std::lock_guard lock(m_);
    return answers_;
  }
  std::vector<Answer> appAnswers() {
    std::lock_guard lock(m_);
    return app_;
  }
  std::map<std::string, int> acknowledged() {
    std::lock_guard lock(m_);
    return acknowledged_;
  }

 private:
  // The outer loop takes a new number; the inner one repeats that write with the same number and
  // request id until a 201. A write cut off by stop() is not in acknowledged_, so it cannot count
  // as lost, whether or not it was stored.
  void write(const std::string& base) {
    store::CurlTransport http;
    while (!stop_) {
      const int n = ++sequence_;
      auto headers = credentials();
      headers.emplace_back("X-Parse-Request-Id", "bench-" + std::to_string(n));
      while (!stop_) {
        const auto sent = Clock::now();
        const auto r = call(http, base, "POST", "/1/classes/Bench", "{\"n\":" + std::to_string(n) + "}", headers);
        std::lock_guard lock(m_);
        answers_.push_back({sent, Clock::now(), r.status});
        if (r.status == 201) {
          acknowledged_[jsonOf(r)["objectId"]] = n;
          break;
        }
        std::this_thread::sleep_for(milliseconds(50));
      }
    }
  }
  // A successful read answers 200 rather than 201, so reads bear on the slowest answer and the
  // 503s but not on the count of 201s or the recovery time.
  void read(const std::string& base) {
    store::CurlTransport http;
    while (!stop_) {
      const auto sent = Clock::now();
      const auto r = call(http, base, "GET", "/1/classes/Bench?limit=10&order=-createdAt");
      {
        std::lock_guard lock(m_);
        answers_.push_back({sent, Clock::now(), r.status});
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
  }
  // The application's client: one save after another, each with its retry schedule.
  void app(const std::string& base, const std::string& dataDir) {
    store::ClientSettings s;
    s.serverAddress = base;
    s.dataDirectory = dataDir;
    store::BackendClient client(std::make_shared<store::CurlTransport>(), s);
    client.configure(kAppId, kClientKey);
    while (!stop_) {
      const auto sent = Clock::now();
      // A class apart from Bench, so lostAndTwice does not see these saves.
      const auto result = client.send({"POST", "classes/BenchApp", R"({"v":1})"});
      std::lock_guard lock(m_);
      // The result is judged only by whether it holds a value; 201 and 503 merely mark success and
      // failure, so that main can test both lists alike.
      app_.push_back({sent, Clock::now(), std::holds_alternative<wire::Value>(result) ? 201 : 503});
      std::this_thread::sleep_for(milliseconds(200));
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> sequence_{0};
  std::mutex m_;
  std::vector<Answer> answers_, app_;
  std::map<std::string, int> acknowledged_;
  std::vector<std::thread> threads_;
};

// Acknowledged writes missing, and writes stored more than once.
std::pair<int, int> lostAndTwice(const std::string& base, const std::map<std::string, int>& acknowledged) {
  store::CurlTransport http;
  std::map<int, int> stored;
  std::set<std::string> ids;
  // Reads pages of 1000 until one comes back short: with exactly 2000 stored writes it takes a
  // third, empty page to end the loop.
  for (int skip = 0;; skip += 1000) {
    const auto r = call(http, base, "GET", "/1/classes/Bench?limit=1000&skip=" + std::to_string(skip));
    const auto page = jsonOf(r)["results"];
    for (const auto& o : page) {
      ++stored[o.value("n", -1)];
      ids.insert(o.value("objectId", ""));
    }
    if (page.size() < 1000) break;
  }
  int lost = 0, twice = 0;
  for (const auto& [id, n] : acknowledged) lost += ids.count(id) ? 0 : 1;
  // Counts numbers, not copies: one number stored three times adds 1. Loss is judged by object id
  // instead, among the acknowledged writes.
  for (const auto& [n, count] : stored) twice += count > 1 ? 1 : 0;
  return {lost, twice};
}

std::string health(const std::string& base) {
  store::CurlTransport http;
  const auto r = call(http, base, "GET", "/1/health", {}, {});
  return std::to_string(r.status) + " " + r.body;
}

}  // namespace

int main() {
  const int rounds = envInt("ROUNDS", 3);
  const int promoteAfterMs = envInt("PROMOTE_AFTER_MS", 1000);
  const int stallS = envInt("STALL_S", 20);
  std::printf(
      "failover: kill -9 of the primary, promotion %d ms later (targets: servers <= 1 s, client <= 6 s "
      "after the promotion; nothing lost or twice)\n",
      promoteAfterMs);
  std::printf("%-6s %-16s %-16s %-20s %-6s %-6s %s\n", "round", "servers back (s)", "client back (s)",
              "client's longest (s)", "lost", "twice", "health during");
  for (int round = 1; round <= rounds; ++round) {
    // The order of these declarations matters because destruction runs backwards: the load is
    // joined first, then the server objects go, then the database pair, and last the directory
    // they all use.
    TempDir dir;
    Pair pair(dir.path());
    const std::vector<std::string> args = {"--database", pair.uri()};
    ServerProcess a(dir.path() + "/a", args, dir.path() + "/a.log"), b(dir.path() + "/b", args, dir.path() + "/b.log");
    Load load({a.address(), b.address()}, dir.path());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    pair.script("kill-primary");
    std::this_thread::sleep_for(milliseconds(promoteAfterMs));
    // Asked between the kill and the promotion, while there is no primary to take writes.
    const std::string during = health(a.address());
    // From the promotion done (pg_ctl promote -w returned): the standby takes writes from here.
    pair.script("promote");
    const auto promoted = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    // Stopped before counting, so that no write is acknowledged while lostAndTwice pages through
    // the store.
    load.stop();
    // A value of -1 means that no 201 came after the promotion before the load stopped. Otherwise
    // `servers` and `client` hold the earliest one: 201s at 0.8 s and 0.4 s give 0.4. An answer
    // from either server counts for `servers`.
    double servers = -1, client = -1, longest = 0;
    for (const auto& x : load.answers())
      if (x.status == 201 && x.answered > promoted && (servers < 0 || secondsSince(promoted, x.answered) < servers))
        servers = secondsSince(promoted, x.answered);
    for (const auto& x : load.appAnswers()) {
      longest = std::max(longest, secondsSince(x.sent, x.answered));
      if (x.status == 201 && x.answered > promoted && (client < 0 || secondsSince(promoted, x.answered) < client))
        client = secondsSince(promoted, x.answered);
    }
    const auto [lost, twice] = lostAndTwice(a.address(), load.acknowledged());
    std::printf("%-6d %-16.3f %-16.3f %-20.3f %-6d %-6d %s\n", round, servers, client, longest, lost, twice,
                during.c_str());
  }

  std::printf("\nfaults of %d s (target: every request answered within 6 s)\n", stallS);
  std::printf("%-16s %-14s %-10s %-10s %-6s %-6s %s\n", "fault", "slowest (s)", "201s", "503s", "lost", "twice",
              "health during");
  struct Fault {
    const char* name;
    const char* start;
    const char* end;
  };
  for (const Fault& f : {Fault{"primary stalled", "stall-primary", "wake-primary"},
                         Fault{"standby down", "standby-down", "standby-up"}}) {
    TempDir dir;
    Pair pair(dir.path());
    const std::vector<std::string> args = {"--database", pair.uri()};
    ServerProcess a(dir.path() + "/a", args, dir.path() + "/a.log"), b(dir.path() + "/b", args, dir.path() + "/b.log");
    Load load({a.address(), b.address()}, dir.path());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    pair.script(f.start);
    // The two halves add up for odd values too: 21 gives 10 and 11, with health asked in between,
    // while the fault lasts.
    std::this_thread::sleep_for(std::chrono::seconds(stallS / 2));
    const std::string during = health(a.address());
    std::this_thread::sleep_for(std::chrono::seconds(stallS - stallS / 2));
    pair.script(f.end);
    // Leaves time for held requests to be answered and for writes to resume before the load stops.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    load.stop();
    // Taken over the single requests of the writers and the reader. The application client's saves
    // are left out, as one of them can span several tries.
    double slowest = 0;
    int ok = 0, unavailable = 0;
    for (const auto& x : load.answers()) {
      slowest = std::max(slowest, secondsSince(x.sent, x.answered));
      ok += x.status == 201 ? 1 : 0;
      unavailable += x.status == 503 ? 1 : 0;
    }
    const auto [lost, twice] = lostAndTwice(a.address(), load.acknowledged());
    std::printf("%-16s %-14.3f %-10d %-10d %-6d %-6d %s\n", f.name, slowest, ok, unavailable, lost, twice,
                during.c_str());
  }
  return 0;
}
