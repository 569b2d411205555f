/*
 * Builds the chain from transport to client to store, then finds the identifier that names the
 * record. The settings choose between an embedded service, which supplies its own transport, and a
 * transport loaded from the HTTPS module; from there both take the same path. The background
 * variant runs the same function on its own thread and hands connection, result and reason back
 * through a future.
 */
#include "app/record/RecordConnection.h"

#include <QDir>
#include <QUuid>

#include <stdexcept>

#include "app/start/Modules.h"
#include "app/start/StartupTrace.h"
#include "platform/DeviceIdentity.h"
#include "platform/LogCategories.h"
#include "service/EmbeddedService.h"
#include "store/BackendClient.h"
#include "store/RecordStore.h"

namespace bedwise::app {

RecordConnection::RecordConnection() = default;
// Defined here, where the service and store types are complete, because the header only declares
// them and unique_ptr needs the full type to delete. Members go in reverse order of declaration,
// so the store is destroyed before the service whose transport it may be using.
RecordConnection::~RecordConnection() = default;
RecordConnection::RecordConnection(RecordConnection&&) noexcept = default;
RecordConnection& RecordConnection::operator=(RecordConnection&&) noexcept = default;

bool openRecordConnection(const DeploymentSettings& settings, RecordConnection& out, QString* error) {
  const QDir data(settings.dataDirectory);
  // Comes first because the service, the client, the journal and the identifier are all given
  // places in this directory. mkpath also succeeds when the directory already exists.
  if (!QDir().mkpath(settings.dataDirectory)) {
    *error = QStringLiteral("cannot create the data directory %1").arg(settings.dataDirectory);
    return false;
  }

  std::shared_ptr<wire::Transport> transport;
  store::ClientSettings clientSettings;
  if (settings.usesEmbeddedService()) {
    // The service reports a failed opening by throwing; it is turned into a reason here so that
    // callers have just the false result to handle.
    try {
      out.service = std::make_unique<service::EmbeddedService>(data.filePath(QStringLiteral("service")).toStdString(),
                                                               settings.applicationId.toStdString(),
                                                               settings.clientKey.toStdString());
    } catch (const std::exception& e) {
      *error = QStringLiteral("cannot open the embedded record service: %1").arg(QString::fromLocal8Bit(e.what()));
      return false;
    }
    transport = out.service->transport();
    clientSettings.serverAddress = service::EmbeddedService::kAddress;
  } else {
    QString why;
    transport = loadCurlTransport(settings.caFile, &why);
    if (!transport) {
      *error = QStringLiteral("cannot load the HTTPS transport: %1").arg(why);
      return false;
    }
    clientSettings.serverAddress = settings.serverAddress.toStdString();
  }
  clientSettings.dataDirectory = data.filePath(QStringLiteral("client")).toStdString();
  clientSettings.osVersion = platform::osVersionHeader().toStdString();
  clientSettings.appBuildVersion = BEDWISE_VERSION;
  clientSettings.appDisplayVersion = BEDWISE_VERSION;
  out.client = std::make_shared<store::BackendClient>(std::move(transport), std::move(clientSettings));
  out.store = std::make_unique<store::RecordStore>(out.client);
  // Changes not yet acknowledged by the service outlive a quit, a kill or a power cut here.
  for (const auto& warning : out.store->keepJournal(data.filePath(QLatin1String(kJournalFileName)).toStdString()))
    qCWarning(lcStore).noquote() << QString::fromStdString(warning);
  // A remote record may be changed by other devices too: a change is merged with the service's copy.
  out.store->setMergesBeforeWrite(!settings.usesEmbeddedService());

  startupTrace("record service and store");
  QString identityProblem;
  out.vendorIdentifier = platform::vendorIdentifier(settings.dataDirectory, &identityProblem).toStdString();
  // A reported problem fails the opening, while an empty identifier without one is replaced below.
  // By this point out already holds the service, client and store, so false does not mean that out
  // is empty.
  if (!identityProblem.isEmpty()) {
    *error = identityProblem;
    return false;
  }
  if (out.vendorIdentifier.empty()) {
    // Nowhere to keep it: this run gets a name of its own, and its record is not found again.
    qCWarning(lcDevice).noquote() << "cannot keep the device identifier in" << settings.dataDirectory
                                  << "- using one for this run only";
    out.vendorIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  }
  return true;
}

// The caller must keep the returned future: one from std::async blocks in its destructor until the
// thread has ended, so dropping it would make the start-up wait for the database. The settings are
// moved into the task, which therefore shares none of them with the caller's thread.
std::future<OpenedRecordConnection> openRecordConnectionInBackground(DeploymentSettings settings,
                                                                     std::function<void()> before) {
  return std::async(std::launch::async, [settings = std::move(settings), before = std::move(before)] {
    if (before) before();
    OpenedRecordConnection result;
    result.opened = openRecordConnection(settings, result.connection, &result.error);
    return result;
  });
}

}  // namespace bedwise::app
