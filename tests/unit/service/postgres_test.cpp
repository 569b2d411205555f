// bedwise-server on PostgreSQL as a deployment runs it: several servers on one database. Writers on
// two servers lose no acknowledged key of one object, a retry sent to the other server is answered
// once, the schema is made once when servers start together, and a restart of the database under
// load loses nothing acknowledged while the servers answer 503 and then recover by themselves.
// Writes of one server that arrive together share one commit, each undone alone when it fails.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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

using wire::Json;

wire::Headers withRequestId(const std::string& id) {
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
  writers.reserve(kWriters);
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
  std::vector<wire::HttpResponse> answers(4);
  std::vector<std::thread> senders;
  senders.reserve(4);
  for (int i = 0; i < 4; ++i)
    senders.emplace_back([&, i] {
      store::CurlTransport http;
      answers[i] =
          call(http, (i % 2 ? b : a).address(), "POST", "/1/classes/Once", R"({"v":1})", withRequestId("create-1"));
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
  writers.reserve(4);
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

// Writes queued behind a batch under way run together in the next one, in their order, each in a
// savepoint: a write that is refused, throws or fails in PostgreSQL is undone alone, the others
// are stored, and a later write sees what earlier ones of the same transaction wrote.
// A find of large objects stops at the byte budget in the database, whatever order it asks for.
TEST(PostgresFind, StopsAtItsByteBudgetButAlwaysHoldsTheFirstObject) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  const auto storage = openStorage(dir.path() + "/data");
  auto& db = dynamic_cast<service::PostgresStorage&>(*storage);
  const std::string big = "{\"blob\": \"" + std::string(900 * 1024, 'x') + "\"}";
  for (int i = 0; i < 5; ++i)
    db.write([&](service::WriteTransaction& w) {
      return w.insertObject("Big", service::StoredRow{"b" + std::to_string(i), i, i, big});
    });
  const auto rows = db.find("Big", service::FindOrder::Inserted, 100, 0);
  ASSERT_EQ(rows.size(), 3u);  // past 2 MiB after the third
  EXPECT_EQ(rows[0].objectId, "b0");
  EXPECT_EQ(rows[2].objectId, "b2");
  EXPECT_EQ(wire::parseJson(rows[1].data)->at("blob").get<std::string>().size(), 900u * 1024u);
  const auto newest = db.find("Big", service::FindOrder::InsertedDescending, 100, 1);
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(newest[0].objectId, "b3");
  EXPECT_EQ(db.find("Big", service::FindOrder::UpdatedDescending, 100, 4).size(), 1u);
  EXPECT_EQ(db.find("Big", service::FindOrder::Updated, 2, 0).size(), 2u);  // the limit still counts
}

TEST(GroupCommit, AFailingWriteInABatchFailsAlone) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  const auto storage = openStorage(dir.path() + "/data");
  auto& db = dynamic_cast<service::PostgresStorage&>(*storage);
  using service::RememberedAnswer;
  using service::StoredRow;
  using service::WriteTransaction;
  enum Outcome { Stored, Refused, Threw, NotStorable };
  struct Case {
    std::string id;
    Outcome expected;
    std::function<bool(WriteTransaction&)> body;
  };
  const auto insert = [](WriteTransaction& w, const std::string& id, const std::string& data = "{}") {
    return w.insertObject("Batch", StoredRow{id, 1, 1, data});
  };
  const std::vector<Case> cases = {
      {"a", Stored, [&](WriteTransaction& w) { return insert(w, "a", R"({"n":1})"); }},
      {"b", Refused, [&](WriteTransaction& w) { return !insert(w, "b"); }},
      {"c", Threw,
       [&](WriteTransaction& w) -> bool {
         insert(w, "c");
         throw std::runtime_error("refused by the check");
       }},
      {"d", NotStorable, [&](WriteTransaction& w) { return insert(w, "d", R"({"t":"a\u0000b"})"); }},
      // Stores an object, then fails in PostgreSQL on a merge: the object goes too.
      {"e", NotStorable,
       [&](WriteTransaction& w) {
         insert(w, "e");
         return w.mergeObject("Batch", "a", 2, Json{{"t", std::string("x\0y", 3)}}, {});
       }},
      // Merges into "a", stored earlier in this transaction.
      {"f", Stored,
       [&](WriteTransaction& w) {
         return insert(w, "f") && w.mergeObject("Batch", "a", 3, Json{{"f", 1}}, {});
       }},
      // A request id's answer is seen by a retry later in the same transaction.
      {"g", Stored,
       [&](WriteTransaction& w) {
         if (w.answerFor("req-1", 0)) return false;
         w.rememberAnswer("req-1", 5, RememberedAnswer{"POST", "/1/classes/Batch", 201, "{}", ""});
         return insert(w, "g");
       }},
      {"h", Refused, [&](WriteTransaction& w) { return !w.answerFor("req-1", 0) && insert(w, "h"); }},
  };

  // The holder's write runs alone; the table's writes queue behind it.
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    db.write([&](WriteTransaction& w) {
      holding = true;
      while (db.queuedWrites() < cases.size()) std::this_thread::yield();
      return insert(w, "holder");
    });
  });
  while (!holding) std::this_thread::yield();
  std::vector<Outcome> outcomes(cases.size());
  std::vector<std::thread> writers;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    while (db.queuedWrites() < i) std::this_thread::yield();  // queued in the order of the table
    writers.emplace_back([&, i] {
      try {
        outcomes[i] = db.write(cases[i].body) ? Stored : Refused;
      } catch (const service::ValueNotStorable&) {
        outcomes[i] = NotStorable;
      } catch (const std::runtime_error&) {
        outcomes[i] = Threw;
      }
    });
  }
  holder.join();
  for (auto& t : writers) t.join();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(outcomes[i], cases[i].expected) << cases[i].id;
    EXPECT_EQ(db.get("Batch", cases[i].id).has_value(), cases[i].expected == Stored) << cases[i].id;
  }
  EXPECT_EQ(Json::parse(db.get("Batch", "a")->data), Json::parse(R"({"n":1,"f":1})"));
  EXPECT_EQ(db.count("Batch"), 4);  // holder, a, f, g
}

