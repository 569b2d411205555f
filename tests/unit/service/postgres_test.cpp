// bedwise-server on PostgreSQL as a deployment runs it: several servers on one database. Writers on
// two servers lose no acknowledged key of one object, a retry sent to the other server is answered
// once, the schema is made once when servers start together, and a restart of the database under
// load loses nothing acknowledged while the servers answer 503 and then recover by themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "service/PostgresStorage.h"
#include "service/RequestHandler.h"
#include "store/CurlTransport.h"
#include "tests/unit/service/ServiceTestSupport.h"

namespace bedwise::servicetest {
namespace {

using store::Json;

store::Headers withRequestId(const std::string& id) {
  auto h = credentials();
  h.emplace_back("X-Parse-Request-Id", id);
  return h;
}

TEST(TwoServers, UpdatingOneObjectLoseNoAcknowledgedKey) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  const std::string data = dir.path() + "/data";
  ServerProcess a(data, {}, dir.path() + "/a.log"), b(data, {}, dir.path() + "/b.log");
  store::CurlTransport setup;
  const auto created = call(setup, a.address(), "POST", "/1/classes/Shared", R"({"start":1})");
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string id = jsonOf(created)["objectId"];

  // Six writers, three on each server, each owning one key and also writing a key they share.
  constexpr int kWriters = 6, kRounds = 40;
  std::vector<int> acknowledged(kWriters, -1);
  std::vector<std::string> failures(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      store::CurlTransport http;
      const std::string base = w % 2 ? b.address() : a.address();
      for (int i = 0; i < kRounds; ++i) {
        const std::string body =
            "{\"k" + std::to_string(w) + "\":" + std::to_string(i) + ",\"shared\":" + std::to_string(w) + "}";
        const auto r = call(http, base, "PUT", "/1/classes/Shared/" + id, body);
        if (r.status != 200) {
          failures[w] = std::to_string(r.status) + " " + r.body;
          return;
        }
        acknowledged[w] = i;
      }
    });
  for (auto& t : writers) t.join();

  for (const ServerProcess* s : {&a, &b}) {
    const Json o = jsonOf(call(setup, s->address(), "GET", "/1/classes/Shared/" + id));
    EXPECT_EQ(o.value("start", 0), 1);
    for (int w = 0; w < kWriters; ++w) {
      EXPECT_EQ(failures[w], "") << "writer " << w;
      EXPECT_EQ(o.value("k" + std::to_string(w), -1), acknowledged[w]) << "writer " << w << ": " << o.dump();
    }
    EXPECT_TRUE(o.contains("shared"));
  }
}

TEST(TwoServers, ARetrySentToTheOtherServerIsAnsweredOnce) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  const std::string data = dir.path() + "/data";
  ServerProcess a(data, {}, dir.path() + "/a.log"), b(data, {}, dir.path() + "/b.log");

  // The same create reaching both servers at once, then again later: one object, one answer.
  std::vector<store::HttpResponse> answers(4);
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i)
    senders.emplace_back([&, i] {
      store::CurlTransport http;
      answers[i] = call(http, (i % 2 ? b : a).address(), "POST", "/1/classes/Once", R"({"v":1})",
                        withRequestId("create-1"));
    });
  for (auto& t : senders) t.join();
  for (const auto& r : answers) {
    EXPECT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(r.body, answers[0].body);
  }
  store::CurlTransport http;
  EXPECT_EQ(jsonOf(call(http, b.address(), "GET", "/1/classes/Once?count=1&limit=0"))["count"], 1);

  // An update answered by one server, overtaken by a later one, then retried on the other server:
  // the retry gets the first answer and does not undo the later update.
  const std::string id = jsonOf(answers[0])["objectId"];
  const auto first = call(http, a.address(), "PUT", "/1/classes/Once/" + id, R"({"v":2})", withRequestId("upd-1"));
  ASSERT_EQ(first.status, 200);
  ASSERT_EQ(call(http, a.address(), "PUT", "/1/classes/Once/" + id, R"({"v":3})").status, 200);
  EXPECT_EQ(call(http, b.address(), "PUT", "/1/classes/Once/" + id, R"({"v":2})", withRequestId("upd-1")).body,
            first.body);
  EXPECT_EQ(jsonOf(call(http, b.address(), "GET", "/1/classes/Once/" + id))["v"], 3);
}

