// What the handler does with well-formed requests: ordering and query options, value types,
// partial updates, identifiers and times, retried writes, and many writers at once. Runs the
// handler on a real database (a SQLite file, or PostgreSQL) with a clock the test sets.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "service/EmbeddedService.h"
#include "service/RequestHandler.h"
#include "service/SqliteStorage.h"
#include "tests/unit/service/ServiceTestSupport.h"

namespace bedwise::servicetest {
namespace {

using wire::HttpResponse;
using wire::Json;

class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BEDWISE_REQUIRE_STORAGE();
    open();
  }

  // (Re)opens the database file, as a restarted service would.
  void open() {
    handler.reset();
    db.reset();
    db = openStorage(dir.path());
    service::HandlerSettings s;
    s.applicationId = kAppId;
    s.clientKey = kClientKey;
    s.nowMs = [this] { return nowMs; };
    s.maxFindLimit = maxFindLimit;
    s.maxKeysPerWrite = maxKeysPerWrite;
    s.maxKeysPerClass = maxKeysPerClass;
    handler = std::make_unique<service::RequestHandler>(*db, s);
  }

  HttpResponse send(const std::string& method, const std::string& path, const std::string& body = {},
                    wire::Headers headers = credentials()) {
    return handler->handle(wire::HttpRequest{method, path, std::move(headers), body});
  }
  Json sendJson(const std::string& method, const std::string& path, const std::string& body = {}) {
    return jsonOf(send(method, path, body));
  }
  std::string create(const std::string& cls, const std::string& body) {
    const auto r = send("POST", "/1/classes/" + cls, body);
    EXPECT_EQ(r.status, 201) << r.body;
    return jsonOf(r).value("objectId", "");
  }
  std::vector<std::string> ids(const Json& results) {
    std::vector<std::string> out;
    for (const auto& o : results["results"]) out.push_back(o["objectId"]);
    return out;
  }

  TempDir dir;
  std::int64_t nowMs = 1'765'000'000'000;  // 2025-12-06T05:46:40Z
  std::int64_t maxFindLimit = 1000;
  std::size_t maxKeysPerWrite = service::kMostKeysPerWrite;
  std::int64_t maxKeysPerClass = service::kMostKeysPerClass;
  std::unique_ptr<service::Storage> db;
  std::unique_ptr<service::RequestHandler> handler;
};

TEST_F(HandlerTest, FindGivesOldestFirstWithCountLimitSkipAndOrder) {
  // Later objects get earlier clock readings: "first" must follow creation, not the clock.
  const std::string a = create("Rec", R"({"v":1})");
  nowMs -= 60'000;
  const std::string b = create("Rec", R"({"v":2})");
  nowMs -= 60'000;
  const std::string c = create("Rec", R"({"v":3})");

  EXPECT_EQ(sendJson("POST", "/1/classes/Rec", R"({"count":"1","limit":"0","_method":"GET"})"),
            Json::parse(R"({"results":[],"count":3})"));
  EXPECT_EQ(ids(sendJson("POST", "/1/classes/Rec", R"({"limit":"1","_method":"GET"})")), std::vector<std::string>{a});
  EXPECT_EQ(ids(sendJson("POST", "/1/classes/Rec", R"({"limit":1,"skip":"1","_method":"GET"})")),
            std::vector<std::string>{b});
  EXPECT_EQ(ids(sendJson("POST", "/1/classes/Rec", R"({"order":"-createdAt","_method":"GET"})")),
            (std::vector<std::string>{c, b, a}));
  EXPECT_EQ(ids(sendJson("GET", "/1/classes/Rec?limit=2&skip=1&order=createdAt")), (std::vector<std::string>{b, c}));
  const Json withCount = sendJson("GET", "/1/classes/Rec?count=1&limit=1");
  EXPECT_EQ(withCount["count"], 3);
  EXPECT_EQ(withCount["results"].size(), 1u);
  EXPECT_FALSE(sendJson("GET", "/1/classes/Rec?count=0").contains("count"));  // 0 as a number: no count
  EXPECT_EQ(sendJson("POST", "/1/classes/Nothing", R"({"count":1,"limit":0,"_method":"GET"})")["count"], 0);

  // The objects themselves, as a find returns them.
  const Json first = sendJson("GET", "/1/classes/Rec?limit=1")["results"][0];
  EXPECT_EQ(first["v"], 1);
  EXPECT_TRUE(first.contains("createdAt") && first.contains("updatedAt"));
}

