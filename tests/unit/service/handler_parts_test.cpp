// The request handler's parts on their own: addresses and paths, query options, the values a key
// may hold, and retried writes against a real SQLite file.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "service/PiecedBody.h"
#include "service/QueryOptions.h"
#include "service/RequestReplay.h"
#include "service/Routing.h"
#include "service/SchemaRules.h"
#include "service/SqliteStorage.h"
#include "tests/unit/service/ServiceTestSupport.h"

namespace bedwise::servicetest {
namespace {

using wire::Json;

// ---- answers sent in pieces ----

// Whatever the sizes of the pieces and of the reads, the bytes come out in order, exactly once,
// and size() counts what is still to come.
TEST(PiecedBodyTest, GivesEveryByteOnceInOrderWhateverTheReadSize) {
  // The total is 12 + 6 + 2 + 5000 + 2 = 5022 bytes. Sizes 1, 3 and 7 cut pieces apart in the
  // middle, and even 4096 is smaller than the 5000-byte piece, so that one needs more than one
  // read.
  for (std::size_t readSize : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
    service::PiecedBody b;
    std::string expected;
    b.append("{\"results\":[");
    expected += "{\"results\":[";
    b.take(std::string("{\"k\":1}"), 1);  // sent from its second byte
    expected += "\"k\":1}";
    // An empty piece may sit between full ones. It must add nothing to size() and must not make a
    // read return 0, because the loop below takes 0 as the end.
    b.append("");
    b.append(",");
    b.append("x");
    expected += ",x";
    b.take(std::string(5000, 'z'));
    expected += std::string(5000, 'z');
    // An offset equal to the length leaves nothing to send, so the piece counts as empty, just
    // like the empty string with offset 0 after it.
    b.take(std::string("ab"), 2);  // nothing of it is sent
    b.take(std::string(), 0);
    b.append("]}");
    expected += "]}";
    ASSERT_EQ(b.size(), expected.size()) << readSize;
    std::string got;
    std::vector<char> buf(readSize);
    while (std::size_t n = b.read(buf.data(), buf.size())) {
      // A read may return less than was asked for, but not 0 while bytes remain: the loop would
      // stop early and the final comparison would fail.
      ASSERT_LE(n, readSize);
      got.append(buf.data(), n);
      ASSERT_EQ(b.size(), expected.size() - got.size());
    }
    EXPECT_EQ(got, expected) << readSize;
    // Reading again after the end still gives 0.
    EXPECT_EQ(b.read(buf.data(), buf.size()), 0u);
  }
}

// ---- routing ----

struct TargetCase {
  const char* url;
  const char* origin;
  const char* path;
  const char* query;
};

class Targets : public ::testing::TestWithParam<TargetCase> {};

// The fragment is dropped and the first '?' starts the query, so later ones stay in it: x=1?y=2
// comes out whole.
TEST_P(Targets, SplitIntoOriginPathAndQuery) {
  const TargetCase& c = GetParam();
  const service::Target t = service::splitTarget(c.url);
  EXPECT_EQ(t.origin, c.origin);
  EXPECT_EQ(t.path, c.path);
  EXPECT_EQ(t.query, c.query);
}

// An address without a path gets "/". In the last case the '?' stands behind the '#', so it
// belongs to the fragment and the query stays empty.
INSTANTIATE_TEST_SUITE_P(Table, Targets,
                         ::testing::Values(TargetCase{"http://127.0.0.1:1337/1/classes/A?limit=1#top",
                                                      "http://127.0.0.1:1337", "/1/classes/A", "limit=1"},
                                           TargetCase{"https://records.example", "https://records.example", "/", ""},
                                           TargetCase{"/1/classes/A?x=1?y=2", "", "/1/classes/A", "x=1?y=2"},
                                           // A scheme after the first slash is part of the path, not an origin.
                                           TargetCase{"/1/classes/http://evil", "", "/1/classes/http://evil", ""},
                                           TargetCase{"/1/health#x?y", "", "/1/health", ""}));

TEST(Paths, SegmentsArePercentDecodedOnce) {
  using V = std::vector<std::string>;
  // A slash at the end adds no segment, while a doubled slash in the middle keeps an empty one, as
  // the next line shows.
  EXPECT_EQ(service::splitPath("classes/A%20B/"), (V{"classes", "A B"}));
  EXPECT_EQ(service::splitPath("classes//x"), (V{"classes", "", "x"}));
  EXPECT_EQ(service::splitPath("classes/%252F"), (V{"classes", "%2F"}));  // not decoded twice
  EXPECT_EQ(service::splitPath("a+b/%zz%4"), (V{"a+b", "%zz%4"}));        // '+' stays; bad escapes kept
  // With true, '+' means a space. An encoded plus must stay a plus, so the replacement cannot run
  // over text that is already decoded: "%2B" would then end up as a space too.
  EXPECT_EQ(service::percentDecode("a+b%2B", true), "a b+");
}

// A public address wins over the request's origin. Without one, the origin is used if it is plain
// http or https with a host and nothing more.
TEST(Locations, ComeFromThePublicAddressOrAPlainOrigin) {
  EXPECT_EQ(service::locationOf("https://pub.example", "http://127.0.0.1:1", "/1/classes/A/x"),
            "https://pub.example/1/classes/A/x");
  EXPECT_EQ(service::locationOf("", "http://[::1]:8443", "/1/classes/A/x"), "http://[::1]:8443/1/classes/A/x");
  // For these origins the answer falls back to the bare path. The one with a line break would
  // otherwise put a second header line into the response.
  for (const char* origin : {"", "ftp://host", "http://host\r\nSet-Cookie: a", "http://user@host", "http://"})
    EXPECT_EQ(service::locationOf("", origin, "/1/classes/A/x"), "/1/classes/A/x") << origin;
}

// ---- query options ----

TEST(QueryStrings, ValuesAreJsonWhenTheyAreJsonAndTextOtherwise) {
  // The later limit replaces the earlier one, the empty part between "&&" is skipped, and count
  // without '=' becomes an empty text. "%7B%7D" decodes to {} and is read as JSON, while
  // -createdAt is not JSON and stays text.
  const Json o = service::queryOptions("limit=5&where=%7B%7D&order=-createdAt&count&a+b=c+d&&limit=7");
  EXPECT_EQ(o, Json::parse(R"({"limit":7,"where":{},"order":"-createdAt","count":"","a b":"c d"})"));
}

// An empty expected value means that the input is refused as a whole number.
struct NumberCase {
  const char* json;
  std::optional<std::int64_t> expected;
};

// JSON numbers count by value, so 2.0 and 1e3 pass, but texts may hold only digits with blanks
// around them. An empty text is 0. 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit
// result.
TEST(QueryOptions, WholeNumbersAsNumbersOrDecimalTexts) {
  const NumberCase cases[] = {
      {"5", 5},
      {"0", 0},
      {"-1", std::nullopt},
      {"2.0", 2},
      {"2.5", std::nullopt},
      {"1e3", 1000},
      {"\" 12 \"", 12},
      {"\"\"", 0},
      {"\"1e3\"", std::nullopt},
      {"\"-3\"", std::nullopt},
      {"\"99999999999999999999\"", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"1e300", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(service::wholeNumber(Json::parse(c.json)), c.expected) << c.json;
}

TEST(QueryOptions, FindOptionsAcceptWhatAPlainFindSendsAndNothingElse) {
  const auto read = [](const char* json) { return service::findOptions(Json::parse(json)); };
  // Options may come as numbers or as texts, and a where of "{}" in a text counts as an empty
  // condition.
  const auto ok = read(R"({"count":"1","limit":"0","skip":3,"order":"-updatedAt","where":"{}"})");
  ASSERT_TRUE(std::holds_alternative<service::FindOptions>(ok));
  const auto& o = std::get<service::FindOptions>(ok);
  EXPECT_TRUE(o.count);
  EXPECT_EQ(o.limit, 0);
  EXPECT_EQ(o.skip, 3);
  EXPECT_EQ(o.order, service::FindOrder::UpdatedDescending);
  // A null or an empty order counts as not given, so the defaults apply. If the options were
  // refused, std::get would throw and fail the test.
  const auto defaults = std::get<service::FindOptions>(read(R"({"count":0,"limit":null,"order":"","where":null})"));
  EXPECT_FALSE(defaults.count);
  EXPECT_EQ(defaults.limit, service::kDefaultLimit);
  EXPECT_EQ(defaults.order, service::FindOrder::Inserted);
  // A condition with content is refused both as an object and as text, and so are unknown orders,
  // unknown option names and limits that are not numbers.
  for (const char* refused : {R"({"where":{"a":1}})", R"({"where":"{\"a\":1}"})", R"({"order":"snooze"})",
                              R"({"order":["createdAt"]})", R"({"keys":"a"})", R"({"limit":"ten"})"}) {
    const auto r = read(refused);
    ASSERT_TRUE(std::holds_alternative<service::Refusal>(r)) << refused;
    EXPECT_EQ(std::get<service::Refusal>(r).code, service::kCodeInvalidQuery) << refused;
  }
}

// A POST whose body has "_method":"GET" is judged as a find, by the limit in its body. Without
// that field it is a write, hence no short read.
TEST(QueryOptions, ShortReadsAreGetsAndTunnelledFindsOfAtMostAHundred) {
  const auto shortRead = [](const char* method, const char* url, const char* body) {
    return service::isShortRead(wire::HttpRequest{method, url, {}, body});
  };
  EXPECT_TRUE(shortRead("GET", "/1/classes/A/x", ""));
  EXPECT_TRUE(shortRead("GET", "/1/classes/A?limit=100", ""));
  EXPECT_FALSE(shortRead("GET", "/1/classes/A?limit=101", ""));
  EXPECT_TRUE(shortRead("POST", "/1/classes/A", R"({"_method":"GET","count":1,"limit":0})"));
  EXPECT_FALSE(shortRead("POST", "/1/classes/A", R"({"_method":"GET","limit":"1000"})"));
  EXPECT_FALSE(shortRead("POST", "/1/classes/A", R"({"n":1})"));
  EXPECT_FALSE(shortRead("PUT", "/1/classes/A/x", R"({"n":1})"));
}

// ---- schema rules ----

TEST(Changes, DatesAreStoredInTheOneFormAndNullOrDeleteRemovesAKey) {
  // The fraction is brought to three digits, so .6 becomes .600 and a missing one .000, inside
  // lists as well.
  Json body = Json::parse(R"({"d":{"__type":"Date","iso":"2026-01-02T03:04:05.6Z"},"gone":null,)"
                          R"("del":{"__op":"Delete"},"list":[{"__type":"Date","iso":"2026-01-02T03:04:05Z"}]})");
  auto parsed = service::changesOf(body);
  ASSERT_TRUE((std::holds_alternative<std::vector<service::Change>>(parsed)));
  std::map<std::string, std::optional<Json>> changes;
  for (auto& c : std::get<std::vector<service::Change>>(parsed)) changes[c.key] = c.value;
  EXPECT_EQ(changes.at("d"), Json::parse(R"({"__type":"Date","iso":"2026-01-02T03:04:05.600Z"})"));
  EXPECT_EQ(changes.at("list"), Json::parse(R"([{"__type":"Date","iso":"2026-01-02T03:04:05.000Z"}])"));
  // A removed key is still reported, as a change with an empty value. If it were left out, at()
  // would throw here.
  EXPECT_FALSE(changes.at("gone"));
  EXPECT_FALSE(changes.at("del"));
  EXPECT_EQ(service::typeName(*changes.at("d")), std::string("Date"));
  EXPECT_EQ(service::typeName(Json::parse("2.5")), service::typeName(Json::parse("2")));  // numbers are one type
  EXPECT_EQ(service::typeName(Json()), nullptr);
}

// The same Delete that removes a key at the top level is refused one level down, and a Date
// without its iso is refused too.
TEST(Changes, ADateWithOtherFieldsOrNestedTypedObjectsAreRefused) {
  for (const char* text : {R"({"d":{"__type":"Date","iso":"2026-01-02T03:04:05Z","x":1}})",
                           R"({"o":{"inner":{"__type":"Bytes","base64":""}}})", R"({"o":{"inner":{"__op":"Delete"}}})",
                           R"({"a":[{"__type":"Date"}]})"}) {
    Json body = Json::parse(text);
    const auto parsed = service::changesOf(body);
    ASSERT_TRUE(std::holds_alternative<service::Refusal>(parsed)) << text;
    EXPECT_EQ(std::get<service::Refusal>(parsed).code, service::kCodeIncorrectType) << text;
  }
}

// ---- retried writes ----

class Replay : public ::testing::Test {
 protected:
  // Sends a write with the test's own clock, nowMs, so that time can pass without waiting. An
  // empty id leaves the header out.
  wire::HttpResponse write(const std::string& id, const std::string& path, const service::ReplayableWrite& body) {
    wire::Headers headers;
    if (!id.empty()) headers.emplace_back("x-parse-request-id", id);
    return replay.write(headers, "POST", path, nowMs, body);
  }
  // Makes a write body that counts its runs and puts the count into both body and Location. A
  // replayed answer thus shows the old number, where a fresh run would show the next one.
  service::ReplayableWrite created(int status) {
    return [this, status](service::WriteTransaction&, std::int64_t) -> service::WriteOutcome {
      ++runs;
      auto r = service::jsonAnswer(status, "{\"n\":" + std::to_string(runs) + "}");
      r.headers.emplace_back("Location", "/1/classes/A/" + std::to_string(runs));
      return r;
    };
  }

  // Members are built in this order: the database file lies in dir, and replay is built on db.
  // Each test gets a fresh fixture, so ids and runs do not carry over.
  TempDir dir;
  service::SqliteStorage db{dir.path() + "/records.sqlite3"};
  service::RequestReplay replay{db};
  std::int64_t nowMs = 1'765'000'000'000;
  int runs = 0;
};

TEST_F(Replay, ARetryGetsTheFirstAnswerWithItsLocationUntilTheMemoryEnds) {
  const auto first = write("id-1", "/1/classes/A", created(201));
  // One millisecond before the memory ends, the retry must still be answered without running the
  // body.
  nowMs += service::kAnswerMemoryMs - 1;
  const auto again = write("id-1", "/1/classes/A", created(201));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.body, first.body);
  ASSERT_NE(wire::findHeader(again.headers, "Location"), nullptr);
  EXPECT_EQ(*wire::findHeader(again.headers, "Location"), "/1/classes/A/1");
  // The first answer is now kAnswerMemoryMs + 1 old. The retry above was only 2 ms ago, so this
  // also shows that a replay does not extend the memory.
  nowMs += 2;
  write("id-1", "/1/classes/A", created(201));
  EXPECT_EQ(runs, 2) << "an answer older than the memory was replayed";
  write("", "/1/classes/A", created(201));
  write("", "/1/classes/A", created(201));
  EXPECT_EQ(runs, 4) << "writes without an id are never replayed";
}

// An id is bound to its write only once an answer is kept. After the refusal it is free again, and
// after the success it belongs to the path /1/classes/A.
TEST_F(Replay, ARefusedWriteLeavesNoAnswerAndAReusedIdIsRefused) {
  const auto refused =
      write("id-2", "/1/classes/A", [&](service::WriteTransaction&, std::int64_t) -> service::WriteOutcome {
        ++runs;
        return service::Refusal{service::kCodeIncorrectType, "no"};
      });
  EXPECT_EQ(refused.status, 400);
  write("id-2", "/1/classes/A", created(201));
  EXPECT_EQ(runs, 2) << "the retry of a refused write must run again";
  // The same id with another path is a different write, so it gets an error instead of the stored
  // answer for class A.
  const auto reused = write("id-2", "/1/classes/B", created(201));
  EXPECT_EQ(jsonOf(reused).value("code", 0), service::kCodeDuplicateRequest);
  const auto tooLong = write(std::string(service::kMaxRequestIdLength + 1, 'x'), "/1/classes/A", created(201));
  EXPECT_EQ(jsonOf(tooLong).value("code", 0), service::kCodeInvalidJson);
  // Neither the reused id nor the one a character over the limit reached its write body, so the
  // count is still 2.
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace bedwise::servicetest
