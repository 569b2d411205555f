// The application's thread edits a record the way the set-up press and the night editor do:
// writes, queues a save, and goes on changing the record's arrays in place while the saves run.
// Under ThreadSanitizer this finds any container a save thread reads; in every build it proves no
// change is lost: replaying what reached the service gives exactly the record's current values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/unit/store/StoreTestEnv.h"
#include "wire/Json.h"

namespace bedwise::testing {
namespace {

using wire::Value;

constexpr int kRounds = 300;

std::string alarmText(int round, int night) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d %02d%02d0", 1 + round % 12, round % 60, 1 + night, (round * 7) % 60);
  return buf;
}

TEST(SavesWhileTheRecordIsEdited, NoSaveReadsWhatTheCallerChangesAndNothingIsLost) {
  StoreEnv env;
  env.server.enqueue({201, R"({"objectId":"obj1","createdAt":"2026-03-01T00:00:00.000Z"})"});
  env.server.setDefaultReply({200, R"({"updatedAt":"2026-03-02T00:00:00.000Z"})"});
  auto o = env.store->makeRecord(kClass);
  o->writeKey("bedtimes", Value::array());
  o->writeKey("waketimes", Value::array());
  o->writeKey("alarms", Value::array(wire::Array(7, Value("1130007300"))));
  o->queueSave();

  for (int round = 0; round < kRounds; ++round) {
    // The set-up press: the wanted sleep, a save, then the histories refilled in place.
    o->writeKey("wantHrs", round % 12);
    o->writeKey("wantMins", Value(7.5f + static_cast<float>(round % 3)));
    o->writeKey("isSetUp", 1);
    o->queueSave();
    auto bedtimes = o->readKey("bedtimes").asArray();
    auto waketimes = o->readKey("waketimes").asArray();
    ASSERT_TRUE(bedtimes && waketimes);
    bedtimes->clear();
    waketimes->clear();
    for (int i = 0; i < 14; ++i) {
      const std::int64_t ms = 1772400000000 + std::int64_t{86400000} * i + round;
      bedtimes->emplace_back(dateFromMillis(ms));
      waketimes->emplace_back(dateFromMillis(ms + 27000000));
    }
    o->writeKey("bedtimes", Value(bedtimes));
    o->writeKey("waketimes", Value(waketimes));
    o->queueSave();
    o->writeKey("sleepDebt", Value(-10.7f + static_cast<float>(round)));
    o->queueSave();
    // The night editor: entry 0 changed in place and saved, then changed again at once; that
    // second change goes with a later save.
    auto alarms = o->readKey("alarms").asArray();
    ASSERT_EQ(alarms ? alarms->size() : 0u, 7u);
    (*alarms)[0] = Value(alarmText(round, 0));
    o->queueSave();
    (*alarms)[static_cast<std::size_t>(1 + round % 6)] = Value(alarmText(round, 1 + round % 6));
  }
  o->queueSave();
  o->waitForSaves();

  // Replay every request body, in order, as the service would keep it.
  wire::Dictionary held;
  for (const auto& r : env.server.requests()) {
    auto body = wire::parseValue(r.body);
    ASSERT_TRUE(body && body->asDictionary()) << r.body;
    for (const auto& [k, v] : *body->asDictionary()) held[k] = v;
  }
  for (const char* key : {"wantHrs", "wantMins", "isSetUp", "bedtimes", "waketimes", "sleepDebt", "alarms"}) {
    ASSERT_TRUE(held.count(key)) << key;
    EXPECT_EQ(wire::encodeText(held[key]), wire::encodeText(o->readKey(key))) << key;
  }
  EXPECT_LE(env.server.requestCount(), static_cast<std::size_t>(4 * kRounds + 2));
}

}  // namespace
}  // namespace bedwise::testing