TEST_F(HandlerTest, AFindAnswersAtMostTheCapWhateverLimitItAsks) {
  maxFindLimit = 2;
  open();
  const std::string a = create("Capped", "{}"), b = create("Capped", "{}");
  create("Capped", "{}");
  for (const char* query : {"", "?limit=3", "?limit=1000000", "?limit=9223372036854775807"})
    EXPECT_EQ(ids(sendJson("GET", std::string("/1/classes/Capped") + query)), (std::vector<std::string>{a, b}))
        << query;
  // Paging on with skip reaches the rest; the count is the whole class.
  const Json rest = sendJson("GET", "/1/classes/Capped?skip=2&count=1");
  EXPECT_EQ(rest["results"].size(), 1u);
  EXPECT_EQ(rest["count"], 3);
}

TEST_F(HandlerTest, ValuesKeepTheirTypes) {
  const std::string id = create("Typed", R"({"i":3,"r":3.0,"half":2.5,"big":9007199254740993,"s":"tekst ✓",)"
                                         R"("t":true,"d":{"__type":"Date","iso":"2026-03-04T05:06:07Z"},)"
                                         R"("arr":[1,2.0,"x",{"__type":"Date","iso":"2026-03-04T05:06:07.890Z"}],)"
                                         R"("o":{"k":[1,{"n":null}]}})");
  const Json o = sendJson("GET", "/1/classes/Typed/" + id);
  EXPECT_TRUE(o["i"].is_number_integer());
  EXPECT_TRUE(o["r"].is_number_float());
  EXPECT_EQ(o["half"], 2.5);
  EXPECT_EQ(o["big"].get<std::int64_t>(), 9007199254740993);
  EXPECT_EQ(o["s"], "tekst ✓");
  EXPECT_EQ(o["t"], true);
  // Dates come back as typed objects, always with milliseconds.
  EXPECT_EQ(o["d"], Json::parse(R"({"__type":"Date","iso":"2026-03-04T05:06:07.000Z"})"));
  EXPECT_TRUE(o["arr"][0].is_number_integer());
  EXPECT_TRUE(o["arr"][1].is_number_float());
  EXPECT_EQ(o["arr"][3]["iso"], "2026-03-04T05:06:07.890Z");
  EXPECT_EQ(o["o"], Json::parse(R"({"k":[1,{"n":null}]})"));
  // Integers and reals are one type: a real may follow an integer.
  EXPECT_EQ(send("PUT", "/1/classes/Typed/" + id, R"({"i":3.5})").status, 200);
}

TEST_F(HandlerTest, UpdateChangesOnlyTheKeysSent) {
  const auto created = send("POST", "/1/classes/Rec", R"({"a":1,"b":"two","c":[3]})");
  ASSERT_EQ(created.status, 201);
  const std::string id = jsonOf(created)["objectId"];
  const std::string* location = wire::findHeader(created.headers, "Location");
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(*location, "/1/classes/Rec/" + id);
  // Ten letters and digits; UTC times with milliseconds.
  EXPECT_TRUE(std::regex_match(id, std::regex("[A-Za-z0-9]{10}")));
  EXPECT_EQ(jsonOf(created)["createdAt"], "2025-12-06T05:46:40.000Z");

  nowMs += 1234;
  const Json updated = sendJson("PUT", "/1/classes/Rec/" + id, R"({"b":"deux","c":null,"d":{"x":1}})");
  EXPECT_EQ(updated, Json::parse(R"({"updatedAt":"2025-12-06T05:46:41.234Z"})"));
  const Json o = sendJson("GET", "/1/classes/Rec/" + id);
  EXPECT_EQ(o, Json::parse(R"({"objectId":")" + id +
                           R"(","createdAt":"2025-12-06T05:46:40.000Z",)"
                           R"("updatedAt":"2025-12-06T05:46:41.234Z","a":1,"b":"deux","d":{"x":1}})"));

  EXPECT_EQ(send("DELETE", "/1/classes/Rec/" + id).body, "{}");
  EXPECT_EQ(send("GET", "/1/classes/Rec/" + id).status, 404);
}

