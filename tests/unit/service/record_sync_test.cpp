// Nothing set is lost and nothing is overwritten with an older copy: the application's store with
// its journal of unacknowledged changes, against bedwise-server over loopback HTTP. Devices are
// separate stores (each with its own data directory) on one server; an unreachable service is an
// address nothing listens on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "record/SleepRecord.h"
#include "store/BackendClient.h"
#include "store/ChangeJournal.h"
#include "store/CurlTransport.h"
#include "store/InstallationId.h"
#include "store/RecordStore.h"
#include "tests/unit/service/ServiceTestSupport.h"

namespace bedwise::servicetest {
namespace {

using wire::Value;

const char* const kClass = "z0A1B2C3D4E5F60718293A4B5C6D7E8F9";
const char* const kNowhere = "http://127.0.0.1:1";  // refused at once: the service is down

// One device: a client and a store on its own data directory, its journal in it.
struct Device {
  Device(const std::string& address, const std::string& dataDir) : dataDir(dataDir) {
    store::ClientSettings settings;
    settings.serverAddress = address;
    settings.dataDirectory = dataDir;
    settings.osVersion = "test";
    settings.sleep = [](std::chrono::duration<double>) {};
    client = std::make_shared<store::BackendClient>(std::make_shared<store::CurlTransport>(), settings);
    store = std::make_unique<store::RecordStore>(client);
    store->configureStore(kAppId, kClientKey);
    store->setMergesBeforeWrite(true);
    warnings = store->keepJournal(journalPath());
  }
  std::string journalPath() const { return dataDir + "/journal"; }
  void save(const std::shared_ptr<store::StoredObject>& o) const {
    o->queueSave();
    o->waitForSaves();
    store->flushJournal();
  }
  std::string dataDir;
  std::shared_ptr<store::BackendClient> client;
  std::unique_ptr<store::RecordStore> store;
  std::vector<std::string> warnings;
};

Value nights(std::int64_t firstMs) {
  Value a = Value::array();
  for (int i = 0; i < 14; ++i) a.asArray()->push_back(Value(dateFromMillis(firstMs + i * 86'400'000LL)));
  return a;
}

class RecordSync : public ::testing::Test {
 protected:
  void SetUp() override {
    BEDWISE_REQUIRE_STORAGE();
    server = std::make_unique<ServerProcess>(dir.path() + "/service");
    // The device's record as the first launch makes it, with two histories.
    Device first(server->address(), dir.path() + "/a");
    auto made = first.store->makeRecord(kClass);
    for (auto& [k, v] : record::firstLaunchValues()) made->writeKey(k, v);
    made->writeKey(record::key::bedtimes, nights(1'765'000'000'000));
    made->writeKey(record::key::waketimes, nights(1'765'030'000'000));
    first.save(made);
    ASSERT_TRUE(made->objectId());
    objectId = *made->objectId();
  }

  std::shared_ptr<store::StoredObject> stored() {
    Device reader(server->address(), dir.path() + "/reader");
    return reader.store->fetchFirstRecord(kClass);
  }

  static Value element(const std::shared_ptr<store::StoredObject>& o, const char* key, std::size_t i) {
    auto a = o->readKey(key).asArray();
    return a && i < a->size() ? (*a)[i] : Value();
  }

