// bedwise-server on a primary with a synchronous standby, both on loopback, under the faults a
// deployment meets: the primary's machine lost (kill -9) and the standby promoted, a server started
// while no database is writable, the standby down (every commit waits for it), the primary stalled
// (SIGSTOP). Writers behave as the application's client does: a fresh request id per write, the
// same id on every retry. Nothing acknowledged may be lost, nothing applied twice, every request
// is answered within the server's deadline (503 allowed), and health says what is wrong until it
// is over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "store/CurlTransport.h"
#include "tests/unit/service/ServiceTestSupport.h"
#include "wire/IsoDate.h"

namespace bedwise::servicetest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using wire::Json;

// The deadline the servers here run with, and what a request may take beyond it (the HTTP
// exchange, a loaded machine).
constexpr int kDeadlineMs = 1500;
constexpr int kSlackMs = 2000;

// A pair of its own per test, since tests kill, stall and promote it.
class Pair {
 public:
  explicit Pair(const std::string& dir) : env_(dir + "/pair.env") {
    ok_ = script("start-pair") == 0;
    uri_ = postgresSetting(env_, "PG_URI");
    unavailable_ = postgresSetting(env_, "PG_UNAVAILABLE");
  }
  ~Pair() { script("stop"); }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;
  int script(const std::string& command) const {
    return std::system(("'" BEDWISE_POSTGRES_SCRIPT "' " + command + " '" + env_ + "'").c_str());
  }
  bool ok() const { return ok_ && !uri_.empty(); }
  const std::string& uri() const { return uri_; }
  const std::string& unavailable() const { return unavailable_; }
  std::vector<std::string> serverArgs() const {
    return {"--database", uri_, "--database-timeout", std::to_string(kDeadlineMs), "--database-connections", "4"};
  }

 private:
  std::string env_, uri_, unavailable_;
  bool ok_ = false;
};

#define BEDWISE_REQUIRE_PAIR(pair)                                                                \
  do {                                                                                            \
    if (!(pair).unavailable().empty()) GTEST_SKIP() << "no PostgreSQL: " << (pair).unavailable(); \
    ASSERT_TRUE((pair).ok());                                                                     \
  } while (0)

struct Timed {
  wire::HttpResponse response;
  long long ms = 0;
};

Timed timedCall(wire::Transport& t, const std::string& base, const std::string& method, const std::string& path,
                const std::string& body = {}, wire::Headers headers = credentials()) {
  const auto start = Clock::now();
  Timed out{call(t, base, method, path, body, std::move(headers)), 0};
  out.ms = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
  return out;
}

