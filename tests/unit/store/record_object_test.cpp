// Change tracking and the order of an object's saves: what each save sends, over real HTTP.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/unit/store/StoreTestEnv.h"
#include "wire/Json.h"

namespace bedwise::testing {
namespace {

using wire::Value;

const std::string kPath = std::string("/1/classes/") + kClass;
const std::string kObjectPath = kPath + "/obj1";
const char* kUpdated = R"({"updatedAt":"2026-03-02T00:00:00.000Z"})";
const char* kBusy = R"({"code":1,"error":"busy"})";

// Most tests hold the server's replies, queue a save, wait until its request has arrived, change
// the record and then release. That pins down which writes came before a request's body was made
// and which came after.
class Saves : public ::testing::Test {
 protected:
  // The stored record as the first request (a find) returns it.
  std::shared_ptr<store::StoredObject> fetch() {
    // The find's answer must be queued before fetchFirstRecord asks for it. The default reply set
    // afterwards then answers the saves for which a test queues nothing of its own.
    env.server.enqueue({200, R"({"results":[{"objectId":"obj1","createdAt":"2026-01-01T00:00:00.000Z",)"
                             R"("updatedAt":"2026-01-02T00:00:00.000Z","snooze":5,"wantHrs":8,)"
                             R"("alarms":["a0","a1","a2","a3","a4","a5","a6"]}]})"});
    auto o = env.store->fetchFirstRecord(kClass);
    if (!o) ADD_FAILURE() << "fetch failed";
    env.server.setDefaultReply({200, kUpdated});
    return o;
  }

  // The requests after the fetch, as "METHOD path body".
  std::vector<std::string> saves() {
    std::vector<std::string> out;
    const auto rs = env.server.requests();
    // Skips the find at index 0. Tests that start from makeRecord send no find and set fetched to
    // false, or their first save would be missing from the list.
    for (std::size_t i = fetched ? 1 : 0; i < rs.size(); ++i)
      out.push_back(rs[i].method + " " + rs[i].path + " " + rs[i].body);
    return out;
  }