TEST_F(HandlerTest, ObjectIdsAreDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(create("Many", "{}"));
  EXPECT_EQ(seen.size(), 50u);
}

TEST_F(HandlerTest, ARetriedCreateGetsTheFirstAnswerAndWritesNothing) {
  auto retry = [&](const std::string& requestId) {
    auto headers = credentials();
    headers.emplace_back("X-Parse-Request-Id", requestId);
    return send("POST", "/1/classes/Once", R"({"v":1})", headers);
  };
  const HttpResponse first = retry("req-1");
  ASSERT_EQ(first.status, 201);
  nowMs += 1000;
  const HttpResponse again = retry("req-1");
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(*wire::findHeader(again.headers, "Location"), *wire::findHeader(first.headers, "Location"));

  open();  // a restart in between does not forget
  nowMs += service::kAnswerMemoryMs - 1000;
  EXPECT_EQ(retry("req-1").body, first.body);
  EXPECT_EQ(sendJson("GET", "/1/classes/Once?count=1&limit=0")["count"], 1);

  nowMs += 1;  // five minutes after the first answer it is a new request
  EXPECT_NE(retry("req-1").body, first.body);
  EXPECT_EQ(sendJson("GET", "/1/classes/Once?count=1&limit=0")["count"], 2);
}

TEST_F(HandlerTest, ARetriedUpdateDoesNotUndoALaterOne) {
  const std::string id = create("Once", R"({"v":0})");
  auto headers = credentials();
  headers.emplace_back("X-Parse-Request-Id", "upd-1");
  const auto first = send("PUT", "/1/classes/Once/" + id, R"({"v":1})", headers);
  ASSERT_EQ(first.status, 200);
  nowMs += 10;
  ASSERT_EQ(send("PUT", "/1/classes/Once/" + id, R"({"v":2})").status, 200);
  nowMs += 10;
  // The late retry of the first update is answered as before and must not write v = 1 again.
  EXPECT_EQ(send("PUT", "/1/classes/Once/" + id, R"({"v":1})", headers).body, first.body);
  EXPECT_EQ(sendJson("GET", "/1/classes/Once/" + id)["v"], 2);
  // The same id on another request is a client fault, not a retry.
  const auto reused = send("POST", "/1/classes/Once", R"({"v":3})", headers);
  EXPECT_EQ(reused.status, 400);
  EXPECT_EQ(jsonOf(reused)["code"], service::kCodeDuplicateRequest);
}

TEST_F(HandlerTest, KeyTypesHoldAcrossObjectsOfAClassButNotAcrossClasses) {
  create("Kinds", R"({"k":1})");
  EXPECT_EQ(send("POST", "/1/classes/Kinds", R"({"k":"one"})").status, 400);
  create("Others", R"({"k":"one"})");
  // A refused write leaves no trace: the new key in it is not typed either.
  EXPECT_EQ(send("POST", "/1/classes/Kinds", R"({"fresh":"x","k":"one"})").status, 400);
  create("Kinds", R"({"fresh":5})");
}

