#include "service/SqliteStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace bedwise::service {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr std::size_t kMaxIdleReaders = 8;

// Each statement is fixed text; the table below is the only SQL in the service.
enum Stmt {
  kBegin,
  kCommit,
  kRollback,
  kAnswerFor,
  kRememberAnswer,
  kForgetAnswers,
  kKeyType,
  kSetKeyType,
  kInsertObject,
  kGetObject,
  kUpdateObject,
  kDeleteObject,
  kCount,
  kFindInserted,
  kFindInsertedDesc,
  kFindUpdated,
  kFindUpdatedDesc,
  kStmtCount
};

constexpr std::array<const char*, kStmtCount> kSql = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT method, path, status, body, location FROM answers WHERE request_id = ?1 AND at_ms >= ?2",
    "INSERT OR REPLACE INTO answers(request_id, at_ms, method, path, status, body, location) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    "DELETE FROM answers WHERE at_ms < ?1",
    "SELECT type FROM key_types WHERE class = ?1 AND key = ?2",
    "INSERT OR REPLACE INTO key_types(class, key, type) VALUES (?1, ?2, ?3)",
    "INSERT OR IGNORE INTO objects(class, object_id, created_ms, updated_ms, data) VALUES (?1, ?2, ?3, ?4, ?5)",
    "SELECT object_id, created_ms, updated_ms, data FROM objects WHERE class = ?1 AND object_id = ?2",
    "UPDATE objects SET updated_ms = ?3, data = ?4 WHERE class = ?1 AND object_id = ?2",
    "DELETE FROM objects WHERE class = ?1 AND object_id = ?2",
    "SELECT count(*) FROM objects WHERE class = ?1",
    // seq is the insertion order, so "oldest first" never depends on the wall clock.
    "SELECT object_id, created_ms, updated_ms, data FROM objects WHERE class = ?1 ORDER BY seq LIMIT ?2 OFFSET ?3",
    "SELECT object_id, created_ms, updated_ms, data FROM objects WHERE class = ?1 ORDER BY seq DESC "
    "LIMIT ?2 OFFSET ?3",
    "SELECT object_id, created_ms, updated_ms, data FROM objects WHERE class = ?1 ORDER BY updated_ms, seq "
    "LIMIT ?2 OFFSET ?3",
    "SELECT object_id, created_ms, updated_ms, data FROM objects WHERE class = ?1 ORDER BY updated_ms DESC, "
    "seq DESC LIMIT ?2 OFFSET ?3",
};

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS objects(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  class TEXT NOT NULL,
  object_id TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  data TEXT NOT NULL,
  UNIQUE(class, object_id));
CREATE INDEX IF NOT EXISTS objects_by_class ON objects(class, seq);
CREATE INDEX IF NOT EXISTS objects_by_update ON objects(class, updated_ms, seq);
CREATE TABLE IF NOT EXISTS key_types(
  class TEXT NOT NULL,
  key TEXT NOT NULL,
  type TEXT NOT NULL,
  PRIMARY KEY(class, key)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS answers(
  request_id TEXT PRIMARY KEY,
  at_ms INTEGER NOT NULL,
  method TEXT NOT NULL,
  path TEXT NOT NULL,
  status INTEGER NOT NULL,
  body TEXT NOT NULL,
  location TEXT NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS answers_by_time ON answers(at_ms);
)sql";

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

class Connection {
 public:
  Connection(const std::string& file, bool writer) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + file + ": " + message);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    if (writer) exec(kSchema);
    else exec("PRAGMA query_only=1");
    stmts_.fill(nullptr);
  }
  ~Connection() {
    for (sqlite3_stmt* s : stmts_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw std::runtime_error(std::string("SQLite: ") + message);
    }
  }

  // The statement, reset and with no bindings, ready to bind.
  sqlite3_stmt* stmt(Stmt which) {
    sqlite3_stmt*& s = stmts_[which];
    if (!s && sqlite3_prepare_v3(db_, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
      fail(db_, "prepare");
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return s;
  }

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::array<sqlite3_stmt*, kStmtCount> stmts_;
};

// Resets the statement when the scope ends so it holds no read snapshot open.
class Query {
 public:
  Query(Connection& c, Stmt which) : c_(c), s_(c.stmt(which)) {}
  ~Query() { sqlite3_reset(s_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& bind(int i, const std::string& v) {
    check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
    return *this;
  }
  Query& bind(int i, std::int64_t v) {
    check(sqlite3_bind_int64(s_, i, v));
    return *this;
  }
  // True while a row is available.
  bool step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(c_.handle(), "step");
  }
  void run() {
    while (step()) {
    }
  }
  std::string text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col))) : std::string();
  }
  std::int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
  StoredRow row() const { return StoredRow{text(0), integer(1), integer(2), text(3)}; }
  int changes() const { return sqlite3_changes(c_.handle()); }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail(c_.handle(), "bind");
  }
  Connection& c_;
  sqlite3_stmt* s_;
};