  StoreEnv env;
  bool fetched = true;
};

TEST_F(Saves, QuickWritesAndSavesGoOutInOrderEachSendingWhatWasWrittenSinceThePreviousStarted) {
  auto o = fetch();
  env.server.hold();
  o->writeKey("snooze", 1);
  o->queueSave();
  // Two requests are the find and the first PUT. Without this wait, the next write could still get
  // into the first body and snooze 1 would never be seen.
  ASSERT_TRUE(env.server.waitForRequests(2));  // the first save is under way
  o->writeKey("snooze", 2);
  o->queueSave();
  o->writeKey("wantHrs", 7);
  // Two saves are queued behind the held one, yet a single PUT follows with snooze 2 and wantHrs
  // 7, because waiting saves are joined.
  o->queueSave();
  EXPECT_EQ(o->readKey("snooze"), Value(2));  // reads never wait for the request
  env.server.release();
  o->waitForSaves();
  EXPECT_THAT(saves(), ::testing::ElementsAre("PUT " + kObjectPath + R"( {"snooze":1})",
                                              "PUT " + kObjectPath + R"( {"snooze":2,"wantHrs":7})"));
}

TEST_F(Saves, InPlaceEditsAreNoticedUndoneOnesAreNotAndRewritingAValueSendsIt) {
  auto o = fetch();
  // The array is shared with the record, so the assignments below change the record without a
  // writeKey call, and queueSave has to discover them from the contents.
  auto alarms = o->readKey("alarms").asArray();
  ASSERT_NE(alarms, nullptr);
  (*alarms)[0] = Value("0000000000");
  o->queueSave();
  o->waitForSaves();

  (*alarms)[1] = Value("changed");
  (*alarms)[1] = Value("a1");
  o->queueSave();  // nothing pending: no request
  o->waitForSaves();

  // Unlike an edit in place, writeKey marks its key for sending even when the value is equal, so
  // this 5 over 5 produces a PUT.
  o->writeKey("snooze", 5);  // the value it already has
  o->queueSave();
  o->waitForSaves();
  EXPECT_THAT(saves(), ::testing::ElementsAre(
                           "PUT " + kObjectPath + R"( {"alarms":["0000000000","a1","a2","a3","a4","a5","a6"]})",
                           "PUT " + kObjectPath + R"( {"snooze":5})"));
}

TEST_F(Saves, AnInPlaceEditMadeWhileASaveIsUnderWayGoesWithTheNextSave) {
  auto o = fetch();
  auto alarms = o->readKey("alarms").asArray();
  env.server.hold();
  o->writeKey("snooze", 9);
  o->queueSave();
  ASSERT_TRUE(env.server.waitForRequests(2));
  (*alarms)[6] = Value("edited");
  // The first body was already sent without alarms, so this save must pick up the edit. It sends
  // the whole array although one element changed.
  o->queueSave();
  env.server.release();
  o->waitForSaves();
  EXPECT_THAT(saves(),
              ::testing::ElementsAre("PUT " + kObjectPath + R"( {"snooze":9})",
                                     "PUT " + kObjectPath + R"( {"alarms":["a0","a1","a2","a3","a4","a5","edited"]})"));
}

TEST_F(Saves, AFailedSaveCarriesItsChangesIntoTheNextWhereNewerValuesWin) {
  auto o = fetch();
  env.server.hold();
  // This answers the held PUT in place of the default reply. The save ends after that one refusal,
  // and its keys become pending again.
  env.server.enqueue({400, R"({"code":111,"error":"invalid type"})"});
  o->writeKey("snooze", 1);
  o->writeKey("wantHrs", 6);
  o->queueSave();
  ASSERT_TRUE(env.server.waitForRequests(2));
  // Written while the failing save is in flight. When snooze 1 and wantHrs 6 are put back, the old
  // 1 must not replace this 2, while wantHrs has no newer value and returns as 6.
  o->writeKey("snooze", 2);
  env.server.release();
  o->waitForSaves();
  EXPECT_EQ(o->readKey("snooze"), Value(2));
  EXPECT_EQ(o->readKey("wantHrs"), Value(6));
  o->queueSave();
  o->waitForSaves();
  EXPECT_THAT(saves(), ::testing::ElementsAre("PUT " + kObjectPath + R"( {"snooze":1,"wantHrs":6})",
                                              "PUT " + kObjectPath + R"( {"snooze":2,"wantHrs":6})"));
}

TEST_F(Saves, ANewObjectWhoseFirstSaveFailsCreatesAgainWithEveryKey) {
  fetched = false;
  auto o = env.store->makeRecord(kClass);
  EXPECT_TRUE(o->readKey("snooze").isNull());
  // One queued save uses up all five busy replies, sending the same POST five times before it
  // gives up. With fewer replies here, a later attempt would get some other answer.
  for (int i = 0; i < 5; ++i) env.server.enqueue({503, kBusy});
  o->writeKey("snooze", 5);
  o->writeKey("alarms", Value::array({Value("x")}));
  o->queueSave();
  o->waitForSaves();
  EXPECT_TRUE(o->isNew());
  EXPECT_EQ(o->objectId(), std::nullopt);

  env.server.enqueue({201, R"({"objectId":"obj1","createdAt":"2026-03-02T00:00:00.000Z","echo":"yes"})"});
  env.server.hold();
  o->writeKey("wantHrs", 9);
  o->queueSave();
  // The sixth request is the new create, after the five refused attempts. Its body is fixed by
  // now, so wantMins has to travel separately.
  ASSERT_TRUE(env.server.waitForRequests(6));
  o->writeKey("wantMins", 30);  // written after the create started: an update of its own
  o->queueSave();
  env.server.release();
  o->waitForSaves();
  EXPECT_FALSE(o->isNew());
  EXPECT_EQ(o->objectId(), "obj1");
  EXPECT_EQ(o->readKey("echo"), Value("yes"));  // keys of the answer are merged
  EXPECT_EQ(o->readKey("wantMins"), Value(30));

  const auto s = saves();
  ASSERT_EQ(s.size(), 7u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(s[static_cast<std::size_t>(i)], "POST " + kPath + R"( {"alarms":["x"],"snooze":5})");
  // The create repeats the keys of the failed save and adds wantHrs. The update after it can
  // address obj1 because the create's answer supplied the id.
  EXPECT_EQ(s[5], "POST " + kPath + R"( {"alarms":["x"],"snooze":5,"wantHrs":9})");
  EXPECT_EQ(s[6], "PUT " + kObjectPath + R"( {"wantMins":30})");
}

// The second save is queued before the object has an id. It must wait for the create's answer and
// go out as a PUT, since a second POST would make a duplicate record.
TEST_F(Saves, ANewObjectSavedTwiceCreatesOnceThenUpdatesWhatCameAfter) {
  fetched = false;
  auto o = env.store->makeRecord(kClass);
  env.server.hold();
  env.server.enqueue({201, R"({"objectId":"obj1","createdAt":"2026-03-02T00:00:00.000Z"})"});
  env.server.setDefaultReply({200, kUpdated});
  o->queueSave();  // nothing written: a new object still goes out, with an empty body
  ASSERT_TRUE(env.server.waitForRequests(1));
  o->writeKey("snooze", 3);
  o->queueSave();
  o->queueSave();  // finds nothing pending
  env.server.release();
  o->waitForSaves();
  EXPECT_THAT(saves(), ::testing::ElementsAre("POST " + kPath + " {}", "PUT " + kObjectPath + R"( {"snooze":3})"));
}

TEST_F(Saves, ARunningSaveKeepsItsObjectAliveUntilItIsDone) {
  fetched = false;
  {
    auto o = env.store->makeRecord(kClass);
    // The 50 ms delay keeps the request running while the block ends and the test gives up its
    // pointer.
    env.server.enqueue({201, R"({"objectId":"obj1","createdAt":"2026-03-02T00:00:00.000Z"})", "application/json",
                        std::chrono::milliseconds(50)});
    o->writeKey("snooze", 1);
    o->queueSave();
  }
  // The wait goes through the store because the test no longer has the object to call waitForSaves
  // on.
  env.store->waitForAllSaves();
  EXPECT_THAT(saves(), ::testing::ElementsAre("POST " + kPath + R"( {"snooze":1})"));
}

TEST(StoreMisuse, IsRefusedAsProgrammingErrors) {
  StoreEnv env;
  EXPECT_THROW(env.store->configureStore("", kClientKey), std::invalid_argument);
  EXPECT_THROW(env.store->configureStore(kAppId, ""), std::invalid_argument);
  EXPECT_THROW(env.store->makeRecord(""), std::invalid_argument);
  auto o = env.store->makeRecord(kClass);
  EXPECT_THROW(o->writeKey("", 1), std::invalid_argument);
  EXPECT_THROW(o->writeKey("snooze", Value()), std::invalid_argument);
  // The bad arguments are refused before anything is sent, and making a record without saving it
  // causes no request either.
  EXPECT_EQ(env.server.requestCount(), 0u);
}

}  // namespace
}  // namespace bedwise::testing
