#pragma once
// A real store for screen tests: the embedded record service on a temporary directory, the client
// over its in-process transport, a manual clock and a notification scheduler on the same directory.
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "platform/Clock.h"
#include "platform/NotificationScheduler.h"
#include "record/SleepRecord.h"
#include "screens/ScreenContext.h"
#include "service/EmbeddedService.h"
#include "store/BackendClient.h"
#include "store/RecordStore.h"

namespace bedwise::testing {

class ScreenFixture {
 public:
  static constexpr const char* kAppId = "TestAppId0123456789012345678901234567890";
  static constexpr const char* kClientKey = "TestClientKey012345678901234567890123456";
  static constexpr const char* kVendorId = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

  explicit ScreenFixture(Date start) : clock(start) {
    connect();
    notifications = std::make_unique<platform::NotificationScheduler>(clock, dir.path() + "/notifications");
    context.clock = &clock;
    context.notifications = notifications.get();
    context.vendorIdentifier = kVendorId;
    context.articleAddress = "https://example.org/why-sleep-matters";
    context.openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
  }

  // The program started again on the same data: a new service on the same database, a new client.
  // Records fetched before belong to the old store and must be dropped first.
  void restart() {
    store.reset();
    client.reset();
    service.reset();
    connect();
  }

  std::string className() const { return context.getUnique(); }

  // Stores the device record: the first-launch values with some keys replaced; waits for the save.
  std::shared_ptr<store::StoredObject> createRecord(
      std::initializer_list<std::pair<const char*, wire::Value>> overrides = {}) {
    auto r = store->makeRecord(className());
    for (auto& [k, v] : record::firstLaunchValues()) r->writeKey(k, v);
    for (const auto& [k, v] : overrides) r->writeKey(k, v);
    r->queueSave();
    r->waitForSaves();
    return r;
  }

  // A fresh copy of the stored record, as another screen would see it.
  std::shared_ptr<store::StoredObject> fetch() { return store->fetchFirstRecord(className()); }

  // Another device on the same record service: this fixture's client (its own data directory and
  // journal) talks to the other fixture's service, and merges its changes as a device sharing a
  // record does.
  void shareServiceOf(ScreenFixture& other) {
    store.reset();
    client.reset();
    service.reset();
    const std::string path = dir.path().toStdString();
    store::ClientSettings settings;
    settings.serverAddress = service::EmbeddedService::kAddress;
    settings.dataDirectory = path + "/client";
    settings.osVersion = "test";
    settings.sleep = [](std::chrono::duration<double>) {};
    client = std::make_shared<store::BackendClient>(other.service->transport(), settings);
    store = std::make_unique<store::RecordStore>(client);
    store->configureStore(kAppId, kClientKey);
    store->keepJournal(path + "/unsent-changes");
    store->setMergesBeforeWrite(true);
    other.store->setMergesBeforeWrite(true);
    context.store = store.get();
    context.sharedServer = other.context.sharedServer = true;
  }

  // The embedded service on the fixture's directory and a client of it, as the program starts them.
  void connect() {
    const std::string path = dir.path().toStdString();
    service = std::make_unique<service::EmbeddedService>(path + "/service", kAppId, kClientKey);
    store::ClientSettings settings;
    settings.serverAddress = service::EmbeddedService::kAddress;
    settings.dataDirectory = path + "/client";
    settings.osVersion = "test";
    settings.sleep = [](std::chrono::duration<double>) {};  // retries must not slow the tests
    client = std::make_shared<store::BackendClient>(service->transport(), settings);
    store = std::make_unique<store::RecordStore>(client);
    store->configureStore(kAppId, kClientKey);
    context.store = store.get();
  }

  QTemporaryDir dir;
  platform::ManualClock clock;
  std::unique_ptr<service::EmbeddedService> service;
  std::shared_ptr<store::BackendClient> client;
  std::unique_ptr<store::RecordStore> store;
  std::unique_ptr<platform::NotificationScheduler> notifications;
  screens::ScreenContext context;
  std::vector<QUrl> openedUrls;
};

}  // namespace bedwise::testing