// Eight writers on two storages (two servers) update one object, each its own key with rising
// values and a key they share. Every acknowledged value is already visible to the other server
// when it is acknowledged, never overwritten by an older one, and none is lost.
TEST(GroupCommit, ConcurrentUpdatesOfOneObjectLandInTheOrderAcknowledged) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  const std::string data = dir.path() + "/data";
  const auto one = openStorage(data), two = openStorage(data);
  ASSERT_TRUE(one->write([](service::WriteTransaction& w) {
    return w.insertObject("Shared", service::StoredRow{"obj", 1, 1, R"({"start":1})"});
  }));
  constexpr int kWriters = 8, kRounds = 25;
  std::vector<std::string> failures(kWriters);
  std::vector<std::thread> writers;
  writers.reserve(kWriters);
  for (int t = 0; t < kWriters; ++t)
    writers.emplace_back([&, t] {
      service::Storage& mine = t % 2 ? *two : *one;
      service::Storage& other = t % 2 ? *one : *two;
      const std::string key = "k" + std::to_string(t);
      for (int i = 0; i < kRounds && failures[t].empty(); ++i) {
        try {
          if (!mine.write([&](service::WriteTransaction& w) {
                return w.mergeObject("Shared", "obj", 2 + i, Json{{key, i}, {"shared", t}}, {});
              }))
            failures[t] = "no object";
          const Json seen = Json::parse(other.get("Shared", "obj")->data);
          if (seen.value(key, -1) != i) failures[t] = "acknowledged " + std::to_string(i) + ", seen " + seen.dump();
        } catch (const std::exception& e) {
          failures[t] = e.what();
        }
      }
    });
  for (auto& t : writers) t.join();
  const Json o = Json::parse(one->get("Shared", "obj")->data);
  EXPECT_EQ(o.value("start", 0), 1);
  EXPECT_TRUE(o.contains("shared"));
  for (int t = 0; t < kWriters; ++t) {
    EXPECT_EQ(failures[t], "") << "writer " << t;
    EXPECT_EQ(o.value("k" + std::to_string(t), -1), kRounds - 1) << "writer " << t << ": " << o.dump();
  }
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
  starters.reserve(3);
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

// A server started while its database is down comes up, answers 503 (health says why, ?live says
// the process is fine), logs why without the password, and serves once the database is back.
TEST(DatabaseAway, AtStartIsWaitedForWithoutShowingThePassword) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  OwnCluster cluster(dir.path());
  ASSERT_TRUE(cluster.ok());
  ASSERT_EQ(cluster.script("pause", "immediate"), 0);
  ServerProcess server(dir.path() + "/data", {"--database", cluster.uri(), "--database-timeout", "1000"},
                       dir.path() + "/server.log");
  store::CurlTransport http;
  const auto health = call(http, server.address(), "GET", "/1/health", {}, {});
  EXPECT_EQ(health.status, 503);
  EXPECT_EQ(jsonOf(health)["error"], "the database cannot be reached") << health.body;
  EXPECT_EQ(call(http, server.address(), "GET", "/1/health?live", {}, {}).status, 200);
  const auto start = std::chrono::steady_clock::now();
  const auto refused = call(http, server.address(), "POST", "/1/classes/Away", R"({"v":1})");
  EXPECT_EQ(refused.status, 503) << refused.body;
  EXPECT_EQ(jsonOf(refused)["code"], service::kCodeServiceUnavailable);
  EXPECT_NE(wire::findHeader(refused.headers, "Retry-After"), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

  ASSERT_EQ(cluster.script("resume"), 0);
  int status = 0;
  for (int i = 0; i < 100 && status != 201; ++i) {
    status = call(http, server.address(), "POST", "/1/classes/Away", R"({"v":1})").status;
    if (status != 201) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(status, 201);
  EXPECT_EQ(call(http, server.address(), "GET", "/1/health", {}, {}).status, 200);
  const std::string text = readWholeFile(server.logFile());
  EXPECT_NE(text.find("cannot connect"), std::string::npos) << text;
  EXPECT_NE(text.find("dbname=bedwise_test"), std::string::npos) << text;
  EXPECT_EQ(text.find(postgresSetting(dir.path() + "/pg.env", "PG_PASSWORD")), std::string::npos) << text;
}

TEST(DatabaseRestart, UnderLoadLosesNothingAcknowledgedAndTheServersRecover) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  OwnCluster cluster(dir.path());
  ASSERT_TRUE(cluster.ok());
  // A deadline shorter than the outage, so that it is seen as 503s rather than as slow answers.
  const std::vector<std::string> args = {"--database", cluster.uri(),        "--database-connections",
                                         "3",          "--database-timeout", "300"};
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
  writers.reserve(4);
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
            EXPECT_NE(wire::findHeader(r.headers, "Retry-After"), nullptr);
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