TEST(TwoServers, AKeyGetsOneTypeWhenBothStoreItFirst) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  const std::string data = dir.path() + "/data";
  ServerProcess a(data, {}, dir.path() + "/a.log"), b(data, {}, dir.path() + "/b.log");
  // Server a stores x as a number, server b as text, at the same time in a new class.
  std::mutex m;
  std::map<int, int> statuses;
  std::set<std::string> storedTypes;
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      store::CurlTransport http;
      for (int i = 0; i < 10; ++i) {
        const auto r = call(http, (w % 2 ? b : a).address(), "POST", "/1/classes/Race",
                            w % 2 ? R"({"x":"one","y":1})" : R"({"y":2,"x":1})");
        std::lock_guard lock(m);
        ++statuses[r.status];
        if (r.status == 201) storedTypes.insert(w % 2 ? "String" : "Number");
        if (r.status == 400) {
          EXPECT_EQ(jsonOf(r)["code"], service::kCodeIncorrectType) << r.body;
        }
      }
    });
  for (auto& t : writers) t.join();
  EXPECT_EQ(storedTypes.size(), 1u);
  EXPECT_EQ(statuses[201] + statuses[400], 40) << "other answers than 201 and 400";
  store::CurlTransport http;
  EXPECT_EQ(jsonOf(call(http, a.address(), "GET", "/1/classes/Race?count=1&limit=0"))["count"], statuses[201]);
}

