// The life of a device record through the application's own client (RecordStore over
// BackendClient), against the embedded service in-process and against bedwise-server over
// loopback HTTP with libcurl: the same steps must give the same results on both.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "record/SleepLog.h"
#include "record/SleepRecord.h"
#include "service/EmbeddedService.h"
#include "store/BackendClient.h"
#include "store/CurlTransport.h"
#include "store/RecordStore.h"
#include "tests/unit/service/ServiceTestSupport.h"

namespace bedwise::servicetest {
namespace {

using wire::Value;

const char* const kClass = "z0A1B2C3D4E5F60718293A4B5C6D7E8F9";

enum class Backend { Embedded, Server };

class RecordLife : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    BEDWISE_REQUIRE_STORAGE();
    std::shared_ptr<wire::Transport> transport;
    store::ClientSettings settings;
    if (GetParam() == Backend::Embedded) {
      embedded = std::make_unique<service::EmbeddedService>(openStorage(dir.path() + "/service"), kAppId, kClientKey);
      transport = embedded->transport();
      settings.serverAddress = service::EmbeddedService::kAddress;
    } else {
      server = std::make_unique<ServerProcess>(dir.path() + "/service");
      transport = std::make_shared<store::CurlTransport>();
      settings.serverAddress = server->address() + "/parse";  // its own path is replaced by /1/...
    }
    settings.dataDirectory = dir.path() + "/client";
    settings.osVersion = "test";
    settings.sleep = [](std::chrono::duration<double>) {};
    client = std::make_shared<store::BackendClient>(transport, settings);
    store = std::make_unique<store::RecordStore>(client);
    store->configureStore(kAppId, kClientKey);
  }

  // Saves and waits, as the next screen to load would find it.
  void save(const std::shared_ptr<store::StoredObject>& o) {
    o->queueSave();
    o->waitForSaves();
  }

  TempDir dir;
  std::unique_ptr<service::EmbeddedService> embedded;
  std::unique_ptr<ServerProcess> server;
  std::shared_ptr<store::BackendClient> client;
  std::unique_ptr<store::RecordStore> store;
};

TEST_P(RecordLife, FromFirstLaunchThroughUpdates) {
  // First launch: no record, so one is made with the first-launch values.
  ASSERT_EQ(store->countRecords(kClass), 0);
  EXPECT_EQ(store->fetchFirstRecord(kClass), nullptr);
  auto made = store->makeRecord(kClass);
  for (auto& [k, v] : record::firstLaunchValues()) made->writeKey(k, v);
  save(made);
  ASSERT_TRUE(made->objectId().has_value());
  EXPECT_FALSE(made->isNew());
  EXPECT_EQ(store->countRecords(kClass), 1);

  // A screen fetches it: every first-launch value is there with its type.
  auto screen = store->fetchFirstRecord(kClass);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->objectId(), made->objectId());
  for (auto& [k, v] : record::firstLaunchValues()) EXPECT_EQ(screen->readKey(k), v) << k;

  // Numbers (an integer key given a real), arrays of dates, and an in-place change of alarms.
  screen->writeKey(record::key::wantHrs, 9);
  screen->writeKey(record::key::sleepDebt, -1.75);
  Value bedtimes = Value::array();
  for (int i = 0; i < 14; ++i)
    bedtimes.asArray()->push_back(Value(dateFromMillis(1'765'000'000'123 + i * 86'400'000LL)));
  screen->writeKey(record::key::bedtimes, bedtimes);
  save(screen);
  record::readArray(screen.get(), record::key::alarms)->at(0) = Value("2245006450");
  save(screen);

  // Another screen loading later sees all of it, and a second save of one key leaves the rest.
  auto later = store->fetchFirstRecord(kClass);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(record::readInt(later.get(), record::key::wantHrs), 9);
  EXPECT_FLOAT_EQ(record::readFloat(later.get(), record::key::sleepDebt), -1.75f);
  EXPECT_EQ(later->readKey(record::key::bedtimes), bedtimes);
  auto alarms = record::readArray(later.get(), record::key::alarms);
  ASSERT_EQ(alarms->size(), 7u);
  EXPECT_EQ(record::textAt(alarms, 0), "2245006450");
  EXPECT_EQ(record::textAt(alarms, 1), record::kFirstLaunchAlarm);
  later->writeKey(record::key::isSleeping, 1);
  save(later);
  auto last = store->fetchFirstRecord(kClass);
  EXPECT_EQ(record::readInt(last.get(), record::key::isSleeping), 1);
  EXPECT_EQ(record::readInt(last.get(), record::key::wantHrs), 9);
  EXPECT_EQ(last->readKey(record::key::bedtimes), bedtimes);
}