// What one client may make the single writer do is bounded, each limit a setting, each refusal a
// 400 that names the limit; nothing of a refused write is stored.
TEST_F(HandlerTest, WritesPastALimitAreRefusedNamingIt) {
  maxKeysPerWrite = 64;
  maxKeysPerClass = 256;
  open();
  const auto keys = [](int from, int n, const std::string& value = "1") {
    std::string body = "{";
    for (int i = 0; i < n; ++i) body += (i ? ",\"k" : "\"k") + std::to_string(from + i) + "\":" + value;
    return body + "}";
  };
  const std::string big(200 * 1024, 'x');
  const std::string id = create("Limits", keys(0, 64));
  std::string grown = create("Grown", R"({"a":")" + big + "\"}");
  ASSERT_FALSE(id.empty());
  const struct {
    const char* what;
    std::string method, path, body, names;
  } cases[] = {
      {"65 keys in a create", "POST", "/1/classes/Limits", keys(100, 65), "max-keys-per-write"},
      {"65 keys in an update", "PUT", "/1/classes/Limits/" + id, keys(100, 65), "max-keys-per-write"},
      {"a key name of 129 letters", "POST", "/1/classes/Limits", "{\"k" + std::string(128, 'n') + "\":1}",
       "max-key-length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = send(c.method, c.path, c.body);
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(jsonOf(r).value("code", 0), 140) << r.body;
    EXPECT_NE(r.body.find(c.names), std::string::npos) << r.body;
  }
  // Keys per class: the class holds 64; three more writes of 64 new keys reach 256, the next is one too many.
  for (int round = 1; round <= 3; ++round) ASSERT_FALSE(create("Limits", keys(round * 64, 64)).empty());
  const auto tooMany = send("POST", "/1/classes/Limits", R"({"oneMore":1})");
  EXPECT_EQ(tooMany.status, 400) << tooMany.body;
  EXPECT_NE(tooMany.body.find("max-keys-per-class"), std::string::npos) << tooMany.body;
  EXPECT_EQ(sendJson("POST", "/1/classes/Limits", R"({"_method":"GET","count":1,"limit":0})")["count"], 4);
  // Object size: updates of 200 KiB each grow an object up to the 1 MiB limit, not past it.
  int accepted = 0;
  for (int i = 0; i < 8; ++i) {
    const auto r = send("PUT", "/1/classes/Grown/" + grown, "{\"b" + std::to_string(i) + "\":\"" + big + "\"}");
    if (r.status == 200) {
      ++accepted;
      continue;
    }
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_NE(r.body.find("max-object-bytes"), std::string::npos) << r.body;
    break;
  }
  EXPECT_EQ(accepted, 4);  // five strings of 200 KiB fit in 1 MiB, six do not
  EXPECT_LE(send("GET", "/1/classes/Grown/" + grown).body.size(), 1024u * 1024u + 200u);
}

// A control character in a path names nothing: "<id>%00junk" never reaches the object "<id>".
TEST_F(HandlerTest, APathWithAControlCharacterIsRefused) {
  const std::string id = create("Paths", R"({"a":1})");
  for (const std::string tail : {"%00junk", "%0D%0Aforged", "%1B", "%7F"}) {
    SCOPED_TRACE(tail);
    for (const char* method : {"GET", "PUT", "DELETE"}) {
      const auto r = send(method, "/1/classes/Paths/" + id + tail, std::string(method) == "PUT" ? R"({"a":2})" : "");
      EXPECT_EQ(r.status, 400) << method << " " << r.body;
    }
    EXPECT_EQ(send("GET", "/1/classes/Paths%00/" + id).status, 400);
  }
  EXPECT_EQ(sendJson("GET", "/1/classes/Paths/" + id)["a"], 1);
}

TEST(EmbeddedServiceTest, ServesManyThreadsAtOnce) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  service::EmbeddedService svc(openStorage(dir.path() + "/data/nested"), kAppId, kClientKey);
  auto t = svc.transport();
  std::vector<std::thread> writers;
  writers.reserve(4);
  std::vector<std::set<std::string>> idsPerThread(4);
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; i < 25; ++i) {
        const auto r = call(*t, service::EmbeddedService::kAddress, "POST", "1/classes/Busy", R"({"w":1})");
        if (r.status == 201) idsPerThread[w].insert(jsonOf(r)["objectId"].get<std::string>());
        call(*t, service::EmbeddedService::kAddress, "POST", "1/classes/Busy", R"({"_method":"GET","limit":"1"})");
      }
    });
  for (auto& w : writers) w.join();
  std::set<std::string> all;
  for (auto& s : idsPerThread) all.insert(s.begin(), s.end());
  EXPECT_EQ(all.size(), 100u);
  EXPECT_EQ(jsonOf(call(*t, "http://embedded.invalid", "GET", "/1/classes/Busy?count=1&limit=0"))["count"], 100);
}

}  // namespace
}  // namespace bedwise::servicetest
