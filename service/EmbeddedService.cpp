/*
 * Runs the record service's request handler inside the calling process. Both constructors end in
 * one shared Core, over SQLite or over the storage given; transport hands out objects that share
 * it and pass each request straight to the handler within the caller's own call.
 */
#include "service/EmbeddedService.h"

#include <stdexcept>

#include "service/RequestHandler.h"
#include "service/SqliteStorage.h"

namespace bedwise::service {

namespace {

// The database and its handler live as long as the service or any transport handed out.
struct Core {
  Core(std::unique_ptr<Storage> storage, HandlerSettings settings)
      : db(std::move(storage)), handler(*db, std::move(settings)) {}
  // Declared before handler, which is built on *db: members are initialised in this order and
  // destroyed in reverse, so the handler goes first.
  std::unique_ptr<Storage> db;
  RequestHandler handler;
};

class InProcessTransport final : public wire::Transport {
 public:
  explicit InProcessTransport(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  wire::TransportResult perform(const wire::HttpRequest& request) override {
    wire::TransportResult result;
    result.response = core_->handler.handle(request);
    return result;
  }

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace

struct EmbeddedService::Impl {
  std::shared_ptr<Core> core;
};

EmbeddedService::EmbeddedService(const std::string& dataDir, const std::string& applicationId,
                                 const std::string& clientKey)
    : d_(std::make_unique<Impl>()) {
  // An empty dataDir would otherwise give the path /records.sqlite3, in the root directory.
  if (dataDir.empty()) throw std::runtime_error("no data directory for the record service");
  // SQLite creates a missing database file but not the directory it lies in.
  makeDirectories(dataDir);
  HandlerSettings settings;
  settings.applicationId = applicationId;
  settings.clientKey = clientKey;
  d_->core =
      std::make_shared<Core>(std::make_unique<SqliteStorage>(dataDir + "/" + kDatabaseFileName), std::move(settings));
}

EmbeddedService::EmbeddedService(std::unique_ptr<Storage> storage, const std::string& applicationId,
                                 const std::string& clientKey)
    : d_(std::make_unique<Impl>()) {
  // Checked here because Core dereferences the pointer to build its handler.
  if (!storage) throw std::runtime_error("no storage for the record service");
  HandlerSettings settings;
  settings.applicationId = applicationId;
  settings.clientKey = clientKey;
  d_->core = std::make_shared<Core>(std::move(storage), std::move(settings));
}

EmbeddedService::~EmbeddedService() = default;

std::shared_ptr<wire::Transport> EmbeddedService::transport() { return std::make_shared<InProcessTransport>(d_->core); }

}  // namespace bedwise::service
