#pragma once
// A record service for launch tests: the embedded service on a temporary directory, reached through
// a transport that records every request and can hold back the saves, so a test sees what the
// launch sends and whether it waits for it.
#include <QTemporaryDir>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/EmbeddedService.h"
#include "store/BackendClient.h"
#include "store/RecordStore.h"
#include "wire/Http.h"

namespace bedwise::testing {

// Reads with parameters (a count, a find) travel as a POST that names GET in "_method"; saves are
// a POST (create) or a PUT (update).
inline bool isRead(const wire::HttpRequest& request) {
  return request.method == "GET" || request.body.find("\"_method\":\"GET\"") != std::string::npos;
}

class RecordingTransport final : public wire::Transport {
 public:
  explicit RecordingTransport(std::shared_ptr<wire::Transport> inner) : inner_(std::move(inner)) {}

  wire::TransportResult perform(const wire::HttpRequest& request) override {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    if (!isRead(request)) held_.wait(lock, [this] { return !holdSaves_; });
    lock.unlock();
    return inner_->perform(request);
  }

  void holdSaves(bool hold) {
    {
      std::lock_guard lock(mutex_);
      holdSaves_ = hold;
    }
    held_.notify_all();
  }
  std::vector<wire::HttpRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

 private:
  std::shared_ptr<wire::Transport> inner_;
  mutable std::mutex mutex_;
  std::condition_variable held_;
  bool holdSaves_ = false;
  std::vector<wire::HttpRequest> requests_;
};

struct AppStoreFixture {
  static constexpr const char* kAppId = "AppTestId0123456789012345678901234567890";
  static constexpr const char* kClientKey = "AppTestKey012345678901234567890123456789";
  static constexpr const char* kVendorId = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
  static constexpr const char* kClassName = "z0A1B2C3D4E5F60718293A4B5C6D7E8F9";

  AppStoreFixture() {
    service = std::make_unique<service::EmbeddedService>(dir.path().toStdString() + "/service", kAppId, kClientKey);
    transport = std::make_shared<RecordingTransport>(service->transport());
  }

  // A store as the program makes it, not yet configured: the launch does that.
  std::unique_ptr<store::RecordStore> makeStore(const std::string& clientDir = "client") {
    store::ClientSettings settings;
    settings.serverAddress = service::EmbeddedService::kAddress;
    settings.dataDirectory = dir.path().toStdString() + "/" + clientDir;
    settings.osVersion = "test";
    settings.sleep = [](std::chrono::duration<double>) {};  // retries must not slow the tests
    return std::make_unique<store::RecordStore>(std::make_shared<store::BackendClient>(transport, settings));
  }

  // A separate, configured store that reads what the service holds.
  std::unique_ptr<store::RecordStore> makeReader() {
    auto s = makeStore("reader");
    s->configureStore(kAppId, kClientKey);
    return s;
  }

  QTemporaryDir dir;
  std::unique_ptr<service::EmbeddedService> service;
  std::shared_ptr<RecordingTransport> transport;
};

}  // namespace bedwise::testing
