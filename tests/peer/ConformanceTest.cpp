// The same raw requests sent to parse-server (the peer) and to bedwise-server, on SQLite and on the
// peer's PostgreSQL database: status, error code and response keys must agree, ids and times aside. Each row states
// what the peer answers, so a change of the peer shows up here too; a row where bedwise-server is allowed to answer
// otherwise says why in `kept`, and fails once the two agree (the entry is then stale).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "PeerEnvironment.h"
#include "RawHttp.h"

namespace bedwise::peer {
namespace {

using nlohmann::json;

// Selects the headers headersFor sends. The last two names differ in more than the client key:
// AppIdOnly still states a content type, while AppIdAndKeyOnly leaves it out.
enum class Keys { Right, WrongClientKey, WrongAppId, None, AppIdOnly, AppIdAndKeyOnly };

// rows() fills this by position, so the order of the fields is part of the table. A new field
// belongs at the end with a default, or every entry has to change.
struct Row {
  std::string name;
  std::string seed;  // empty, or a create body sent first; its objectId fills {id}
  std::string method;
  std::string path;  // "/1/..." with {class} and {id}
  std::string body;
  Keys keys = Keys::Right;
  bool thenFind = false;  // also compare what a find returns afterwards
  int peerStatus = 0;
  int peerCode = 0;    // 0: the answer has no "code"
  std::string kept;    // why bedwise-server may answer otherwise; empty: it must not
  int oursStatus = 0;  // with `kept`: what bedwise-server answers instead
  int oursCode = 0;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Builds the JSON text of a Parse date. The argument goes in without escaping, so it must hold no
// quotes or backslashes.
std::string date(const char* iso) { return std::string(R"({"__type":"Date","iso":")") + iso + "\"}"; }

// Has to stand before kFirstLaunch, which is built from it: globals in one source file are
// initialised in the order they are written.
const std::string kAlarms =
    R"(["1130007300","1130007300","1130007300","1130007300","1130007300","1130007300","1130007300"])";

// A whole device record with its fourteen keys. It serves as the body of a create and as the seed
// for rows that need an existing record.
const std::string kFirstLaunch =
    R"({"autoSleep":1,"bedtimeAlerts":1,"snooze":5,"sleepDebt":0,"wantHrs":8,"wantMins":0,"isSetUp":0,)"
    R"("isSleeping":0,"bedtimeSet":0,"waketimeSet":0,"bedtimes":[],"waketimes":[],"alarms":)" +
    kAlarms + R"(,"alarmNo":0})";

// Builds a JSON array of fourteen differing times. For hour 22, day 1 gives
// 2026-11-01T22:04:07.071Z and day 14 gives 2026-11-14T22:56:07.994Z. The times are not masked
// later, so lost milliseconds or swapped nights show up as a difference. The minutes stay valid up
// to day 14; a fifteenth day would give minute 60.
std::string fourteenDates(int hour) {
  std::string out = "[";
  for (int day = 1; day <= 14; ++day) {
    char iso[32];
    std::snprintf(iso, sizeof iso, "2026-11-%02dT%02d:%02d:07.%03dZ", day, hour, day * 4, day * 71 % 1000);
    out += (day > 1 ? "," : "") + date(iso);
  }
  return out + "]";
}

// Wraps the number 1 depth times from the inside out, then puts it under the key "a". nested(2,
// "[", "]") gives {"a":[[1]]}, so the whole body is one level deeper than depth.
std::string nested(int depth, const std::string& open, const std::string& close) {
  std::string s = "1";
  for (int i = 0; i < depth; ++i) s = open + s + close;
  return R"({"a":)" + s + "}";
}

// Stores a valid date under "d" first, so the class already holds that key as a date when the
// row's own request arrives.
const std::string kSeedWithDate = R"({"a":1,"d":)" + date("2026-01-01T00:00:00.000Z") + "}";

// Why bedwise-server answers some requests otherwise than parse-server 9 does. Its client treats
// each pair alike (a 4xx is a final failure), except where noted.
const char* kJsonCode =
    "a body that is not a JSON object is refused with 107 (invalid JSON); parse-server's body parser gives no code, or "
    "105 for an array";
const char* kBadName =
    "an invalid class name is 103 (invalid class name) for every request; parse-server says 107 on a create and "
    "answers an empty count or find";
const char* kNoQueries =
    "bedwise-server supports no query constraints and refuses any where with 102 (invalid query); the client never "
    "sends one";
const char* kJson404 = "an unknown route is a JSON 404 with an error text; parse-server's router answers an HTML page";
const char* kDepth =
    "bedwise-server refuses JSON nested deeper than 64 levels (107) so hostile input cannot exhaust its stack; "
    "parse-server stores it";
const char* kRetried =
    "parse-server fails inside PostgreSQL and answers 500, which clients retry five times as temporary; the fault is "
    "the request's, so bedwise-server answers 400 at once";

// The limit of 0 asks for the number of records without the records themselves.
const char* kCount = R"({"count":"1","limit":"0","_method":"GET"})";
// Also the find that runRow sends when thenFind is set. A limit of 1 is enough there, because no
// such row leaves more than one record in its class.
const char* kFind = R"({"limit":"1","_method":"GET"})";

// Each row becomes two tests, one per engine. The row's name turns into part of the test name and
// is the key into kOnPostgres, so it must be unique and made of letters, digits and underscores.
// Renaming a row means renaming its entry in that map too.
std::vector<Row> rows() {
  const std::string cls = "/1/classes/{class}";
  const std::string obj = "/1/classes/{class}/{id}";
  const std::string dates = R"({"bedtimes":)" + fourteenDates(22) + R"(,"waketimes":)" + fourteenDates(6) + "}";
  return {
      // The four kinds the store sends, on a new class and on the device's record.
      {"CountOnNewClass", "", "POST", cls, kCount, Keys::Right, false, 200, 0, ""},
      {"FindOnNewClass", "", "POST", cls, kFind, Keys::Right, false, 200, 0, ""},
      {"CreateFirstLaunchRecord", "", "POST", cls, kFirstLaunch, Keys::Right, true, 201, 0, ""},
      {"CreateEmptyObject", "", "POST", cls, "{}", Keys::Right, true, 201, 0, ""},
      {"CountAfterCreate", kFirstLaunch, "POST", cls, kCount, Keys::Right, false, 200, 0, ""},
      {"FindAfterCreate", kFirstLaunch, "POST", cls, kFind, Keys::Right, false, 200, 0, ""},
      {"UpdateOnlyAlarms", kFirstLaunch, "PUT", obj,
       R"({"alarms":["0915006300","1130007300","1130007300","1130007300","1130007300","1130007300","1130007300"]})",
       Keys::Right, true, 200, 0, ""},
      {"UpdateRealAfterInteger", kFirstLaunch, "PUT", obj, R"({"sleepDebt":-1.75,"isSetUp":1})", Keys::Right, true, 200,
       0, ""},
      {"UpdateFourteenDatesEach", kFirstLaunch, "PUT", obj, dates, Keys::Right, true, 200, 0, ""},
      {"UpdateWithNothing", kFirstLaunch, "PUT", obj, "{}", Keys::Right, true, 200, 0, ""},
      {"PlainGetOfClass", kFirstLaunch, "GET", cls, "", Keys::Right, false, 200, 0, ""},
      // Errors the store can meet.
      {"WrongClientKey", "", "POST", cls, kCount, Keys::WrongClientKey, false, 403, 0, ""},
      {"WrongApplicationId", "", "POST", cls, kCount, Keys::WrongAppId, false, 403, 0, ""},
      {"NoKeys", "", "POST", cls, kCount, Keys::None, false, 403, 0, ""},
      {"NoClientKey", "", "POST", cls, kCount, Keys::AppIdOnly, false, 403, 0, ""},
      {"UpdateUnknownObject", kFirstLaunch, "PUT", "/1/classes/{class}/AbCdE12345", R"({"snooze":9})", Keys::Right,
       false, 404, 101, ""},
      {"UpdateInUnknownClass", "", "PUT", "/1/classes/{class}/AbCdE12345", R"({"snooze":9})", Keys::Right, false, 404,
       101, ""},
      {"UpdateChangesKeyType", kFirstLaunch, "PUT", obj, R"({"sleepDebt":"a lot"})", Keys::Right, true, 400, 111, ""},
      {"CreateChangesKeyType", kFirstLaunch, "POST", cls, R"({"alarms":7})", Keys::Right, true, 400, 111, ""},
      {"DateWithoutIso", "", "POST", cls, R"({"d":{"__type":"Date"}})", Keys::Right, false, 400, 111, ""},
      {"CountOnBadClassName", "", "POST", "/1/classes/1{class}", kCount, Keys::Right, false, 200, 0, kBadName, 400,
       103},
      // Hostile or malformed requests.
      {"BodyNotJson", "", "POST", cls, R"({"a":1)", Keys::Right, false, 400, 0, kJsonCode, 400, 107},
      {"BodyIsArray", "", "POST", cls, "[1,2]", Keys::Right, false, 400, 105, kJsonCode, 400, 107},
      {"BodyIsText", "", "POST", cls, R"("text")", Keys::Right, false, 400, 0, kJsonCode, 400, 107},
      {"NoContentType", "", "POST", cls, R"({"t":1})", Keys::AppIdAndKeyOnly, true, 201, 0, ""},
      {"KeyWithDollar", "", "POST", cls, R"({"$where":1})", Keys::Right, false, 400, 105, ""},
      {"KeyWithNul", "", "POST", cls, R"({"a\u0000b":1})", Keys::Right, false, 400, 105, ""},
      {"KeyWithDot", "", "POST", cls, R"({"a.b":1})", Keys::Right, false, 201, 0,
       "a dot addresses a sub-key in queries; bedwise-server refuses it as a field name (105)", 400, 105},
      {"ObjectIdInBody", "", "POST", cls, R"({"objectId":"mine"})", Keys::Right, false, 400, 105, ""},
      {"CreatedAtAsText", "", "POST", cls, R"({"createdAt":"2020-01-01T00:00:00.000Z"})", Keys::Right, false, 400, 111,
       "bedwise-server refuses every key the service sets itself as a field name (105); parse-server checks the type "
       "first",
       400, 105},
      {"UpdatedAtInBody", "", "POST", cls, R"({"updatedAt":)" + date("2020-01-01T00:00:00.000Z") + "}", Keys::Right,
       false, 201, 0,
       "parse-server drops a client's updatedAt without a word; bedwise-server refuses it as a field name (105)", 400,
       105},
      {"IncrementOperation", "", "POST", cls, R"({"snooze":{"__op":"Increment","amount":1}})", Keys::Right, false, 201,
       0, "every change is a whole value; bedwise-server refuses operations (111) rather than half-supporting them",
       400, 111},
      {"NumberBeyondDouble", "", "POST", cls, R"({"n":1e400})", Keys::Right, false, 201, 0,
       "1e400 has no double; parse-server stores something else than was sent, bedwise-server refuses the body (107)",
       400, 107},
      {"ClassNameStartsWithDigit", "", "POST", "/1/classes/1{class}", R"({"a":1})", Keys::Right, false, 400, 107,
       kBadName, 400, 103},
      {"ClassNameWithQuote", "", "POST", "/1/classes/{class}'%3B%20DROP%20TABLE%20x", R"({"a":1})", Keys::Right, false,
       400, 107, kBadName, 400, 103},
      {"ClassNameTooLong", "", "POST", "/1/classes/{class}" + std::string(300, 'z'), R"({"a":1})", Keys::Right, false,
       400, 107, kBadName, 400, 103},
      {"SystemClassCreate", "", "POST", "/1/classes/_Bedwise", R"({"a":1})", Keys::Right, false, 400, 107, kBadName,
       400, 103},
      {"InstallationsAreNotListed", "", "POST", "/1/classes/_Installation", kFind, Keys::Right, false, 400, 119,
       "bedwise-server has no system classes: a name starting with _ is an invalid class name (103)", 400, 103},
      {"WhereNotJson", "", "POST", cls, R"({"limit":"1","_method":"GET","where":"{"})", Keys::Right, false, 400, 107,
       kNoQueries, 400, 102},
      {"WhereWithDollarWhere", "", "POST", cls, R"({"count":"1","limit":"0","_method":"GET","where":{"$where":"1"}})",
       Keys::Right, false, 400, 105, kNoQueries, 400, 102},
      {"TunnelledDelete", kFirstLaunch, "POST", cls, R"({"_method":"DELETE"})", Keys::Right, false, 404, 0, kJson404,
       404, 0},
      {"UnknownRoute", "", "POST", "/1/nowhere", "{}", Keys::Right, false, 404, 0, kJson404, 404, 0},
      {"PathClimbsOut", "", "POST", "/1/classes/{class}/../../health", "{}", Keys::Right, false, 404, 0, kJson404, 404,
       0},
      {"ObjectsNestedHundredDeep", "", "POST", cls, nested(100, R"({"k":)", "}"), Keys::Right, true, 201, 0, kDepth,
       400, 107},
      {"ArraysNestedThousandDeep", "", "POST", cls, nested(1000, "[", "]"), Keys::Right, false, 201, 0, kDepth, 400,
       107},
      {"DateWithBadIso", kSeedWithDate, "POST", cls, R"({"d":{"__type":"Date","iso":"not a date"}})", Keys::Right,
       false, 500, 1, kRetried, 400, 111},
      {"DateAsDatabaseWord", kSeedWithDate, "POST", cls, R"({"d":{"__type":"Date","iso":"yesterday"}})", Keys::Right,
       false, 201, 0,
       "PostgreSQL reads words such as 'yesterday' as times; bedwise-server takes only the ISO form (111)", 400, 111},
      {"LimitNotANumber", kSeedWithDate, "POST", cls, R"({"limit":"many","_method":"GET"})", Keys::Right, false, 500, 1,
       kRetried, 400, 102},
      {"TextWithNul", "", "POST", cls, R"({"s":"a\u0000b"})", Keys::Right, false, 500, 1,
       "PostgreSQL text cannot hold NUL, so parse-server fails with 500; SQLite keeps the text as sent", 201, 0},
  };
}

// What is compared: status, and the JSON body with identifiers, times and message texts masked.
json mask(const json& body) {
  // Arrays are walked element by element, so the records inside a find's "results" are masked as
  // well.
  if (body.is_array()) {
    json out = json::array();
    for (const auto& e : body) out.push_back(mask(e));
    return out;
  }
  if (!body.is_object()) return body;
  json out = json::object();
  // A masked key keeps its place and loses only its value, so a key that one server leaves out
  // still counts as a difference. {"objectId":"AbCdE12345","snooze":5} becomes
  // {"objectId":"<id>","snooze":5}. The names are matched at any depth.
  for (const auto& [k, v] : body.items()) {
    if (k == "objectId")
      out[k] = "<id>";
    else if (k == "createdAt" || k == "updatedAt")
      out[k] = "<time>";
    else if (k == "error" || k == "message")
      out[k] = "<text>";
    else
      out[k] = mask(v);
  }
  return out;
}

json outcome(const RawResponse& r) {
  // Status 0 means that no HTTP answer came. The error text is kept so that the failure can be
  // read in the test output.
  if (r.status == 0) return {{"transport failure", r.error}};
  // An HTML page is reduced to a fixed mark. It therefore still differs from a JSON answer with
  // the same status, which the rows on unknown routes rely on.
  return {{"status", r.status}, {"body", r.json ? mask(*r.json) : json("<not JSON>")}};
}

// theirs() fills this by position, so the order of the fields matters.
struct Target {
  std::string name;
  std::string host = "127.0.0.1";
  int port = 0;
  std::string appId, clientKey;
};

// A wrong key is a freshly made random one, while the other credential stays right. That way a
// refusal comes from the one header under test.
RawHeaders headersFor(const Target& t, Keys keys) {
  switch (keys) {
    case Keys::Right: return protocolHeaders(t.appId, t.clientKey);
    case Keys::WrongClientKey: return protocolHeaders(t.appId, randomKey());
    case Keys::WrongAppId: return protocolHeaders(randomKey(), t.clientKey);
    case Keys::AppIdOnly: return {{"X-Parse-Application-Id", t.appId}, {"Content-Type", "application/json"}};
    case Keys::AppIdAndKeyOnly: return {{"X-Parse-Application-Id", t.appId}, {"X-Parse-Client-Key", t.clientKey}};
    // With no keys at all, the request still states its content type through the return below the
    // switch.
    case Keys::None: break;
  }
  return {{"Content-Type", "application/json"}};
}

// Puts the class name and object id into a row's path: "/1/classes/{class}/{id}" with "Abc" and
// "x1" becomes "/1/classes/Abc/x1". Without a seed the id is empty, so a path that uses {id} needs
// one; every such row has it.
std::string fill(std::string path, const std::string& cls, const std::string& id) {
  for (auto [from, to] : {std::pair<std::string, std::string>{"{class}", cls}, {"{id}", id}}) {
    // The search starts again from the front after each replacement, so a value that contained its
    // own placeholder would keep this loop going forever.
    for (auto at = path.find(from); at != std::string::npos; at = path.find(from)) path.replace(at, from.size(), to);
  }
  return path;
}

// The raw response is used for the checks on status and code and for messages, and the masked form
// for comparing the two servers.
struct Exchange {
  RawResponse response;
  json compared;  // outcome of the request, then of the find when the row asks for one
};

// Runs one row against one server: seed, request, then the find if the row asks for it. Both
// servers go through this same path, so a difference in the result comes from their answers and
// not from the way they were asked.
Exchange runRow(const Row& row, const Target& t) {
  // A new class per run keeps a row away from records left by other rows or earlier runs. This
  // matters most on the PostgreSQL database, which outlives the server under test.
  const std::string cls = freshClassName();
  std::string id;
  if (!row.seed.empty()) {
    // The seed goes out with the right keys even when the row tests wrong ones, because it only
    // prepares the record.
    auto seeded = rawRequest(t.host, t.port, "POST", "/1/classes/" + cls, headersFor(t, Keys::Right), row.seed);
    EXPECT_EQ(seeded.status, 201) << t.name << " did not take the seed: " << seeded.body;
    // If the seed was refused, id stays empty and the request is still sent, but the failed
    // expectation above has already marked the test.
    if (seeded.json && seeded.json->contains("objectId")) id = (*seeded.json)["objectId"].get<std::string>();
  }
  Exchange run;
  run.response = rawRequest(t.host, t.port, row.method, fill(row.path, cls, id), headersFor(t, row.keys), row.body);
  run.compared = json::array({outcome(run.response)});
  // The find shows what the request left behind. After UpdateChangesKeyType is refused with 400,
  // for example, it must still return the old sleepDebt. It too uses the right keys.
  if (row.thenFind) {
    run.compared.push_back(
        outcome(rawRequest(t.host, t.port, "POST", "/1/classes/" + cls, headersFor(t, Keys::Right), kFind)));
  }
  return run;
}

// Selects how BedwiseServer stores its data, and serves as the key under which a running server is
// kept.
enum class Engine { Sqlite, Postgres };

// Where bedwise-server on PostgreSQL answers otherwise than on SQLite, and why.
struct EngineDifference {
  int status;
  int code;
  const char* why;
};
// Keyed by row name. For TextWithNul the expected answer changes from 201 without a code on SQLite
// to 400 with code 111 on PostgreSQL. A name that matches no row would have no effect.
const std::map<std::string, EngineDifference> kOnPostgres = {
    {"TextWithNul",
     {400, 111, "jsonb cannot hold U+0000: on PostgreSQL bedwise-server refuses the text as a request fault (111)"}},
};

#ifdef BEDWISE_SERVER_PATH
// bedwise-server with the peer's credentials, on a fresh data directory or on the peer's database
// (its tables are its own, beside parse-server's).
class BedwiseServer {
 public:
  // A constructor cannot return a failure, so each way of going wrong leaves ready_ false. The
  // test asserts on ready() and prints the log.
  explicit BedwiseServer(Engine engine) {
    char dir[] = "/tmp/bedwise-server-test.XXXXXX";
    if (!mkdtemp(dir)) return;
    dir_ = dir;
    target_.name = "bedwise-server";
    target_.appId = peer().appId;
    target_.clientKey = peer().clientKey;
    // Port 0: the server takes a free port itself and names it, so no other process can take it
    // between a choice made here and the server's bind.
    std::vector<std::string> args = {BEDWISE_SERVER_PATH, "--listen",     "127.0.0.1:0",    "--app-id",
                                     target_.appId,       "--client-key", target_.clientKey};
    // SQLite gets a directory of its own, removed with the server. On PostgreSQL the data lies in
    // the peer's database, and separate class names keep the rows apart.
    if (engine == Engine::Postgres) {
      target_.name = "bedwise-server on PostgreSQL";
      args.insert(args.end(), {"--database", peer().databaseUri, "--database-connections", "2"});
    } else {
      args.insert(args.end(), {"--data-dir", dir_ + "/data"});
    }
    process_ = std::make_unique<ChildProcess>(args, std::vector<std::string>{}, dir_ + "/server.log");
    // Waits up to 20 seconds for the port to appear in the log. Port 0 stands for a server that
    // did not start or did not name its port in time.
    target_.port = process_->started() ? announcedPort(dir_ + "/server.log", std::chrono::seconds(20)) : 0;
    ready_ = target_.port > 0;
  }
  ~BedwiseServer() {
    // The server must have ended before its directory goes, or it could still be writing there.
    // Destroying the ChildProcess waits for that.
    process_.reset();
    // With an error_code, remove_all reports a failed removal there instead of throwing out of a
    // destructor.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool ready() const { return ready_; }
  const Target& target() const { return target_; }
  std::string log() const { return readFile(dir_ + "/server.log"); }

 private:
  std::string dir_;
  Target target_;
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
};

#else
// Has the same members as the real class, so the fixture compiles without a server path. It is not
// started in that case, because the test body skips before asking for it.
class BedwiseServer {
 public:
  explicit BedwiseServer(Engine) {}
  bool ready() const { return false; }
  const Target& target() const { return target_; }
  std::string log() const { return {}; }

 private:
  Target target_;
};
#endif

class Conformance : public ::testing::TestWithParam<std::tuple<Row, Engine>> {
 protected:
  // Stops the servers and removes their directories when the suite ends, rather than leaving this
  // to the destruction of statics at exit.
  static void TearDownTestSuite() { servers().clear(); }
  void SetUp() override { BEDWISE_REQUIRE_PEER(); }
  static Target theirs() { return Target{"parse-server", peer().host, peer().port, peer().appId, peer().clientKey}; }
  // One server per engine, started on first use (ctest runs each row in a process of its own).
  static std::map<Engine, std::unique_ptr<BedwiseServer>>& servers() {
    static std::map<Engine, std::unique_ptr<BedwiseServer>> s;
    return s;
  }
  static BedwiseServer* ours(Engine e) {
    // The lookup inserts a null pointer the first time, which the next line fills. A server that
    // failed to start stays in the map and is not tried again, so later rows in the same process
    // fail at once on ready().
    auto& s = servers()[e];
    if (!s) s = std::make_unique<BedwiseServer>(e);
    return s.get();
  }
};

TEST_P(Conformance, AnswersAsThePeerDoes) {
  // A copy, because the PostgreSQL entry below may overwrite the expected answer for this one run.
  Row row = std::get<0>(GetParam());
  const Engine engine = std::get<1>(GetParam());
  // Applied before anything is sent, so the rest of the test treats an engine's own difference
  // like any other kept one.
  if (auto d = kOnPostgres.find(row.name); engine == Engine::Postgres && d != kOnPostgres.end()) {
    row.kept = d->second.why;
    row.oursStatus = d->second.status;
    row.oursCode = d->second.code;
  }
  // The peer goes first. If its answer no longer matches the table, the assertion below ends the
  // test before bedwise-server is started or asked.
  Exchange peerRun = runRow(row, theirs());
  const auto& r = peerRun.response;
  ASSERT_EQ(r.status, row.peerStatus) << "the peer's answer changed: " << r.body;
  // A body that is not a JSON object, or has no "code", counts as 0, the same value the table uses
  // for an answer without a code.
  int code = r.json && r.json->is_object() && r.json->contains("code") ? r.json->value("code", 0) : 0;
  EXPECT_EQ(code, row.peerCode) << "the peer's answer changed: " << r.body;

#ifndef BEDWISE_SERVER_PATH
  // Reached after the peer's status and code have been checked, so a changed peer is still noticed
  // in this configuration.
  GTEST_SKIP() << "bedwise-server is not built in this configuration; only the peer's answer was checked";
#else
  BedwiseServer* ours_ = ours(engine);
  ASSERT_TRUE(ours_->ready()) << "bedwise-server did not start:\n" << ours_->log();
  Exchange ourRun = runRow(row, ours_->target());
  if (row.kept.empty()) {
    // The comparison covers status, masked body and, where asked for, the find. nlohmann::json
    // keeps object keys sorted, so the order in which a server writes its keys does not matter.
    EXPECT_EQ(ourRun.compared.dump(), peerRun.compared.dump())
        << "bedwise-server answers otherwise than parse-server; bedwise-server said: " << ourRun.response.body;
  } else {
    const auto& o = ourRun.response;
    EXPECT_EQ(o.status, row.oursStatus) << o.body;
    EXPECT_EQ(o.json && o.json->is_object() ? o.json->value("code", 0) : 0, row.oursCode) << o.body;
    // Matching the expected status and code is not enough for a kept row: the answers must also
    // still differ. For UnknownRoute both servers give 404 without a code, and the difference lies
    // in the body, JSON against an HTML page.
    EXPECT_NE(ourRun.compared.dump(), peerRun.compared.dump())
        << "bedwise-server now answers as parse-server does; drop the kept difference (" << row.kept << ")";
    // Printed even when the row passes, so the accepted differences can be read in the test
    // output.
    std::printf("kept difference %s: parse-server %s, bedwise-server %s (%s)\n", row.name.c_str(),
                peerRun.compared.dump().c_str(), ourRun.compared.dump().c_str(), row.kept.c_str());
  }
#endif
}

// Combines every row with both engines. PostgreSQL runs carry a prefix, so CountOnNewClass and
// OnPostgres_CountOnNewClass are two tests that can be picked by name, and names stay unique as
// googletest demands.
INSTANTIATE_TEST_SUITE_P(Requests, Conformance,
                         ::testing::Combine(::testing::ValuesIn(rows()),
                                            ::testing::Values(Engine::Sqlite, Engine::Postgres)),
                         [](const auto& info) {
                           const std::string& name = std::get<0>(info.param).name;
                           return std::get<1>(info.param) == Engine::Sqlite ? name : "OnPostgres_" + name;
                         });

}  // namespace
}  // namespace bedwise::peer
