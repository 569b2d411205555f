/*
 * Runs one export or import and turns its outcome into a line of output and an exit status. It
 * opens its own record connection, configures the store, hands the work to the record functions
 * and waits for the store's saves before reporting.
 */
#include "app/record/RecordCommands.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdio>

#include "app/record/RecordConnection.h"
#include "logging/Log.h"
#include "record/BackupFiles.h"
#include "record/SleepRecord.h"
#include "store/RecordStore.h"

namespace bedwise::app {

int runRecordCommand(const DeploymentSettings& settings, RecordCommand command, const QString& file) {
  RecordConnection connection;
  QString error;
  if (!openRecordConnection(settings, connection, &error)) {
    std::fprintf(stderr, "bedwise: %s\n", qPrintable(error));
    return 1;
  }
  connection.store->configureStore(settings.applicationId.toStdString(), settings.clientKey.toStdString());
  const std::string className = record::classNameForVendorIdentifier(connection.vendorIdentifier);
  // Made absolute against the current directory: "night.json" run from /home/me becomes
  // /home/me/night.json.
  const std::string path = QFileInfo(file).absoluteFilePath().toStdString();
  record::FileOutcome outcome;
  switch (command) {
    case RecordCommand::Export: outcome = record::exportRecordFile(*connection.store, className, path); break;
    case RecordCommand::ExportCsv: outcome = record::exportHistoryCsvFile(*connection.store, className, path); break;
    case RecordCommand::Import: {
      // The import takes a time in whole milliseconds, so the clock's finer digits are cut off:
      // 12.3456 s becomes 12.345 s.
      const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
      const std::string backups = QDir(settings.dataDirectory).filePath(QStringLiteral("backups")).toStdString();
      outcome = record::importRecordFile(*connection.store, className, path, backups, now);
      break;
    }
    case RecordCommand::None: return 0;
  }
  // Saves run in the background; returning without this wait could end the process before they are
  // done.
  connection.store->waitForAllSaves();
  // A message may quote a file's bytes or its name: no control character of them reaches the terminal.
  std::fprintf(outcome.ok ? stdout : stderr, "%s%s\n",
               outcome.ok ? "" : "bedwise: ", logging::escapeControls(outcome.message).c_str());
  return outcome.ok ? 0 : 1;
}

}  // namespace bedwise::app