  TempDir dir;
  std::unique_ptr<ServerProcess> server;
  std::string objectId;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(RecordSync, ChangesMadeWhileTheServiceIsDownReachItAfterTheDeviceRestarts) {
  const Value bedtime(dateFromMillis(1'766'000'000'000));
  auto device = std::make_unique<Device>(server->address(), dir.path() + "/b");
  auto record = device->store->fetchFirstRecord(kClass);
  ASSERT_NE(record, nullptr);
  server->stop(SIGKILL);  // the service goes away
  record->writeKey(record::key::bedtimeSet, 1);
  (*record->readKey(record::key::bedtimes).asArray())[13] = bedtime;
  record->writeKey(record::key::wantHrs, 6);
  device->save(record);  // fails: kept in the journal
  EXPECT_EQ(device->store->journaledKeys(),
            (std::set<std::string>{record::key::bedtimeSet, record::key::bedtimes, record::key::wantHrs}));
  record.reset();
  device.reset();  // the device quits (or is killed: the journal was flushed when the save was queued)
  ASSERT_NE(readFile(dir.path() + "/b/journal"), "");

  server = std::make_unique<ServerProcess>(dir.path() + "/service");  // back, on another port
  Device again(server->address(), dir.path() + "/b");
  auto fetched = again.store->fetchFirstRecord(kClass);
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->readKey(record::key::bedtimeSet), Value(1));
  EXPECT_EQ(element(fetched, record::key::bedtimes, 13), bedtime);
  fetched.reset();
  again.store->flushJournal();
  EXPECT_TRUE(again.store->journaledKeys().empty());
  EXPECT_FALSE(std::filesystem::exists(again.journalPath()));
  auto other = stored();
  EXPECT_EQ(other->readKey(record::key::wantHrs), Value(6));
  EXPECT_EQ(element(other, record::key::bedtimes, 13), bedtime);
}

// A device killed at each step of a save, then started again while another device has changed the
// same key since: the journal as that step left it is replayed.
TEST_F(RecordSync, AReplayAfterAKillAtEachStepOfASaveAppliesTheChangeOnce) {
  struct Step {
    const char* name;
    bool journaled;  // the change set reached the journal
    bool applied;    // the service applied its request (its answer never came back)
    int expected;    // wantHrs in the record at the end
  };
  const Step steps[] = {
      {"killed before the request went out", true, false, 6},
      // Applied at first, then another device set 9: the replay is answered from the first
      // outcome and does not put 6 back over it.
      {"killed after the service applied it, before its answer was read", true, true, 9},
      {"killed after the answer was read and the journal cleared", false, true, 9},
  };
  int run = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string deviceDir = dir.path() + "/step" + std::to_string(run++);
    std::filesystem::create_directories(deviceDir);
    store::JournalEntry entry;
    entry.sequence = 7;
    entry.requestId = store::randomUuid();
    entry.className = kClass;
    entry.objectId = objectId;
    entry.localId = "0";
    entry.values = {{record::key::wantHrs, "6"}};
    entry.bases = {{record::key::wantHrs, "8"}};
    {
      Device setUp(server->address(), deviceDir + "-setup");
      if (step.applied) {
        const auto answer = setUp.client->send(
            {"PUT", std::string("classes/") + kClass + "/" + objectId, R"({"wantHrs":6})", entry.requestId});
        ASSERT_TRUE(std::holds_alternative<Value>(answer));
      }
      auto other = setUp.store->fetchFirstRecord(kClass);
      other->writeKey(record::key::wantHrs, 9);  // another device, later
      setUp.save(other);
    }
    if (step.journaled) std::ofstream(deviceDir + "/journal") << store::journalText({entry});

    Device restarted(server->address(), deviceDir);
    EXPECT_TRUE(restarted.warnings.empty());
    auto fetched = restarted.store->fetchFirstRecord(kClass);
    ASSERT_NE(fetched, nullptr);
    EXPECT_EQ(fetched->readKey(record::key::wantHrs), Value(step.expected));
    EXPECT_EQ(stored()->readKey(record::key::wantHrs), Value(step.expected));
    EXPECT_TRUE(restarted.store->journaledKeys().empty());
    // Back to the first-launch value for the next step.
    fetched->writeKey(record::key::wantHrs, 8);
    restarted.save(fetched);
  }
}

TEST_F(RecordSync, ADamagedJournalLosesOnlyItsBadLines) {
  const std::string deviceDir = dir.path() + "/torn";
  std::filesystem::create_directories(deviceDir);
  store::JournalEntry first, second;
  first.sequence = 1;
  first.requestId = store::randomUuid();
  first.className = kClass;
  first.objectId = objectId;
  first.values = {{record::key::wantHrs, "5"}};
  second = first;
  second.sequence = 2;
  second.requestId = store::randomUuid();
  second.values = {{record::key::snooze, "12"}};
  std::string text = store::journalText({first, second});
  text += "0badc0de {\"seq\":3";  // a last line cut short by a power cut
  std::ofstream(deviceDir + "/journal") << text;

  Device device(server->address(), deviceDir);
  ASSERT_EQ(device.warnings.size(), 1u);
  EXPECT_NE(device.warnings[0].find("cut short"), std::string::npos) << device.warnings[0];
  auto fetched = device.store->fetchFirstRecord(kClass);
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->readKey(record::key::wantHrs), Value(5));
  EXPECT_EQ(fetched->readKey(record::key::snooze), Value(12));
}

