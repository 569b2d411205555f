#pragma once
// The storage engine on one SQLite file in WAL mode with full sync. Writes that arrive together
// share one transaction and one sync (group commit); each is answered only after the sync that
// holds it, and a write that fails or is refused is undone alone. Every statement is prepared
// once with bound parameters: no SQL text is ever built from input. Writes are serialised on one
// connection, reads use a small pool of connections.
#include <memory>
#include <string>

#include "service/Storage.h"

namespace bedwise::service {

// Makes dir and its missing parents (new ones private to this user). Throws std::runtime_error.
void makeDirectories(const std::string& dir);

class SqliteStorage final : public Storage {
 public:
  // Opens or creates the database file (mode 0600). Throws std::runtime_error on failure.
  explicit SqliteStorage(const std::string& file);
  ~SqliteStorage() override;
  SqliteStorage(const SqliteStorage&) = delete;
  SqliteStorage& operator=(const SqliteStorage&) = delete;

  bool write(const std::function<bool(WriteTransaction&)>& body) override;
  void forgetAnswersBefore(std::int64_t cutoffMs) override;
  std::int64_t count(const std::string& className) override;
  std::vector<StoredRow> find(const std::string& className, FindOrder order, std::int64_t limit,
                              std::int64_t skip) override;
  std::optional<StoredRow> get(const std::string& className, const std::string& objectId) override;
  std::string fault() override;

  // "ok" when SQLite finds the file sound, else its findings.
  std::string integrityCheck();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace bedwise::service
