// The wire: request bytes, response handling, retries, the installation identifier and the
// activity count, over real HTTP to a loopback server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "record/SleepRecord.h"
#include "store/InstallationId.h"
#include "store/NetworkActivity.h"
#include "tests/unit/store/StoreTestEnv.h"
#include "wire/Http.h"

namespace bedwise::testing {
namespace {

using ::testing::ElementsAre;

// A missing header gives a marker text instead of an empty string, so a failed comparison shows
// whether the header was absent or sent empty.
std::string header(const RecordedRequest& r, const std::string& name) {
  const std::string* v = wire::findHeader(r.headers, name);
  return v ? *v : "<absent>";
}

// Names are lower-cased because HTTP header names ignore case, and a repeated name collapses into
// one entry. The cast to unsigned char is needed because tolower is undefined for negative char
// values.
std::set<std::string> headerNames(const RecordedRequest& r) {
  std::set<std::string> names;
  for (const auto& [k, v] : r.headers) {
    std::string lower = k;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.insert(lower);
  }
  return names;
}

// Reads to the end without trimming, so comparisons also catch a stray newline. A file that cannot
// be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- Request bytes -------------------------------------------------------------------------

TEST(BackendRequestBytes, CountGoesOutAsTunnelledPostWithTheFullHeaderSet) {
  // The address carries a path and a query of its own; the request path checked below shows that
  // both are dropped and only the host and port are kept.
  StoreEnv env("/parse/own/path?query=dropped");
  env.server.setDefaultReply({200, R"({"results":[],"count":0})"});
  EXPECT_EQ(env.store->countRecords(kClass), 0);

  ASSERT_EQ(env.server.requestCount(), 1u);
  const RecordedRequest r = env.server.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, std::string("/1/classes/") + kClass);
  // The verb travels in the body as _method while the HTTP method stays POST. Limit 0 asks for no
  // objects, just the number, and both numbers go out as text.
  EXPECT_EQ(r.body, R"({"_method":"GET","count":"1","limit":"0"})");
  EXPECT_EQ(header(r, "X-Parse-Application-Id"), kAppId);
  EXPECT_EQ(header(r, "X-Parse-Client-Key"), kClientKey);
  EXPECT_EQ(header(r, "X-Parse-Client-Version"), "i1.9.1");
  EXPECT_EQ(header(r, "X-Parse-OS-Version"), "6.1.0 (#1 SMP test)");
  EXPECT_EQ(header(r, "X-Parse-App-Build-Version"), "42");
  EXPECT_EQ(header(r, "X-Parse-App-Display-Version"), "1.0.0");
  EXPECT_EQ(header(r, "X-Parse-Installation-Id"), env.client->installationId());
  // The request id differs from run to run, so only its form can be checked.
  EXPECT_TRUE(store::isUuidText(header(r, "X-Parse-Request-Id")));
  EXPECT_EQ(header(r, "Content-Type"), "application/json; charset=utf-8");
  // Nothing of the HTTP layer's own: no user agent, cookies, cache or expectation headers.
  EXPECT_EQ(headerNames(r), (std::set<std::string>{"host", "content-length", "content-type", "x-parse-application-id",
                                                   "x-parse-client-key", "x-parse-client-version", "x-parse-os-version",
                                                   "x-parse-app-build-version", "x-parse-app-display-version",
                                                   "x-parse-installation-id", "x-parse-request-id"}));
}

// Settings are built by hand here because StoreEnv fills in both app versions. Left empty, the two
// headers must be missing altogether, not sent with an empty value.
TEST(BackendRequestBytes, EmptyAppVersionsAreNotSent) {
  TestHttpServer server;
  TempDir dir;
  store::ClientSettings s;
  s.serverAddress = server.address();
  s.dataDirectory = dir.path();
  s.osVersion = "x";
  store::BackendClient client(std::make_shared<store::CurlTransport>(), s);
  client.configure(kAppId, kClientKey);
  ASSERT_TRUE(std::holds_alternative<wire::Value>(client.send({"GET", "classes/a", R"({"limit":"1"})"})));
  const auto names = headerNames(server.requests().at(0));
  EXPECT_EQ(names.count("x-parse-app-build-version"), 0u);
  EXPECT_EQ(names.count("x-parse-app-display-version"), 0u);
}

TEST(BackendRequestBytes, FindCreateAndUpdateOverOneKeptAliveConnection) {
  StoreEnv env;
  // Each reply is queued just before the call that uses it, so the order of the enqueue calls must
  // match the order of the requests.
  env.server.enqueue({200, R"({"results":[{"objectId":"obj1","createdAt":"2026-01-02T03:04:05.678Z",)"
                           R"("updatedAt":"2026-01-03T03:04:05.678Z","snooze":5,"bedtimes":[]}]})"});
  auto fetched = env.store->fetchFirstRecord(kClass);
  ASSERT_NE(fetched, nullptr);

  // A save of bedtimes: every date as a typed object with three fraction digits and a final Z.
  auto bedtimes = wire::Value::array({wire::Value(dateFromMillis(1772404200500)), wire::Value(dateFromMillis(0))});
  // Only this key is written on the fetched object, which also holds snooze. The PUT body checked
  // below has bedtimes alone, so values that came from the service are not sent back.
  fetched->writeKey("bedtimes", bedtimes);
  env.server.enqueue({200, R"({"updatedAt":"2026-03-02T00:00:00.000Z"})"});
  fetched->queueSave();
  // Waiting here makes sure the PUT has taken its reply before the create's reply is queued;
  // otherwise the two saves could race for the answers.
  fetched->waitForSaves();

  // The first launch's create: the fourteen keys with their first values.
  auto made = env.store->makeRecord(kClass);
  for (auto& [k, v] : record::firstLaunchValues()) made->writeKey(k, v);
  env.server.enqueue({201, R"({"objectId":"obj2","createdAt":"2026-03-02T00:00:00.000Z"})"});
  made->queueSave();
  made->waitForSaves();

  const auto rs = env.server.requests();
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(rs[0].method, "POST");
  EXPECT_EQ(rs[0].path, std::string("/1/classes/") + kClass);
  EXPECT_EQ(rs[0].body, R"({"_method":"GET","limit":"1"})");

  EXPECT_EQ(rs[1].method, "PUT");
  EXPECT_EQ(rs[1].path, std::string("/1/classes/") + kClass + "/obj1");
  // 1772404200500 ms becomes 22:30:00.500 on 1 March 2026, and 0 becomes the epoch with its
  // milliseconds still written as .000.
  EXPECT_EQ(rs[1].body, R"({"bedtimes":[{"__type":"Date","iso":"2026-03-01T22:30:00.500Z"},)"
                        R"({"__type":"Date","iso":"1970-01-01T00:00:00.000Z"}]})");
  EXPECT_EQ(header(rs[1], "Content-Type"), "application/json; charset=utf-8");

  EXPECT_EQ(rs[2].method, "POST");
  EXPECT_EQ(rs[2].path, std::string("/1/classes/") + kClass);
  const std::string alarm = "\"1130007300\"";
  // The body is compared as exact text, so key order matters: keys are sorted by byte value,
  // capitals before small letters, which puts bedtimeSet before bedtimes. A new first-launch key
  // has to be added here at its sorted place.
  EXPECT_EQ(rs[2].body, R"({"alarmNo":0,"alarms":[)" + alarm + "," + alarm + "," + alarm + "," + alarm + "," + alarm +
                            "," + alarm + "," + alarm +
                            R"(],"autoSleep":1,"bedtimeAlerts":1,"bedtimeSet":0,"bedtimes":[],"isSetUp":0,)"
                            R"("isSleeping":0,"sleepDebt":0,"snooze":5,"waketimeSet":0,"waketimes":[],"wantHrs":8,)"
                            R"("wantMins":0})");
  EXPECT_EQ(made->objectId(), "obj2");

  // Each request has its own id; all three went over the same connection.
  EXPECT_NE(header(rs[0], "X-Parse-Request-Id"), header(rs[1], "X-Parse-Request-Id"));
  // The server sees the client's port, which belongs to one TCP connection; equal ports therefore
  // show that the connection was reused.
  EXPECT_EQ(rs[0].remotePort, rs[1].remotePort);
  EXPECT_EQ(rs[1].remotePort, rs[2].remotePort);
}

// A create answered with an id that is no id leaves the object unsaved: its next save is a create
// again, never a request on a path the service's answer made up.
TEST(BackendRequestBytes, AnIdFromTheServiceNeverShapesARequestPath) {
  StoreEnv env;
  auto made = env.store->makeRecord(kClass);
  made->writeKey("snooze", wire::Value(std::int64_t{5}));
  env.server.enqueue({201, R"({"objectId":"../../../evil?x#y","createdAt":"2026-03-02T00:00:00.000Z"})"});
  made->queueSave();
  made->waitForSaves();
  // The answer was a 201, yet its id holds characters other than letters and digits, so the object
  // stays without an id.
  EXPECT_FALSE(made->objectId());
  env.server.enqueue({201, R"({"objectId":"good1","createdAt":"2026-03-02T00:00:00.000Z"})"});
  // Nothing new is written between the two saves. The second one still sends a request, because
  // the refused id left the object's values unsaved.
  made->queueSave();
  made->waitForSaves();
  const auto rs = env.server.requests();
  ASSERT_EQ(rs.size(), 2u);
  // Both requests go to the class path. An accepted id would have appeared as a further path
  // segment in the second one.
  for (const auto& r : rs) EXPECT_EQ(r.path, std::string("/1/classes/") + kClass);
  EXPECT_EQ(made->objectId(), "good1");

  // Whatever a path is given, each segment goes out percent-encoded.
  EXPECT_EQ(wire::encodePathSegments("classes/C/a b?c#d%e.."), "classes/C/a%20b%3Fc%23d%25e%2E%2E");
}

// --- Response handling and retries -----------------------------------------------------------

struct RetryCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters that GoogleTest accepts there.
  const char* name;
  Reply reply;
  // Requests the server sees in total, the first one included. The schedule has four waits, so
  // five is the most.
  int attempts;
  int code;  // 0 with success = true
  // Expected flag on the error; not looked at when success is true.
  bool temporary;
  bool success = false;
};

class Retries : public ::testing::TestWithParam<RetryCase> {};

// The server gives the same reply to every attempt, so the number of recorded requests shows
// whether that reply is retried, and the recorded waits show the schedule without the test really
// sleeping.
TEST_P(Retries, AttemptsWaitsAndOutcome) {
  const RetryCase& c = GetParam();
  StoreEnv env;
  env.server.setDefaultReply(c.reply);
  const auto result = env.client->send({"GET", "classes/a", R"({"limit":"1"})"});

  const auto rs = env.server.requests();
  ASSERT_EQ(rs.size(), static_cast<std::size_t>(c.attempts));
  // All attempts of one send carry the same request id, which lets a service tell a repeat from a
  // new request.
  for (const auto& r : rs) EXPECT_EQ(header(r, "X-Parse-Request-Id"), header(rs[0], "X-Parse-Request-Id"));
  // d = 1 + r with r = 0.5, doubling after each failed attempt.
  const std::vector<double> all{1.5, 3.0, 6.0, 12.0};
  // There is one wait between two attempts and none after the last: five attempts give 1.5, 3, 6
  // and 12, a single attempt gives an empty list.
  EXPECT_EQ(env.recordedWaits(), std::vector<double>(all.begin(), all.begin() + (c.attempts - 1)));
  if (c.success) {
    EXPECT_TRUE(std::holds_alternative<wire::Value>(result));
    return;
  }
  ASSERT_TRUE(std::holds_alternative<store::BackendError>(result));
  const auto& e = std::get<store::BackendError>(result);
  EXPECT_EQ(e.code, c.code);
  EXPECT_EQ(e.temporary, c.temporary);
  EXPECT_FALSE(e.message.empty());
}

// The status settles the retry even when the body breaks off: a cut 503 is tried five times, a cut
// 404 once, both ending in code 100. Otherwise the code comes from the body if it has one; an
// error text without a code gives 0, a body that is not JSON 107, and an error status without an
// error field 1. In the oversized row the padding alone is as long as the limit, so the JSON
// around it takes the body past it.
INSTANTIATE_TEST_SUITE_P(
    Responses, Retries,
    ::testing::Values(
        RetryCase{"ServiceUnavailableIsRetried", {503, R"({"code":1,"error":"busy"})"}, 5, 1, true},
        RetryCase{"NotFoundIsNot", {404, R"({"code":101,"error":"Object not found."})"}, 1, 101, false},
        RetryCase{"ServerErrorThatIsNotJsonIsNot", {500, "<html>oops</html>", "text/html"}, 1, 107, false},
        RetryCase{"ErrorWithoutCodeGivesZero", {502, R"({"error":"bad gateway"})"}, 5, 0, true},
        RetryCase{"ErrorStatusWithoutErrorFieldIsUnexpected", {400, R"({"message":"nope"})"}, 1, 1, false},
        RetryCase{
            "BrokenTransferAfter503IsRetried", {503, R"({"code":1,)", "application/json", {}, true}, 5, 100, true},
        RetryCase{"BrokenTransferAfter404IsNot", {404, R"({"code":1,)", "application/json", {}, true}, 1, 100, false},
        RetryCase{"RedirectStatusIsSuccess", {302, R"({"results":[]})"}, 1, 0, false, true},
        RetryCase{"OversizedBodyIsRefusedAtOnce",
                  {200, R"({"count":1,"pad":")" + std::string(wire::kMaxResponseBody, 'x') + "\"}"},
                  1,
                  1,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// A Retry-After shorter than the schedule's wait brings the next attempt forward; a longer one, a
// date or nonsense leaves the schedule as it is; either way the attempts end where it ends.
struct RetryAfterCase {
  const char* name;
  // Sent as it stands in the header, so rows can hold a date or a malformed number.
  const char* retryAfter;
  std::vector<double> waits;  // d = 1.5: the schedule's points are 1.5, 4.5, 10.5 and 22.5 s
};

class RetryAfter : public ::testing::TestWithParam<RetryAfterCase> {};

// Here a POST is retried, against a server that stays busy throughout, so every wait of the
// schedule is used up. The request count is the number of waits plus the first attempt.
TEST_P(RetryAfter, BringsTheNextAttemptForwardWithinTheSchedule) {
  const RetryAfterCase& c = GetParam();
  StoreEnv env;
  Reply busy{503, R"({"code":2,"error":"Service unavailable, try again."})"};
  busy.headers = {{"Retry-After", c.retryAfter}};
  env.server.setDefaultReply(busy);
  const auto result = env.client->send({"POST", "classes/a", R"({"v":1})"});
  ASSERT_TRUE(std::holds_alternative<store::BackendError>(result));
  EXPECT_EQ(env.recordedWaits(), c.waits);
  EXPECT_EQ(env.server.requests().size(), c.waits.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RetryAfter,
                         ::testing::Values(RetryAfterCase{"TwoSeconds", "2", {1.5, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
                                           RetryAfterCase{"ZeroIsHalfASecond", "0", std::vector<double>(45, 0.5)},
                                           RetryAfterCase{"LongerThanTheScheduleIsNotWaited", "3600", {1.5, 3, 6, 12}},
                                           RetryAfterCase{
                                               "ADateIsIgnored", "Wed, 21 Oct 2026 07:28:00 GMT", {1.5, 3, 6, 12}},
                                           RetryAfterCase{"NonsenseIsIgnored", "-1", {1.5, 3, 6, 12}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing is expected to listen on port 1, so each attempt fails to connect. The environment's own
// client was already built with the server's address, so a second client is made from the changed
// settings; its waits still land in the environment's list.
TEST(RetriesWithoutServer, FiveAttemptsThenConnectionFailure) {
  StoreEnv env;
  env.settings.serverAddress = "http://127.0.0.1:1/";
  store::BackendClient client(std::make_shared<store::CurlTransport>(), env.settings);
  client.configure(kAppId, kClientKey);
  // The client lives on the stack, so the shared pointer gets a deleter that does nothing. The
  // store is declared after the client and is therefore destroyed before it.
  store::RecordStore store(std::shared_ptr<store::BackendClient>(&client, [](auto*) {}));

  const auto result = client.send({"GET", "classes/a", R"({"limit":"1"})"});
  ASSERT_TRUE(std::holds_alternative<store::BackendError>(result));
  EXPECT_EQ(std::get<store::BackendError>(result).code, 100);
  EXPECT_TRUE(std::get<store::BackendError>(result).temporary);
  EXPECT_THAT(env.recordedWaits(), ElementsAre(1.5, 3.0, 6.0, 12.0));

  EXPECT_EQ(store.countRecords(kClass), -1);
  EXPECT_EQ(store.fetchFirstRecord(kClass), nullptr);
  // The send, the count and the fetch each run the full schedule: three times four waits.
  EXPECT_EQ(env.recordedWaits().size(), 12u);
}

TEST(Logging, NeverShowsTheClientKeyEvenWhenTheServerEchoesIt) {
  StoreEnv env;
  // The reply puts the client key inside the error text, the part of the answer that reaches the
  // log.
  env.server.setDefaultReply({503, std::string(R"({"code":1,"error":"bad key )") + kClientKey + "\"}"});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(env.store->countRecords(kClass), -1);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // This check comes first for a reason: if the server's message were not logged at all, the
  // missing key below would prove nothing.
  EXPECT_NE(log.find("bad key"), std::string::npos);
  EXPECT_EQ(log.find(kClientKey), std::string::npos);
}

TEST(RetriesWithoutServer, DelayIsOnePlusTheDrawForTheWholeRequest) {
  StoreEnv env;
  int draws = 0;
  env.settings.serverAddress = "http://127.0.0.1:1/";
  // The first draw gives 1.0 and later ones would give 0.0, so a fresh draw between attempts would
  // shorten the waits. One draw makes d = 1 + 1 = 2, doubled to 4, 8 and 16.
  env.settings.random01 = [&] { return ++draws == 1 ? 1.0 : 0.0; };
  store::BackendClient client(std::make_shared<store::CurlTransport>(), env.settings);
  client.configure(kAppId, kClientKey);
  client.send({"GET", "classes/a", R"({"limit":"1"})"});
  EXPECT_EQ(draws, 1);
  EXPECT_THAT(env.recordedWaits(), ElementsAre(2.0, 4.0, 8.0, 16.0));
}

// --- Hostile or odd answers to count and fetch ----------------------------------------------

struct AnswerCase {
  const char* name;
  Reply reply;
  // What countRecords must return; -1 stands for failure, so it stays distinct from an empty
  // class, which gives 0.
  std::int64_t count;
  // Whether fetchFirstRecord must return an object; false covers an empty result as well as a
  // refused answer.
  bool fetched;
};

class OddAnswers : public ::testing::TestWithParam<AnswerCase> {};

// One reply serves both calls, which is why most rows carry a count and results together: a fault
// in one part need not spoil the other.
TEST_P(OddAnswers, GiveTheFailureValuesNeverACrash) {
  const AnswerCase& c = GetParam();
  StoreEnv env;
  env.server.setDefaultReply(c.reply);
  EXPECT_EQ(env.store->countRecords(kClass), c.count);
  EXPECT_EQ(env.store->fetchFirstRecord(kClass) != nullptr, c.fetched);
}

// Gives arrays nested to the given depth: 3 makes [[[]]]. The text is valid JSON, so a refusal can
// come only from the nesting.
std::string deepJson(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// A count must be a number that fits 64 signed bits: text, null and 18446744073709551615 give -1,
// while 2.9 is cut to 2. A bad object id costs just the fetch, and the count of 1 still stands.
// Answers that are too deep, too large or not a JSON object fail both calls, even where a valid
// count is present. Unreadable dates inside an object do not make the fetch fail.
INSTANTIATE_TEST_SUITE_P(
    Answers, OddAnswers,
    ::testing::Values(
        AnswerCase{"Plain", {200, R"({"count":1,"results":[{"objectId":"a","snooze":5}]})"}, 1, true},
        AnswerCase{"ZeroAndEmpty", {200, R"({"count":0,"results":[]})"}, 0, false},
        AnswerCase{"CountAsTextResultsNotArray", {200, R"({"count":"3","results":{"objectId":"a"}})"}, -1, false},
        AnswerCase{"RealCountObjectIdANumber", {200, R"({"count":2.9,"results":[{"objectId":5}]})"}, 2, false},
        AnswerCase{"ResultsHoldANonObject", {200, R"({"count":null,"results":[1]})"}, -1, false},
        AnswerCase{"NotAnObject", {200, "[1,2]"}, -1, false},
        AnswerCase{"NotJson", {200, "count=1", "text/plain"}, -1, false},
        AnswerCase{"NestedPastTheBound", {200, R"({"count":1,"results":)" + deepJson(100) + "}"}, -1, false},
        // An id goes into the object's path and into log lines: only letters and digits are taken.
        AnswerCase{
            "ObjectIdClimbsOutOfItsClass", {200, R"({"count":1,"results":[{"objectId":"../../../evil"}]})"}, 1, false},
        AnswerCase{"ObjectIdWithQueryAndFragment", {200, R"({"count":1,"results":[{"objectId":"a?b#c"}]})"}, 1, false},
        AnswerCase{"ObjectIdSplitsALogLine", {200, R"({"count":1,"results":[{"objectId":"a\r\nforged"}]})"}, 1, false},
        AnswerCase{"ObjectIdTooLong",
                   {200, R"({"count":1,"results":[{"objectId":")" + std::string(65, 'a') + R"("}]})"},
                   1,
                   false},
        AnswerCase{"HugeCount", {200, R"({"count":18446744073709551615,"results":[]})"}, -1, false},
        AnswerCase{"OddDatesAndValues",
                   {200, R"({"count":1,"results":[{"objectId":"a","createdAt":"yesterday","updatedAt":7,)"
                         R"("d":{"__type":"Date","iso":"no"},"nested":{"x":[{"y":null}]}}]})"},
                   1,
                   true},
        AnswerCase{"Oversized",
                   {200, R"({"count":1,"results":[],"pad":")" + std::string(wire::kMaxResponseBody, 'x') + "\"}"},
                   -1,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Installation identifier -----------------------------------------------------------------

TEST(InstallationIdentifier, PersistsAcrossLaunchesAndResetsOnAnotherApplication) {
  TempDir dir;
  const std::string data = dir.path() + "/client";
  std::string first;
  {
    // Two environments opened one after the other on the same directory play two launches; the
    // first is closed before its files are read.
    StoreEnv env("/", data);
    first = env.client->installationId();
    EXPECT_TRUE(store::isUuidText(first));
    // No reply is queued because the results do not matter; the two requests are there to show
    // that the identifier stays the same from one to the next.
    env.store->countRecords(kClass);
    env.store->countRecords(kClass);
    for (const auto& r : env.server.requests()) EXPECT_EQ(header(r, "X-Parse-Installation-Id"), first);
  }
  EXPECT_EQ(readFile(data + "/" + store::InstallationId::kIdFile), first);
  struct stat st {};
  ASSERT_EQ(::stat((data + "/" + store::InstallationId::kIdFile).c_str(), &st), 0);
  // The mask removes the file type bits. What remains must be read and write for the owner and
  // nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(data + "/" + store::InstallationId::kAppIdFile), kAppId);
  {
    StoreEnv env("/", data);  // a later launch, same application
    EXPECT_EQ(env.client->installationId(), first);
    // The same client is configured for a different application, which must replace the identifier
    // at once, in memory and in both files.
    env.client->configure("OtherAppOtherAppOtherAppOtherAppOtherApp", kClientKey);
    const std::string second = env.client->installationId();
    EXPECT_TRUE(store::isUuidText(second));
    EXPECT_NE(second, first);
    EXPECT_EQ(readFile(data + "/" + store::InstallationId::kAppIdFile), "OtherAppOtherAppOtherAppOtherAppOtherApp");
    EXPECT_EQ(readFile(data + "/" + store::InstallationId::kIdFile), second);
  }
}

TEST(InstallationIdentifier, AnInvalidFileIsReplaced) {
  TempDir dir;
  store::InstallationId ids(dir.path());
  // The application is recorded before the bad file is written, so the file's content is the one
  // thing get() has to deal with.
  ids.applicationConfigured(kAppId);
  { std::ofstream(dir.path() + "/" + store::InstallationId::kIdFile) << "NOT-A-UUID"; }
  // The stream's own scope has closed by now, so the text is in the file before get() reads it.
  const std::string id = ids.get();
  EXPECT_TRUE(store::isUuidText(id));
  // Position 14 follows eight digits, a hyphen, four digits and another hyphen; it is the UUID's
  // version digit, and 4 means randomly generated.
  EXPECT_EQ(id[14], '4');
  EXPECT_EQ(readFile(dir.path() + "/" + store::InstallationId::kIdFile), id);
  // A second call must return the replacement, not make yet another one.
  EXPECT_EQ(ids.get(), id);
}

// --- Network activity ------------------------------------------------------------------------

TEST(NetworkActivity, ShownWhileAttemptsRunHiddenAfterTheDelayNotDuringRetryWaits) {
  // One send makes two attempts, a 503 and then a 200. The attempt count must fall to 0 during the
  // wait between them, yet the observer sees a single show and a single hide, because the gap is
  // shorter than the hide delay.
  StoreEnv env;
  // Long enough that the step from one attempt to the next never outlasts it, even under a sanitizer.
  env.settings.activityHideDelay = std::chrono::milliseconds(500);
  std::vector<int> runningDuringWaits;
  // The sleep function is part of the settings and so must exist before the client does. It
  // reaches the client through this pointer, which is set before anything is sent.
  store::BackendClient* clientPtr = nullptr;
  env.settings.sleep = [&](std::chrono::duration<double>) {
    runningDuringWaits.push_back(clientPtr->activity().runningAttempts());
  };
  // Declared before the client so that they outlive it, since the observer uses all three.
  std::mutex m;
  std::condition_variable cv;
  std::vector<bool> events;
  store::BackendClient client(std::make_shared<store::CurlTransport>(), env.settings);
  clientPtr = &client;
  client.configure(kAppId, kClientKey);
  client.activity().setObserver([&](bool visible) {
    std::lock_guard lock(m);
    events.push_back(visible);
    cv.notify_all();
  });

  env.server.enqueue({503, R"({"code":1,"error":"busy"})"});
  env.server.setDefaultReply({200, "{}"});
  // Held replies keep the first attempt open, so the count of 1 can be read without racing the
  // answer. The send therefore needs its own thread.
  env.server.hold();
  std::thread t([&] { client.send({"GET", "classes/a", R"({"limit":"1"})"}); });
  ASSERT_TRUE(env.server.waitForRequests(1));
  EXPECT_EQ(client.activity().runningAttempts(), 1);
  env.server.release();
  t.join();
  EXPECT_THAT(runningDuringWaits, ElementsAre(0));
  std::unique_lock lock(m);
  // The hide comes only once the delay has passed after the last attempt, so the test waits for
  // the second event; five seconds merely bounds a failing run.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return events.size() >= 2; }));
  EXPECT_THAT(events, ElementsAre(true, false));
}

TEST(NetworkActivity, StaysShownWhenTheNextAttemptStartsWithinTheDelay) {
  StoreEnv env;
  // The delay is far longer than two local requests take, so no hide can fall between them and the
  // second attempt adds no further event.
  env.settings.activityHideDelay = std::chrono::seconds(30);
  std::vector<bool> events;
  store::BackendClient client(std::make_shared<store::CurlTransport>(), env.settings);
  client.configure(kAppId, kClientKey);
  client.activity().setObserver([&](bool visible) { events.push_back(visible); });
  client.send({"GET", "classes/a", R"({"limit":"1"})"});
  client.send({"GET", "classes/a", R"({"limit":"1"})"});
  EXPECT_THAT(events, ElementsAre(true));
  // No attempt is running although no hide was reported: the count drops when an attempt ends, the
  // display only after the delay.
  EXPECT_EQ(client.activity().runningAttempts(), 0);
}

}  // namespace
}  // namespace bedwise::testing
