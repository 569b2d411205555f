/*
 * Sets up one client and one store against a local server for a single test. The constructor fills
 * the settings first, builds the client from them and the store on that client, then configures
 * the application, so a test can queue replies and send at once. Tests that need other settings
 * change them and build a second client.
 */
#pragma once
// A record store over real HTTP: CurlTransport to a TestHttpServer on 127.0.0.1, a private data
// directory, and retry waits recorded instead of slept.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/BackendClient.h"
#include "store/CurlTransport.h"
#include "store/RecordStore.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace bedwise::testing {

inline constexpr const char* kAppId = "AppIdAppIdAppIdAppIdAppIdAppIdAppIdAppId";
inline constexpr const char* kClientKey = "KeyKeyKeyKeyKeyKeyKeyKeyKeyKeyKeyKeyKeyK";
inline constexpr const char* kClass = "z0A1B2C3D4E5F60718293A4B5C6D7E8F9";

struct StoreEnv {
  explicit StoreEnv(const std::string& serverPath = "/", const std::string& dataDir = {}) {
    settings.serverAddress = server.address() + serverPath;
    // A directory passed in outlives this object, so two environments in turn can share its files.
    settings.dataDirectory = dataDir.empty() ? dir.path() + "/client" : dataDir;
    settings.osVersion = "6.1.0 (#1 SMP test)";
    settings.appBuildVersion = "42";
    settings.appDisplayVersion = "1.0.0";
    settings.random01 = [] { return 0.5; };
    settings.sleep = [this](std::chrono::duration<double> d) {
      std::lock_guard lock(waitsMutex);
      waits.push_back(d.count());
    };
    client = std::make_shared<store::BackendClient>(std::make_shared<store::CurlTransport>(), settings);
    store = std::make_unique<store::RecordStore>(client);
    store->configureStore(kAppId, kClientKey);
  }

  std::vector<double> recordedWaits() {
    std::lock_guard lock(waitsMutex);
    return waits;
  }

  // Members are destroyed in reverse order: store and client go before the waits, settings and
  // server they use.
  TestHttpServer server;
  TempDir dir;
  store::ClientSettings settings;
  std::mutex waitsMutex;
  std::vector<double> waits;
  std::shared_ptr<store::BackendClient> client;
  std::unique_ptr<store::RecordStore> store;
};

}  // namespace bedwise::testing