TEST_F(RecordSync, AStaleCopyChangesOnlyWhatItsDeviceChanged) {
  Device a(server->address(), dir.path() + "/a"), b(server->address(), dir.path() + "/b");
  auto onA = a.store->fetchFirstRecord(kClass);
  auto onB = b.store->fetchFirstRecord(kClass);  // fetched now, used later: stale by then
  ASSERT_TRUE(onA && onB);
  const Value wake(dateFromMillis(1'766'030'000'000)), bed(dateFromMillis(1'766'000'000'000));

  (*onA->readKey(record::key::waketimes).asArray())[13] = wake;
  onA->writeKey(record::key::waketimeSet, 1);
  onA->writeKey(record::key::bedtimeSet, 0);
  a.save(onA);

  // B sets tonight's bedtime from its old copy and, as the home screen does, writes both histories
  // and both flags.
  (*onB->readKey(record::key::bedtimes).asArray())[13] = bed;
  onB->writeKey(record::key::waketimes, onB->readKey(record::key::waketimes));
  onB->writeKey(record::key::bedtimeSet, 1);
  onB->writeKey(record::key::waketimeSet, 0);
  b.save(onB);

  auto result = stored();
  EXPECT_EQ(element(result, record::key::waketimes, 13), wake);  // A's night stays
  EXPECT_EQ(element(result, record::key::bedtimes, 13), bed);    // B's is added
  EXPECT_EQ(result->readKey(record::key::waketimeSet), Value(1));
  EXPECT_EQ(result->readKey(record::key::bedtimeSet), Value(1));  // both changed it: the later wins
  // B's copy shows the flag it did not change as the service holds it.
  EXPECT_EQ(onB->readKey(record::key::waketimeSet), Value(1));
}

TEST_F(RecordSync, TwoDevicesChangingDifferentNightsInAnOutageBothKeepTheirChanges) {
  const Value wakeA(dateFromMillis(1'766'030'000'000)), bedB(dateFromMillis(1'765'900'000'000));
  {
    Device a(server->address(), dir.path() + "/a"), b(server->address(), dir.path() + "/b");
    auto onA = a.store->fetchFirstRecord(kClass);
    auto onB = b.store->fetchFirstRecord(kClass);
    ASSERT_TRUE(onA && onB);
    server->stop(SIGKILL);
    (*onA->readKey(record::key::waketimes).asArray())[13] = wakeA;
    onA->writeKey(record::key::wantHrs, 7);
    a.save(onA);
    (*onB->readKey(record::key::bedtimes).asArray())[12] = bedB;
    onB->writeKey(record::key::snooze, 15);
    b.save(onB);
  }  // both quit with their changes in their journals
  server = std::make_unique<ServerProcess>(dir.path() + "/service");
  for (const char* name : {"/b", "/a"}) {
    Device again(server->address(), dir.path() + name);
    ASSERT_NE(again.store->fetchFirstRecord(kClass), nullptr);
    EXPECT_TRUE(again.store->journaledKeys().empty());
  }
  auto result = stored();
  EXPECT_EQ(element(result, record::key::waketimes, 13), wakeA);
  EXPECT_EQ(element(result, record::key::bedtimes, 12), bedB);
  EXPECT_EQ(result->readKey(record::key::wantHrs), Value(7));
  EXPECT_EQ(result->readKey(record::key::snooze), Value(15));
}

// A certificate the client cannot verify is told as such, not as an unreachable service, and is not
// retried; the CA file given for the record service makes it trusted.
TEST(CertificateTrust, AnUntrustedCertificateIsSaidAsSuchAndTheCaFileTrustsIt) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  const std::string cert = dir.path() + "/tls.crt", key = dir.path() + "/tls.key";
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " 2>/dev/null";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a certificate here";
  ServerProcess server(dir.path() + "/service", {"--tls-cert", cert, "--tls-key", key});
  const std::string address = "https://127.0.0.1" + server.address().substr(server.address().rfind(':'));

  const auto clientWith = [&](std::string caFile, std::vector<store::ServiceNotice>& notices, int& waits) {
    store::ClientSettings settings;
    settings.serverAddress = address;
    settings.dataDirectory = dir.path() + "/client";
    settings.osVersion = "test";
    settings.sleep = [&waits](std::chrono::duration<double>) { ++waits; };
    auto client =
        std::make_shared<store::BackendClient>(std::make_shared<store::CurlTransport>(std::move(caFile)), settings);
    client->configure(kAppId, kClientKey);
    client->setServiceObserver([&notices](const store::ServiceNotice& n) { notices.push_back(n); });
    return client;
  };
  std::vector<store::ServiceNotice> notices;
  int waits = 0;
  const auto refused = clientWith({}, notices, waits)->send({"GET", std::string("classes/") + kClass, {}, {}});
  ASSERT_TRUE(std::holds_alternative<store::BackendError>(refused));
  EXPECT_EQ(std::get<store::BackendError>(refused).code, store::kErrorUntrustedPeer);
  EXPECT_EQ(waits, 0) << "a certificate problem is not retried";
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, store::ServiceNotice::Kind::Untrusted);
  EXPECT_NE(notices[0].detail.find("self-signed"), std::string::npos) << notices[0].detail;

  notices.clear();
  const auto answered = clientWith(cert, notices, waits)->send({"GET", std::string("classes/") + kClass, {}, {}});
  EXPECT_TRUE(std::holds_alternative<Value>(answered));
}

}  // namespace
}  // namespace bedwise::servicetest
