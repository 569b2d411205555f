// The launch against a real embedded record service: what it creates, what a second launch sends,
// what a failed count leaves alone, and the record class name.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>

#include <QSignalSpy>

#include "AppStoreFixture.h"
#include "app/start/AppDelegate.h"
#include "record/SleepRecord.h"
#include "wire/Json.h"

namespace bedwise::app {
namespace {

using testing::AppStoreFixture;
using F = AppStoreFixture;

// The stored object as the service sends it, with its bookkeeping fields.
wire::Json rawRecord(store::RecordStore& reader) {
  // Asks for the class over the plain client, because a fetched record would not show the fields
  // the service adds.
  const auto answer = reader.client().send({"GET", std::string("classes/") + F::kClassName});
  const auto* value = std::get_if<wire::Value>(&answer);
  if (!value) return {};
  const wire::Json json = wire::encodeValue(*value);
  // A failed request and a class without objects both give an empty object, so callers check for a
  // field before relying on the rest.
  if (!json.contains("results") || json["results"].empty()) return {};
  return json["results"][0];
}

std::set<std::string> recordKeys(const wire::Json& object) {
  // The service adds these four to a stored object. Without them, what is left can be compared
  // with the keys the launch wrote.
  static const std::set<std::string> bookkeeping{"objectId", "createdAt", "updatedAt", "ACL"};
  std::set<std::string> keys;
  for (const auto& [k, v] : object.items())
    if (!bookkeeping.count(k)) keys.insert(k);
  return keys;
}

// Starts the launch and runs the event loop until it has finished (the count answered and, on a
// first launch, the record's save queued).
bool launch(AppDelegate& delegate) {
  QSignalSpy finished(&delegate, &AppDelegate::launchFinished);
  EXPECT_TRUE(delegate.didFinishLaunching());
  // The count may be answered before the event loop runs. The flag is asked first, since wait()
  // would then sit out its ten seconds for a signal already sent.
  return delegate.launchHasFinished() || finished.wait(10000);
}

TEST(Launch, FirstLaunchMakesOneRecordWithTheFirstLaunchValuesAndDoesNotWaitForItsSave) {
  F f;
  auto store = f.makeStore();
  AppDelegate delegate(*store, F::kVendorId, F::kAppId, F::kClientKey);
  // Held before the launch begins, so the new record's save cannot slip through first.
  f.transport->holdSaves(true);

  // The save is held: a launch that waited for it would never finish.
  const bool finished = launch(delegate);
  auto reader = f.makeReader();
  // Zero here shows that the launch finished with the save still outstanding, not that the save
  // was quick.
  const auto countWhileHeld = reader->countRecords(F::kClassName);
  // Let go before the assertion, which would otherwise leave the test with a save still held.
  f.transport->holdSaves(false);
  ASSERT_TRUE(finished) << "the launch waited for the save of the new record";
  EXPECT_EQ(countWhileHeld, 0);
  ASSERT_NE(delegate.createdRecord(), nullptr);
  // The save is only queued when the launch finishes, so reading the record without this wait
  // could find nothing.
  delegate.createdRecord()->waitForSaves();

  EXPECT_EQ(reader->countRecords(F::kClassName), 1);
  const auto fetched = reader->fetchFirstRecord(F::kClassName);
  ASSERT_NE(fetched, nullptr);
  std::set<std::string> expectedKeys;
  for (const auto& [key, value] : record::firstLaunchValues()) {
    expectedKeys.insert(key);
    EXPECT_EQ(fetched->readKey(key), value) << key;
  }
  EXPECT_EQ(expectedKeys.size(), 14u);
  // The loop finds missing or wrong values, and comparing the sets also finds keys that nobody
  // asked for.
  EXPECT_EQ(recordKeys(rawRecord(*reader)), expectedKeys);
  const auto alarms = fetched->readKey(record::key::alarms).asArray();
  ASSERT_NE(alarms, nullptr);
  EXPECT_EQ(alarms->size(), 7u);
}

TEST(Launch, SecondLaunchOnlyCountsAndWritesNothing) {
  F f;
  auto first = f.makeStore();
  AppDelegate firstLaunch(*first, F::kVendorId, F::kAppId, F::kClientKey);
  ASSERT_TRUE(launch(firstLaunch));
  ASSERT_NE(firstLaunch.createdRecord(), nullptr);
  firstLaunch.createdRecord()->waitForSaves();
  auto reader = f.makeReader();
  const auto before = rawRecord(*reader);
  ASSERT_TRUE(before.contains("updatedAt"));

  // Forgets the first launch's requests and the reader's, so that those counted below belong to
  // the second launch.
  f.transport->clear();
  auto second = f.makeStore("client-second");
  AppDelegate secondLaunch(*second, F::kVendorId, F::kAppId, F::kClientKey);
  ASSERT_TRUE(launch(secondLaunch));
  EXPECT_EQ(secondLaunch.createdRecord(), nullptr);
  // A save wrongly queued by this launch would be sent by now and would show up in the list.
  second->waitForAllSaves();

  const auto requests = f.transport->requests();
  ASSERT_EQ(requests.size(), 1u) << "the second launch sent more than its count";
  EXPECT_TRUE(testing::isRead(requests[0])) << requests[0].method << " " << requests[0].body;
  EXPECT_NE(requests[0].body.find("\"count\""), std::string::npos) << requests[0].body;
  EXPECT_EQ(reader->countRecords(F::kClassName), 1);
  // An unchanged time of update rules out a write that left the values as they were.
  EXPECT_EQ(rawRecord(*reader)["updatedAt"], before["updatedAt"]);
}

TEST(Launch, ACountThatFailsMakesNoRecord) {
  F f;
  auto store = f.makeStore();
  // With a wrong client key the count is refused. Taking that for a count of zero would add a
  // second record for someone who already has one.
  AppDelegate delegate(*store, F::kVendorId, F::kAppId, "WrongKey0123456789012345678901234567890");
  // The launch still has to finish: a failed count must not keep the application from starting.
  ASSERT_TRUE(launch(delegate));
  EXPECT_EQ(delegate.createdRecord(), nullptr);
  store->waitForAllSaves();
  for (const auto& r : f.transport->requests()) EXPECT_TRUE(testing::isRead(r)) << r.method << " " << r.body;
  EXPECT_EQ(f.makeReader()->countRecords(F::kClassName), 0);
}

TEST(Launch, RecordClassNameIsZAndTheVendorIdentifiersDigits) {
  F f;
  auto store = f.makeStore();
  AppDelegate delegate(*store, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", F::kAppId, F::kClientKey);
  // The identifier has 36 characters. Without its four hyphens 32 remain, and the "z" in front
  // makes 33.
  EXPECT_EQ(delegate.getUnique(), "z0A1B2C3D4E5F60718293A4B5C6D7E8F9");
  EXPECT_EQ(delegate.getUnique().size(), 33u);
}

}  // namespace
}  // namespace bedwise::app