TEST(Schema, IsMadeOnceWhenServersStartTogetherAndANewerOneIsRefused) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  const std::string data = dir.path() + "/data";
  // Each starter thread lives until the servers are used: a child server ends with the thread
  // that started it.
  std::vector<std::unique_ptr<ServerProcess>> servers(3);
  std::atomic<int> started{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> starters;
  for (int i = 0; i < 3; ++i)
    starters.emplace_back([&, i] {
      try {
        servers[i] = std::make_unique<ServerProcess>(data, std::vector<std::string>{},
                                                     dir.path() + "/s" + std::to_string(i) + ".log");
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      ++started;
      while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      servers[i].reset();
    });
  while (started < 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  store::CurlTransport http;
  for (auto& s : servers) {
    if (s) {
      EXPECT_EQ(call(http, s->address(), "POST", "/1/classes/Start", "{}").status, 201);
    }
  }
  done = true;
  for (auto& t : starters) t.join();

  TestCluster::get().exec("UPDATE " + schemaFor(data) + ".bedwise_schema SET version = " +
                          std::to_string(service::PostgresStorage::kSchemaVersion + 1));
  EXPECT_THROW(ServerProcess(data, {}, dir.path() + "/newer.log"), std::runtime_error);
  EXPECT_NE(readWholeFile(dir.path() + "/newer.log").find("newer than this server"), std::string::npos)
      << readWholeFile(dir.path() + "/newer.log");
}

TEST(Schema, AnUnreachableDatabaseStopsTheStartWithoutShowingThePassword) {
  TempDir dir;
  const std::string log = dir.path() + "/server.log";
  EXPECT_THROW(ServerProcess(dir.path() + "/data",
                             {"--database", "postgresql://bedwise:Pw-Secret-4471@127.0.0.1:1/records"}, log),
               std::runtime_error);
  const std::string text = readWholeFile(log);
  EXPECT_NE(text.find("cannot connect"), std::string::npos) << text;
  EXPECT_NE(text.find("dbname=records"), std::string::npos) << text;
  EXPECT_EQ(text.find("Pw-Secret-4471"), std::string::npos) << text;
}

// A cluster of this test's own, since it is stopped and started under load.
class OwnCluster {
 public:
  explicit OwnCluster(const std::string& dir) : env_(dir + "/pg.env") {
    ok_ = script("start") == 0;
    uri_ = postgresSetting(env_, "PG_URI");
  }
  ~OwnCluster() { script("stop"); }
  int script(const std::string& command, const std::string& mode = {}) const {
    return std::system(("'" BEDWISE_POSTGRES_SCRIPT "' " + command + " '" + env_ + "' " + mode).c_str());
  }
  bool ok() const { return ok_ && !uri_.empty(); }
  const std::string& uri() const { return uri_; }

 private:
  std::string env_, uri_;
  bool ok_ = false;
};

TEST(DatabaseRestart, UnderLoadLosesNothingAcknowledgedAndTheServersRecover) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  OwnCluster cluster(dir.path());
  ASSERT_TRUE(cluster.ok());
  const std::vector<std::string> args = {"--database", cluster.uri(), "--database-connections", "3"};
  ServerProcess a(dir.path() + "/a", args, dir.path() + "/a.log"), b(dir.path() + "/b", args, dir.path() + "/b.log");

  // Writers create numbered objects, each retried with its request id until it is acknowledged,
  // as the application's client does.
  std::atomic<bool> stop{false};
  std::atomic<int> sequence{0};
  std::mutex m;
  std::map<std::string, int> acknowledged;  // objectId -> number
  std::map<int, int> statuses;
  std::vector<std::atomic<int>> acknowledgedSinceMark(4);
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      store::CurlTransport http;
      const std::string base = (w % 2 ? b : a).address();
      while (!stop) {
        const int n = ++sequence;
        const auto headers = withRequestId("outage-" + std::to_string(n));
        while (!stop) {
          const auto r = call(http, base, "POST", "/1/classes/Outage", "{\"n\":" + std::to_string(n) + "}", headers);
          std::lock_guard lock(m);
          ++statuses[r.status];
          if (r.status == 201) {
            acknowledged[jsonOf(r)["objectId"]] = n;
            ++acknowledgedSinceMark[w];
            break;
          }
          if (r.status == 503) {
            EXPECT_EQ(jsonOf(r)["code"], service::kCodeServiceUnavailable) << r.body;
            EXPECT_NE(store::findHeader(r.headers, "Retry-After"), nullptr);
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
    });
  const auto waitForEachWriter = [&](int count) {
    for (auto& c : acknowledgedSinceMark) c = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      for (auto& c : acknowledgedSinceMark) all = all && c >= count;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };

  EXPECT_TRUE(waitForEachWriter(5));
  // An abrupt stop: connections are cut in the middle of statements and commits.
  EXPECT_EQ(cluster.script("pause", "immediate"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(cluster.script("resume"), 0);
  EXPECT_TRUE(waitForEachWriter(5)) << "the servers did not recover";
  stop = true;
  for (auto& t : writers) t.join();

  EXPECT_GT(statuses[503], 0) << "the outage was not seen";
  EXPECT_EQ(statuses[201] + statuses[503], [&] {
    int all = 0;
    for (auto& [status, n] : statuses) all += n;
    return all;
  }()) << "answers other than 201 and 503";
  store::CurlTransport http;
  for (const auto& [id, n] : acknowledged) {
    const Json o = jsonOf(call(http, b.address(), "GET", "/1/classes/Outage/" + id));
    ASSERT_EQ(o.value("n", -1), n) << id;
  }
  // Retries with their request ids made no second object; only a request cut off by the stop of
  // the writers may have landed without its answer.
  const int stored = jsonOf(call(http, a.address(), "GET", "/1/classes/Outage?count=1&limit=0"))["count"];
  EXPECT_GE(stored, static_cast<int>(acknowledged.size()));
  EXPECT_LE(stored, static_cast<int>(acknowledged.size()) + 4);
}

}  // namespace
}  // namespace bedwise::servicetest
