#pragma once
// The way to the device's record: the record service (embedded, or a remote server through the
// HTTPS module), the backend client and the store, and the vendor identifier that names the
// record. Shared by the windowed program and its command-line record commands.
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "app/start/DeploymentSettings.h"

namespace bedwise::service {
class EmbeddedService;
}
namespace bedwise::store {
class BackendClient;
class RecordStore;
}  // namespace bedwise::store

namespace bedwise::app {

// The journal of changes the record service has not acknowledged yet, in the data directory.
inline constexpr char kJournalFileName[] = "unsent-changes";

struct RecordConnection {
  std::unique_ptr<service::EmbeddedService> service;  // null for a remote server
  std::shared_ptr<store::BackendClient> client;
  std::unique_ptr<store::RecordStore> store;  // not yet configured
  std::string vendorIdentifier;

  RecordConnection();
  ~RecordConnection();
  RecordConnection(RecordConnection&&) noexcept;
  RecordConnection& operator=(RecordConnection&&) noexcept;
};

// Creates the data directory, opens the record service and makes the store. False with a reason.
bool openRecordConnection(const DeploymentSettings& settings, RecordConnection& out, QString* error);

// The same on another thread, begun before the window is made: opening the embedded service's
// database then costs the window nothing.
struct OpenedRecordConnection {
  RecordConnection connection;
  bool opened = false;
  QString error;  // why not, when not opened
};
// `before` runs first on that thread (other start-up work that must not wait for the database).
std::future<OpenedRecordConnection> openRecordConnectionInBackground(DeploymentSettings settings,
                                                                     std::function<void()> before = {});

}  // namespace bedwise::app