// The sleep log keeps one key a night for as long as the person uses Bedwise: years of nights, one
// save a night, and a backup of them restored in one save, are all taken and read back.
TEST_P(RecordLife, YearsOfNightsAreKeptOneANightAndInOneSave) {
  auto record = store->makeRecord(kClass);
  for (auto& [k, v] : record::firstLaunchValues()) record->writeKey(k, v);
  save(record);
  using namespace std::chrono;
  const auto nightOf = [](int n) {
    const record::Evening evening{sys_days(year(2024) / January / 1) + days(n)};
    const std::int64_t bed = 1'704'150'000 + n * 86'400LL;
    return std::pair(record::nightKey(evening),
                     Value(std::to_string(bed) + " " + std::to_string(bed + 28'800) + " - - passed"));
  };
  constexpr int kLived = 400, kRestored = 1200;
  for (int day = 0; day < kLived; ++day) {
    const auto [key, value] = nightOf(day);
    record->writeKey(key, value);
    save(record);
  }
  // Three more years at once, as restoring a backup writes them.
  for (int day = kLived; day < kLived + kRestored; ++day) {
    const auto [key, value] = nightOf(day);
    record->writeKey(key, value);
  }
  save(record);
  auto read = store->fetchFirstRecord(kClass);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(record::nightKeys(*read).size(), static_cast<std::size_t>(kLived + kRestored));
  for (int day : {0, kLived - 1, kLived, kLived + kRestored - 1}) {
    const auto [key, value] = nightOf(day);
    EXPECT_EQ(read->readKey(key), value) << key;
  }
}

TEST_P(RecordLife, TheFirstRecordStaysFirstWhenADuplicateAppears) {
  auto first = store->makeRecord(kClass);
  first->writeKey(record::key::wantHrs, 7);
  save(first);
  auto duplicate = store->makeRecord(kClass);  // e.g. two launches racing on a new device
  duplicate->writeKey(record::key::wantHrs, 8);
  save(duplicate);
  EXPECT_EQ(store->countRecords(kClass), 2);
  for (int i = 0; i < 3; ++i) {
    auto fetched = store->fetchFirstRecord(kClass);
    ASSERT_NE(fetched, nullptr);
    EXPECT_EQ(fetched->objectId(), first->objectId());
  }
}

TEST_P(RecordLife, AWrongKeyGivesNoCountAndNoRecord) {
  auto other = std::make_shared<store::BackendClient>(
      GetParam() == Backend::Embedded ? embedded->transport() : std::make_shared<store::CurlTransport>(), [&] {
        store::ClientSettings s;
        s.serverAddress = GetParam() == Backend::Embedded ? service::EmbeddedService::kAddress : server->address();
        s.dataDirectory = dir.path() + "/other-client";
        s.osVersion = "test";
        s.sleep = [](std::chrono::duration<double>) {};
        return s;
      }());
  store::RecordStore wrong(other);
  wrong.configureStore(kAppId, "NotTheClientKeyNotTheClientKeyNotTheClie");
  EXPECT_EQ(wrong.countRecords(kClass), -1);
  EXPECT_EQ(wrong.fetchFirstRecord(kClass), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordLife, ::testing::Values(Backend::Embedded, Backend::Server),
                         [](const auto& info) { return info.param == Backend::Embedded ? "Embedded" : "Server"; });

}  // namespace
}  // namespace bedwise::servicetest