class Transaction final : public WriteTransaction {
 public:
  explicit Transaction(Connection& c) : c_(c) {}

  std::optional<RememberedAnswer> answerFor(const std::string& requestId, std::int64_t notBeforeMs) override {
    Query q(c_, kAnswerFor);
    q.bind(1, requestId).bind(2, notBeforeMs);
    if (!q.step()) return std::nullopt;
    return RememberedAnswer{q.text(0), q.text(1), static_cast<int>(q.integer(2)), q.text(3), q.text(4)};
  }
  void rememberAnswer(const std::string& requestId, std::int64_t atMs, const RememberedAnswer& a) override {
    Query q(c_, kRememberAnswer);
    q.bind(1, requestId).bind(2, atMs).bind(3, a.method).bind(4, a.path).bind(5, std::int64_t{a.status});
    q.bind(6, a.body).bind(7, a.location).run();
  }
  std::vector<std::string> claimKeyTypes(const std::string& className,
                                         const std::vector<std::pair<std::string, std::string>>& keyTypes) override {
    std::vector<std::string> out;
    out.reserve(keyTypes.size());
    for (const auto& [key, type] : keyTypes) {
      Query q(c_, kKeyType);
      q.bind(1, className).bind(2, key);
      if (q.step()) {
        out.push_back(q.text(0));
        continue;
      }
      Query(c_, kSetKeyType).bind(1, className).bind(2, key).bind(3, type).run();
      out.push_back(type);
    }
    return out;
  }
  bool insertObject(const std::string& className, const StoredRow& r) override {
    Query q(c_, kInsertObject);
    q.bind(1, className).bind(2, r.objectId).bind(3, r.createdMs).bind(4, r.updatedMs).bind(5, r.data).run();
    return q.changes() == 1;
  }
  bool mergeObject(const std::string& className, const std::string& objectId, std::int64_t updatedMs,
                   const store::Json& set, const std::vector<std::string>& remove) override {
    std::string stored;
    {
      Query q(c_, kGetObject);
      q.bind(1, className).bind(2, objectId);
      if (!q.step()) return false;
      stored = q.text(3);
    }
    auto data = store::parseJson(stored, store::kMaxJsonDepth + 1);
    if (!data || !data->is_object()) throw std::runtime_error("stored object is not a JSON object");
    for (const auto& [key, value] : set.items()) (*data)[key] = value;
    for (const std::string& key : remove) data->erase(key);
    const std::string text = data->dump(-1, ' ', false, store::Json::error_handler_t::replace);
    Query(c_, kUpdateObject).bind(1, className).bind(2, objectId).bind(3, updatedMs).bind(4, text).run();
    return true;
  }
  bool deleteObject(const std::string& className, const std::string& objectId) override {
    Query q(c_, kDeleteObject);
    q.bind(1, className).bind(2, objectId).run();
    return q.changes() == 1;
  }

