// Our record store, over libcurl, against parse-server on PostgreSQL: a device record's life from
// first launch through set-up and later edits, and the failures the store must turn into values.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PeerEnvironment.h"
#include "RawHttp.h"
#include "record/SleepRecord.h"
#include "store/BackendClient.h"
#include "store/CurlTransport.h"
#include "store/RecordStore.h"
#include "wire/Json.h"

namespace bedwise::peer {
namespace {

using wire::Value;

// Every wait the client asks for between attempts, without waiting.
struct RecordedWaits {
  // Guards seconds, so add and all may run on different threads. all returns a copy, which stays
  // valid after the lock is released.
  std::mutex mutex;
  std::vector<double> seconds;
  void add(double s) {
    std::lock_guard lock(mutex);
    seconds.push_back(s);
  }
  std::vector<double> all() {
    std::lock_guard lock(mutex);
    return seconds;
  }
};

// A second parse-server on the peer's database, which a test may stop while the client holds it.
class SecondPeer {
 public:
  // Waits in two stages: up to 600 polls 100 ms apart for the server's port file, then up to 300
  // for its health check. Running out of either leaves ready_ false instead of failing the test
  // here, so a test must check ready() before using the server.
  SecondPeer() {
    char dir[] = "/tmp/bedwise-second-peer.XXXXXX";
    if (!mkdtemp(dir)) return;
    dir_ = dir;
    // The child gets the main peer's credentials and database, so a record written through one
    // server can be read through the other.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "node", peer().serverScript},
        std::vector<std::string>{"PEER_APP_ID=" + peer().appId, "PEER_CLIENT_KEY=" + peer().clientKey,
                                 "PEER_MASTER_KEY=" + peer().masterKey, "PEER_DATABASE_URI=" + peer().databaseUri,
                                 "PEER_STATE_DIR=" + dir_},
        dir_ + "/server.log");
    // Also ends when the process dies, so a server that crashes at start does not cost the full
    // minute.
    for (int i = 0; i < 600 && process_->running(); ++i) {
      std::string port = readFile(dir_ + "/port");
      if (!port.empty()) {
        port_ = std::atoi(port.c_str());
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Skipped when no port was found. A known port does not yet mean that requests are answered,
    // hence the second wait.
    for (int i = 0; port_ && i < 300; ++i) {
      if (rawRequest("127.0.0.1", port_, "GET", "/1/health", {}, "").status == 200) {
        ready_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~SecondPeer() {
    // The process goes first, because its state directory and log lie in the directory removed
    // next.
    process_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool ready() const { return ready_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/1"; }
  // Needs a process, and there is none when mkdtemp failed, so call it only after ready() was
  // true.
  void stop() { process_->stop(); }
  std::string log() const { return readFile(dir_ + "/server.log"); }

 private:
  std::string dir_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
  bool ready_ = false;
};

class StoreAgainstPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    BEDWISE_REQUIRE_PEER();
    char dir[] = "/tmp/bedwise-store-peer.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dataDir_ = dir;
  }
  void TearDown() override {
    std::error_code ec;
    // googletest calls TearDown even when SetUp was skipped or failed, so the path can still be
    // empty.
    if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_, ec);
  }

  // Builds a store whose retry delays are recorded in waits_ instead of slept, with a fixed random
  // value so that they can be predicted. The sleep callback captures the fixture, so the store
  // must not outlive the test.
  std::unique_ptr<store::RecordStore> makeStore(const std::string& serverAddress, const std::string& clientKey) {
    store::ClientSettings settings;
    settings.serverAddress = serverAddress;
    settings.dataDirectory = dataDir_;
    settings.osVersion = "6.1.0 (peer test)";
    settings.sleep = [this](std::chrono::duration<double> d) { waits_.add(d.count()); };
    settings.random01 = [] { return 0.5; };
    auto client = std::make_shared<store::BackendClient>(std::make_shared<store::CurlTransport>(), settings);
    auto s = std::make_unique<store::RecordStore>(client);
    s->configureStore(peer().appId, clientKey);
    return s;
  }
  std::unique_ptr<store::RecordStore> makeStore() { return makeStore(peer().url, peer().clientKey); }

  // What the peer holds for the class, read around our client.
  nlohmann::json peerRecord(const std::string& cls) {
    // parse-server treats a POST whose body has _method GET as a query, here for at most one
    // record. The result is a JSON null when the class holds none.
    auto r = rawRequest(peer().host, peer().port, "POST", "/1/classes/" + cls,
                        protocolHeaders(peer().appId, peer().clientKey), R"({"limit":"1","_method":"GET"})");
    EXPECT_EQ(r.status, 200) << r.body;
    if (!r.json || !(*r.json)["results"].is_array() || (*r.json)["results"].empty()) return nullptr;
    return (*r.json)["results"][0];
  }

  std::string dataDir_;
  RecordedWaits waits_;
};

// Fourteen nights at uneven milliseconds, so a lost fraction would show.
Value fourteenNights(int hour) {
  wire::Array nights;
  for (int day = 0; day < 14; ++day) {
    // Day 0 at hour 22 is 22:00:00.001 UTC. Each later night adds a day, 61 seconds and 137 ms,
    // with the milliseconds wrapping at 1000, so night 13 at hour 6 falls at 06:13:13.782.
    std::int64_t ms = (1796083200LL + day * 86400LL + hour * 3600LL + day * 61) * 1000 + (day * 137 + 1) % 1000;
    nights.emplace_back(dateFromMillis(ms));
  }
  return Value::array(std::move(nights));
}

TEST_F(StoreAgainstPeer, DeviceRecordFromFirstLaunchThroughSetUpAndLaterEdits) {
  auto rs = makeStore();
  const std::string cls = freshClassName();

  // First launch: nothing there yet.
  EXPECT_EQ(rs->countRecords(cls), 0);
  EXPECT_EQ(rs->fetchFirstRecord(cls), nullptr);

  auto created = rs->makeRecord(cls);
  for (auto& [key, value] : record::firstLaunchValues()) created->writeKey(key, value);
  created->queueSave();
  // The id is assigned by the server, so it can be checked only after the queued save has
  // finished.
  created->waitForSaves();
  ASSERT_TRUE(created->objectId().has_value()) << "the create did not reach the peer";
  EXPECT_FALSE(created->isNew());
  EXPECT_EQ(rs->countRecords(cls), 1);

  auto fetched = rs->fetchFirstRecord(cls);
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->objectId(), created->objectId());
  for (auto& [key, value] : record::firstLaunchValues()) {
    EXPECT_EQ(fetched->readKey(key), value) << key;
  }
  EXPECT_EQ(peerRecord(cls).size(), 14u + 3u) << "fourteen keys, objectId and two times: " << peerRecord(cls).dump();

  // Set-up: fourteen dates in each history, to the millisecond.
  const Value bedtimes = fourteenNights(22), waketimes = fourteenNights(6);
  fetched->writeKey(record::key::bedtimes, bedtimes);
  fetched->writeKey(record::key::waketimes, waketimes);
  fetched->writeKey(record::key::isSetUp, 1);
  fetched->writeKey(record::key::sleepDebt, -3);
  fetched->queueSave();
  fetched->waitForSaves();
  auto afterSetUp = rs->fetchFirstRecord(cls);
  ASSERT_NE(afterSetUp, nullptr);
  EXPECT_EQ(afterSetUp->readKey(record::key::bedtimes), bedtimes);
  EXPECT_EQ(afterSetUp->readKey(record::key::waketimes), waketimes);
  EXPECT_EQ(afterSetUp->readKey(record::key::sleepDebt), Value(-3));

  // Another holder changes sleepDebt; an in-place edit of alarms here must not send sleepDebt back.
  auto other = rs->fetchFirstRecord(cls);
  ASSERT_NE(other, nullptr);
  other->writeKey(record::key::sleepDebt, 4);
  other->queueSave();
  other->waitForSaves();
  // The element is replaced through the pointer from asArray, with no writeKey call, so the check
  // passes only if the save notices the changed array by itself.
  auto alarms = afterSetUp->readKey(record::key::alarms).asArray();
  ASSERT_TRUE(alarms && alarms->size() == 7);
  (*alarms)[0] = Value("0915006300");
  // This record still holds sleepDebt -3 while the peer has 4. Sending every key would put -3
  // back.
  afterSetUp->queueSave();
  afterSetUp->waitForSaves();
  auto held = peerRecord(cls);
  EXPECT_EQ(held["alarms"][0], "0915006300") << held.dump();
  EXPECT_EQ(held["alarms"].size(), 7u);
  EXPECT_EQ(held["sleepDebt"], 4) << "the alarms save carried more than alarms";

  // A real sleepDebt after an integer one: the peer's Number column takes both.
  afterSetUp->writeKey(record::key::sleepDebt, -2.75);
  afterSetUp->queueSave();
  afterSetUp->waitForSaves();
  auto last = rs->fetchFirstRecord(cls);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->readKey(record::key::sleepDebt), Value(-2.75));
  // -2.75 has an exact binary form, so reading it as a float loses nothing.
  EXPECT_FLOAT_EQ(record::readFloat(last.get(), record::key::sleepDebt), -2.75f);
  EXPECT_EQ(last->readKey(record::key::alarms), afterSetUp->readKey(record::key::alarms));
  EXPECT_EQ(rs->countRecords(cls), 1) << "saves of a stored record must update it, not make another";
  EXPECT_TRUE(waits_.all().empty()) << "nothing should have been retried";
}

TEST_F(StoreAgainstPeer, WrongClientKeyFailsAtOnceWithoutRetrying) {
  auto rs = makeStore(peer().url, randomKey());
  const std::string cls = freshClassName();
  // -1 means the count failed, unlike the 0 of an empty class.
  EXPECT_EQ(rs->countRecords(cls), -1);
  EXPECT_EQ(rs->fetchFirstRecord(cls), nullptr);

  auto record = rs->makeRecord(cls);
  record->writeKey(record::key::snooze, 5);
  record->queueSave();
  record->waitForSaves();
  EXPECT_TRUE(record->isNew()) << "a refused create leaves the record new";
  EXPECT_EQ(record->readKey(record::key::snooze), Value(5)) << "the refused change stays pending";
  EXPECT_TRUE(waits_.all().empty()) << "a 403 is final, yet the client waited to retry";
  // This read uses the correct key, so null means that nothing was created, not that the read was
  // refused.
  EXPECT_EQ(peerRecord(cls), nullptr);
}

TEST_F(StoreAgainstPeer, StoppedPeerGetsFiveAttemptsThenMinusOne) {
  SecondPeer second;
  ASSERT_TRUE(second.ready()) << "the second parse-server did not start:\n" << second.log();
  auto rs = makeStore(second.url(), peer().clientKey);
  const std::string cls = freshClassName();
  // Proves that the server answers first, so the later -1 comes from the stop.
  ASSERT_EQ(rs->countRecords(cls), 0) << "the running peer should answer";

  // Stopped while the client may still hold a kept-alive connection to it.
  second.stop();
  EXPECT_EQ(rs->countRecords(cls), -1);
  // Five attempts: four waits of d, 2d, 4d and 8d with d = 1 + r = 1.5 s.
  EXPECT_EQ(waits_.all(), (std::vector<double>{1.5, 3.0, 6.0, 12.0}));
  // waits_ is not cleared between calls, so the fetch's four waits add to the count's four and
  // make 8.
  EXPECT_EQ(rs->fetchFirstRecord(cls), nullptr);
  EXPECT_EQ(waits_.all().size(), 8u) << "the fetch gets its own five attempts";
}

// Two devices on one record, both changing different nights while the service is down, both
// quitting; when it answers again each start sends what its journal kept, merged with the other's.
TEST_F(StoreAgainstPeer, TwoDevicesChangingDifferentNightsInAnOutageBothKeepTheirChanges) {
  const std::string cls = freshClassName();
  {
    auto rs = makeStore();
    auto made = rs->makeRecord(cls);
    for (auto& [key, value] : record::firstLaunchValues()) made->writeKey(key, value);
    made->writeKey(record::key::bedtimes, fourteenNights(22));
    made->writeKey(record::key::waketimes, fourteenNights(6));
    made->queueSave();
    made->waitForSaves();
    ASSERT_TRUE(made->objectId().has_value());
  }
  const Value wakeA(dateFromMillis(1797000000123)), bedB(dateFromMillis(1796900000456));
  // Each name has its own journal file in dataDir_, which outlasts the store. Calling this again
  // with the same name therefore acts as a restart of that device.
  const auto device = [this](const std::string& address, const char* name) {
    auto rs = makeStore(address, peer().clientKey);
    rs->setMergesBeforeWrite(true);
    rs->keepJournal(dataDir_ + "/" + name + "-unsent-changes");
    return rs;
  };
  {
    SecondPeer second;  // the service both devices reach, on the peer's database
    ASSERT_TRUE(second.ready()) << "the second parse-server did not start:\n" << second.log();
    auto a = device(second.url(), "a"), b = device(second.url(), "b");
    // Both fetch before the stop, so each starts from the same record and knows nothing of the
    // other's edit.
    auto onA = a->fetchFirstRecord(cls), onB = b->fetchFirstRecord(cls);
    ASSERT_TRUE(onA && onB);
    second.stop();
    (*onA->readKey(record::key::waketimes).asArray())[13] = wakeA;
    onA->writeKey(record::key::wantHrs, 7);
    onA->queueSave();
    onA->waitForSaves();
    (*onB->readKey(record::key::bedtimes).asArray())[12] = bedB;
    onB->writeKey(record::key::snooze, 15);
    onB->queueSave();
    onB->waitForSaves();
    // Both journals are flushed before the scope ends and destroys the stores, since the restarted
    // devices have only those files to recover the edits from.
    a->flushJournal();
    b->flushJournal();
  }
  // b sends first, so a then meets a record that has changed since its own fetch and has to merge.
  for (const char* name : {"b", "a"}) {  // back: each device starts again
    // The main peer's address works here because the stopped server used the same database.
    auto again = device(peer().url, name);
    ASSERT_NE(again->fetchFirstRecord(cls), nullptr);
    again->flushJournal();
    EXPECT_TRUE(again->journaledKeys().empty()) << name;
  }
  // Device a changed waketimes[13] and wantHrs, b changed bedtimes[12] and snooze. If a, sending
  // last, wrote its whole old record, b's two changes would be lost.
  auto held = peerRecord(cls);
  EXPECT_EQ(held["waketimes"][13]["iso"], "2026-12-11T14:40:00.123Z") << held.dump();
  EXPECT_EQ(held["bedtimes"][12]["iso"], "2026-12-10T10:53:20.456Z") << held.dump();
  EXPECT_EQ(held["wantHrs"], 7);
  EXPECT_EQ(held["snooze"], 15);
  EXPECT_EQ(held["bedtimes"][13], wire::encodeValue(fourteenNights(22).asArray()->at(13))) << "others untouched";
}

}  // namespace
}  // namespace bedwise::peer
