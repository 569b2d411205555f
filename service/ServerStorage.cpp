/*
 * Chooses the engine from the settings and returns it opened: a non-empty database setting selects
 * PostgreSQL, anything else a SQLite file under dataDir.
 */
#include "service/ServerStorage.h"

#include "service/EmbeddedService.h"
#include "service/PostgresStorage.h"
#include "service/SqliteStorage.h"

namespace bedwise::service {

std::unique_ptr<Storage> openServerStorage(const ServerConfig& config, std::string& description) {
  if (!config.database.empty()) {
    description = "PostgreSQL (" + describePostgresConnection(config.database) + ")";
    PostgresSettings settings;
    settings.connection = config.database;
    settings.connections = config.databaseConnections;
    settings.deadline = std::chrono::milliseconds(config.databaseTimeoutMs);
    return std::make_unique<PostgresStorage>(std::move(settings));
  }
  // Comes before the open, since SQLite storage creates its file but not the directories above it.
  makeDirectories(config.dataDir);
  const std::string file = config.dataDir + "/" + EmbeddedService::kDatabaseFileName;
  description = "SQLite (" + file + ")";
  return std::make_unique<SqliteStorage>(file);
}

}  // namespace bedwise::service
