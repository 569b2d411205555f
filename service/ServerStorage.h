#pragma once
// The storage engine bedwise-server's settings ask for: PostgreSQL when a database address is
// given, else SQLite in the data directory.
#include <memory>
#include <string>

#include "service/ServerConfig.h"
#include "service/Storage.h"

namespace bedwise::service {

// Opens the engine, making its schema when needed. `description` gets what may be logged about
// it (never a password). Throws std::runtime_error; PostgreSQL out of reach is no error, it is
// tried again until it answers.
std::unique_ptr<Storage> openServerStorage(const ServerConfig& config, std::string& description);

}  // namespace bedwise::service