// Writers creating numbered objects on the given servers, each write retried with its request id
// until acknowledged; every answer and its time kept.
class Writers {
 public:
  Writers(std::vector<std::string> bases, int perServer) {
    for (std::size_t s = 0; s < bases.size(); ++s)
      for (int i = 0; i < perServer; ++i) threads_.emplace_back([this, base = bases[s]] { write(base); });
  }
  ~Writers() { stop(); }
  void stop() {
    stop_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  // Waits until `count` more writes are acknowledged; false when that takes longer than `within`.
  bool acknowledgeMore(int count, milliseconds within) {
    const int target = acknowledgedCount() + count;
    const auto end = Clock::now() + within;
    while (Clock::now() < end) {
      if (acknowledgedCount() >= target) return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }
  int acknowledgedCount() {
    std::lock_guard lock(m_);
    return static_cast<int>(acknowledged_.size());
  }
  void resetSlowest() {
    std::lock_guard lock(m_);
    slowest_ = 0;
  }
  long long slowest() {
    std::lock_guard lock(m_);
    return slowest_;
  }
  std::map<int, int> statuses() {
    std::lock_guard lock(m_);
    return statuses_;
  }
  std::map<std::string, int> acknowledged() {
    std::lock_guard lock(m_);
    return acknowledged_;
  }
  std::vector<std::string> problems() {
    std::lock_guard lock(m_);
    return problems_;
  }

 private:
  void write(const std::string& base) {
    store::CurlTransport http;
    while (!stop_) {
      const int n = ++sequence_;
      auto headers = credentials();
      headers.emplace_back("X-Parse-Request-Id", "failover-" + std::to_string(n));
      while (!stop_) {
        const Timed t =
            timedCall(http, base, "POST", "/1/classes/Failover", "{\"n\":" + std::to_string(n) + "}", headers);
        std::lock_guard lock(m_);
        ++statuses_[t.response.status];
        slowest_ = std::max(slowest_, t.ms);
        if (t.response.status == 201) {
          acknowledged_[jsonOf(t.response)["objectId"]] = n;
          break;
        }
        if (t.response.status != 503 || !wire::findHeader(t.response.headers, "Retry-After"))
          problems_.push_back(std::to_string(t.response.status) + " " + t.response.body);
        std::this_thread::sleep_for(milliseconds(50));
      }
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> sequence_{0};
  std::mutex m_;
  std::map<std::string, int> acknowledged_;  // objectId -> number
  std::map<int, int> statuses_;
  std::vector<std::string> problems_;
  long long slowest_ = 0;
  std::vector<std::thread> threads_;
};

// Every acknowledged object is there with its number, and no number was stored twice.
void expectNoneLostNoneTwice(const std::string& base, const std::map<std::string, int>& acknowledged) {
  store::CurlTransport http;
  std::map<int, int> stored;  // number -> objects holding it
  std::set<std::string> ids;
  for (int skip = 0;; skip += 1000) {
    const auto r = call(http, base, "GET", "/1/classes/Failover?limit=1000&skip=" + std::to_string(skip));
    ASSERT_EQ(r.status, 200) << r.body;
    const Json page = jsonOf(r)["results"];
    for (const auto& o : page) {
      ++stored[o.value("n", -1)];
      ids.insert(o.value("objectId", ""));
    }
    if (page.size() < 1000) break;
  }
  for (const auto& [id, n] : acknowledged) EXPECT_TRUE(ids.count(id)) << "acknowledged write " << n << " lost";
  for (const auto& [n, count] : stored) EXPECT_EQ(count, 1) << "write " << n << " applied " << count << " times";
}

// Health, polled until it says `ok` (or not), within `within`; it must answer at once each time.
bool healthBecomes(bool ok, const std::string& base, milliseconds within, std::string* said = nullptr) {
  store::CurlTransport http;
  const auto end = Clock::now() + within;
  while (Clock::now() < end) {
    const Timed t = timedCall(http, base, "GET", "/1/health", {}, {});
    EXPECT_LT(t.ms, 1000) << "health waited";
    if (said) *said = t.response.body;
    if ((t.response.status == 200) == ok) return true;
    std::this_thread::sleep_for(milliseconds(100));
  }
  return false;
}

TEST(Failover, KillingThePrimaryLosesNothingAppliesNothingTwiceAndWritesComeBack) {
  TempDir dir;
  Pair pair(dir.path());
  BEDWISE_REQUIRE_PAIR(pair);
  ServerProcess a(dir.path() + "/a", pair.serverArgs(), dir.path() + "/a.log");
  ServerProcess b(dir.path() + "/b", pair.serverArgs(), dir.path() + "/b.log");
  Writers writers({a.address(), b.address()}, 2);
  ASSERT_TRUE(writers.acknowledgeMore(40, milliseconds(20000)));

  ASSERT_EQ(pair.script("kill-primary"), 0);
  // No writable database: a server started now comes up, answers 503 and says why.
  ServerProcess late(dir.path() + "/late", pair.serverArgs(), dir.path() + "/late.log");
  std::string said;
  EXPECT_TRUE(healthBecomes(false, late.address(), milliseconds(3000), &said));
  EXPECT_TRUE(healthBecomes(false, a.address(), milliseconds(5000), &said)) << said;
  store::CurlTransport http;
  const Timed refused = timedCall(http, late.address(), "POST", "/1/classes/Late", R"({"v":1})");
  EXPECT_EQ(refused.response.status, 503) << refused.response.body;
  EXPECT_NE(wire::findHeader(refused.response.headers, "Retry-After"), nullptr);
  EXPECT_LT(refused.ms, kDeadlineMs + kSlackMs);

  ASSERT_EQ(pair.script("promote"), 0);
  EXPECT_TRUE(writers.acknowledgeMore(40, milliseconds(10000))) << "writes did not come back within 10 s";
  EXPECT_TRUE(healthBecomes(true, late.address(), milliseconds(10000), &said)) << said;
  EXPECT_TRUE(healthBecomes(true, a.address(), milliseconds(10000), &said)) << said;
  EXPECT_EQ(call(http, late.address(), "POST", "/1/classes/Late", R"({"v":1})").status, 201);
  writers.stop();

  EXPECT_EQ(writers.problems(), std::vector<std::string>{}) << "answers other than 201 and 503";
  EXPECT_LT(writers.slowest(), kDeadlineMs + kSlackMs);
  expectNoneLostNoneTwice(late.address(), writers.acknowledged());
  // Every host's reason was logged by the server started during the outage.
  const std::string log = readWholeFile(late.logFile());
  EXPECT_NE(log.find("cannot connect to PostgreSQL"), std::string::npos) << log;
  EXPECT_EQ(log.find(postgresSetting(dir.path() + "/pair.env", "PG_PASSWORD")), std::string::npos);
}

TEST(Failover, StandbyDownAndPrimaryStalledAreAnsweredWithinTheDeadline) {
  TempDir dir;
  Pair pair(dir.path());
  BEDWISE_REQUIRE_PAIR(pair);
  ServerProcess a(dir.path() + "/a", pair.serverArgs(), dir.path() + "/a.log");
  store::CurlTransport http;
  std::string said;

  // A create whose COMMIT waits for the standby past the deadline: 503, outcome unknown. Its
  // retry with the same request id, once the standby is back, is answered from what was committed:
  // the first attempt's object and time, one object.
  ASSERT_EQ(pair.script("standby-down"), 0);
  auto once = credentials();
  once.emplace_back("X-Parse-Request-Id", "unconfirmed-commit");
  const Timed first = timedCall(http, a.address(), "POST", "/1/classes/Unconfirmed", R"({"v":1})", once);
  EXPECT_EQ(first.response.status, 503) << first.response.body;
  EXPECT_LT(first.ms, kDeadlineMs + kSlackMs);
  std::this_thread::sleep_for(milliseconds(1500));
  const auto standbyBack = std::chrono::system_clock::now();
  ASSERT_EQ(pair.script("standby-up"), 0);
  wire::HttpResponse retried;
  for (int i = 0; i < 100 && retried.status != 201; ++i) {
    retried = call(http, a.address(), "POST", "/1/classes/Unconfirmed", R"({"v":1})", once);
    if (retried.status != 201) std::this_thread::sleep_for(milliseconds(100));
  }
  ASSERT_EQ(retried.status, 201) << retried.body;
  const auto created = wire::parseIsoDate(jsonOf(retried)["createdAt"].get<std::string>());
  ASSERT_TRUE(created);
  EXPECT_LT(*created + milliseconds(1000), std::chrono::time_point_cast<milliseconds>(standbyBack))
      << "the retry was written afresh: " << retried.body;
  EXPECT_EQ(jsonOf(call(http, a.address(), "GET", "/1/classes/Unconfirmed?count=1&limit=0"))["count"], 1);

  Writers writers({a.address()}, 3);
  ASSERT_TRUE(writers.acknowledgeMore(20, milliseconds(20000)));

  struct Fault {
    const char* name;
    const char* start;
    const char* end;
    const char* health;  // what health says while it lasts
  };
  for (const Fault& f : {Fault{"standby down", "standby-down", "standby-up", "synchronous replication"},
                         Fault{"primary stalled", "stall-primary", "wake-primary", "does not answer"}}) {
    SCOPED_TRACE(f.name);
    writers.resetSlowest();
    ASSERT_EQ(pair.script(f.start), 0);
    EXPECT_TRUE(healthBecomes(false, a.address(), milliseconds(5000), &said)) << said;
    // What it says once the evidence is in: a deadline or two, the probe's.
    std::this_thread::sleep_for(milliseconds(2 * kDeadlineMs));
    said = call(http, a.address(), "GET", "/1/health", {}, {}).body;
    EXPECT_NE(said.find(f.health), std::string::npos) << said;
    // Reads, too, are answered within the deadline.
    const Timed read = timedCall(http, a.address(), "GET", "/1/classes/Failover?limit=5");
    EXPECT_LT(read.ms, kDeadlineMs + kSlackMs) << read.response.status;
    EXPECT_TRUE(read.response.status == 200 || read.response.status == 503) << read.response.status;
    EXPECT_EQ(jsonOf(call(http, a.address(), "GET", "/1/health?live", {}, {}))["status"], "ok");
    ASSERT_EQ(pair.script(f.end), 0);
    EXPECT_TRUE(writers.acknowledgeMore(10, milliseconds(10000))) << "writes did not come back";
    EXPECT_TRUE(healthBecomes(true, a.address(), milliseconds(10000), &said)) << said;
    EXPECT_LT(writers.slowest(), kDeadlineMs + kSlackMs);
  }
  writers.stop();
  EXPECT_GT(writers.statuses()[503], 0) << "the faults were not seen";
  EXPECT_EQ(writers.problems(), std::vector<std::string>{}) << "answers other than 201 and 503";
  expectNoneLostNoneTwice(a.address(), writers.acknowledged());
  const std::string log = readWholeFile(a.logFile());
  EXPECT_NE(log.find("has waited over a second"), std::string::npos) << log;
}

}  // namespace
}  // namespace bedwise::servicetest