 private:
  Connection& c_;
};

}  // namespace

struct SqliteStorage::Impl {
  std::string file;
  std::mutex writeMutex;
  std::unique_ptr<Connection> writer;
  std::mutex readersMutex;
  std::vector<std::unique_ptr<Connection>> idleReaders;

  // A reader connection for the caller's scope, returned to the pool afterwards.
  class Reader {
   public:
    explicit Reader(Impl& d) : d_(d) {
      {
        std::lock_guard lock(d_.readersMutex);
        if (!d_.idleReaders.empty()) {
          c_ = std::move(d_.idleReaders.back());
          d_.idleReaders.pop_back();
        }
      }
      if (!c_) c_ = std::make_unique<Connection>(d_.file, false);
    }
    ~Reader() {
      std::lock_guard lock(d_.readersMutex);
      if (d_.idleReaders.size() < kMaxIdleReaders) d_.idleReaders.push_back(std::move(c_));
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    Connection& operator*() { return *c_; }

   private:
    Impl& d_;
    std::unique_ptr<Connection> c_;
  };
};

void makeDirectories(const std::string& dir) {
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    const std::string prefix = dir.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) throw std::runtime_error("cannot create " + prefix);
  }
}

SqliteStorage::SqliteStorage(const std::string& file) : d_(std::make_unique<Impl>()) {
  d_->file = file;
  // Made before SQLite opens it so the file (and the WAL files that copy its mode) is private.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + file);
  ::close(fd);
  d_->writer = std::make_unique<Connection>(file, true);
}

SqliteStorage::~SqliteStorage() = default;

bool SqliteStorage::write(const std::function<bool(WriteTransaction&)>& body) {
  std::lock_guard lock(d_->writeMutex);
  Connection& c = *d_->writer;
  Query(c, kBegin).run();
  bool commit = false;
  try {
    Transaction t(c);
    commit = body(t);
    if (commit) Query(c, kCommit).run();
  } catch (...) {
    commit = false;
    if (!sqlite3_get_autocommit(c.handle())) sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  if (!commit) Query(c, kRollback).run();
  return commit;
}

void SqliteStorage::forgetAnswersBefore(std::int64_t cutoffMs) {
  std::lock_guard lock(d_->writeMutex);
  Query(*d_->writer, kForgetAnswers).bind(1, cutoffMs).run();
}

std::int64_t SqliteStorage::count(const std::string& className) {
  Impl::Reader r(*d_);
  Query q(*r, kCount);
  q.bind(1, className);
  return q.step() ? q.integer(0) : 0;
}

std::vector<StoredRow> SqliteStorage::find(const std::string& className, FindOrder order, std::int64_t limit,
                                      std::int64_t skip) {
  static constexpr Stmt kByOrder[] = {kFindInserted, kFindInsertedDesc, kFindUpdated, kFindUpdatedDesc};
  Impl::Reader r(*d_);
  Query q(*r, kByOrder[static_cast<int>(order)]);
  q.bind(1, className).bind(2, limit).bind(3, skip);
  std::vector<StoredRow> rows;
  while (q.step()) rows.push_back(q.row());
  return rows;
}

std::optional<StoredRow> SqliteStorage::get(const std::string& className, const std::string& objectId) {
  Impl::Reader r(*d_);
  Query q(*r, kGetObject);
  q.bind(1, className).bind(2, objectId);
  if (!q.step()) return std::nullopt;
  return q.row();
}

std::string SqliteStorage::integrityCheck() {
  std::lock_guard lock(d_->writeMutex);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(d_->writer->handle(), "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK)
    fail(d_->writer->handle(), "prepare");
  std::string out;
  while (sqlite3_step(s) == SQLITE_ROW) {
    if (!out.empty()) out += '\n';
    out += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  }
  sqlite3_finalize(s);
  return out;
}

}  // namespace bedwise::service
