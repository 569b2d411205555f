/*
 * Keeps objects, key types and remembered answers in one SQLite file. A write goes through the
 * commit queue to commitBatch, where its body runs on the single writer connection through a
 * Transaction, inside a savepoint, and a batch normally ends in one commit. Reads borrow a
 * query-only connection from a pool and run beside the writer. Query wraps each use of a cached
 * statement and turns SQLite errors into exceptions through fail. Separate mutexes guard the
 * writer, the last fault and the idle readers; no function here takes one of them while holding
 * another.
 */
#include "service/SqliteStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "service/GroupCommitQueue.h"

namespace bedwise::service {

namespace {

// How long a call waits for another connection's lock before SQLite gives up with SQLITE_BUSY,
// which fail turns into StorageUnavailable.
constexpr int kBusyTimeoutMs = 5000;
// Limits the connections kept idle, not those in use: a ninth concurrent read still gets its own,
// which may be closed afterwards.
constexpr std::size_t kMaxIdleReaders = 8;

// Each statement is fixed text; the table below is the only SQL in the service.
enum Stmt {
  kBegin,
  kCommit,
  kRollback,
  kSavepoint,
  kReleaseSavepoint,
  kRollbackToSavepoint,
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
  kKeyCount,
  kObjectBytes,
  kStmtCount
};

// Indexed by Stmt, so the strings must stand in the enumerators' order: kAnswerFor is 6 and picks
// the seventh string. Neighbouring literals without a comma between them form one statement.
constexpr std::array<const char*, kStmtCount> kSql = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT one_write",
    "RELEASE one_write",
    "ROLLBACK TO one_write",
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
    "SELECT count(*) FROM key_types WHERE class = ?1",
    "SELECT length(CAST(data AS BLOB)) FROM objects WHERE class = ?1 AND object_id = ?2",
};

// Run at every writer open, so each statement must be harmless on an existing file. UNIQUE(class,
// object_id) is what lets insertObject detect a duplicate id, and AUTOINCREMENT keeps seq from
// reusing the number of a deleted row.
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

// SQLite's failures, with those of the storage itself told apart so the client hears what it is.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  const int callErrno = errno;  // what the failing system call said, taken before anything else runs
  const std::string detail = what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
  // The low byte is the primary code, so one case covers its extended variants: SQLITE_IOERR_WRITE
  // is 778, and 778 & 0xff is 10, SQLITE_IOERR. Without a handle the failure counts as out of
  // memory and ends in the default case.
  switch (db ? sqlite3_extended_errcode(db) & 0xff : SQLITE_NOMEM) {
    case SQLITE_FULL: throw StorageFault("Storage is full; nothing was stored.", detail);
    case SQLITE_READONLY: throw StorageFault("Storage is read-only; nothing was stored.", detail);
    case SQLITE_IOERR: {
      // SQLite says "full" only for a short write; a write refused outright because the disk, the
      // user's quota or the process's file-size limit is exhausted comes as an I/O error. SQLite
      // does not record the system error of a failed commit, so errno as the call returned counts.
      const auto full = [](int e) { return e == ENOSPC || e == EDQUOT || e == EFBIG; };
      if (full(callErrno) || full(sqlite3_system_errno(db)))
        throw StorageFault("Storage is full; nothing was stored.", detail);
      throw StorageFault("Storage cannot be read or written.", detail);
    }
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: throw StorageFault("Storage cannot be read or written.", detail);
    // Another connection held its lock past the busy timeout; nothing is wrong with the file, so
    // the caller is told that a retry may work.
    case SQLITE_BUSY:
    case SQLITE_LOCKED: throw StorageUnavailable(detail);
    default: throw std::runtime_error(detail);
  }
}

// One SQLite handle with its cache of prepared statements. It is opened without SQLite's own
// mutex, so only one thread may use it at a time: the writer is used under writeMutex, a reader by
// the one Reader that holds it.
class Connection {
 public:
  Connection(const std::string& file, bool writer) {
    // A reader does not get the create flag, so a missing file is an error for it instead of
    // becoming a new, empty database.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // SQLite usually hands out a handle even when the open fails, and it must still be closed.
      // The message is copied first because it belongs to the handle.
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + file + ": " + message);
    }
    // Null marks a statement not prepared yet; stmt() prepares it on first use, and the destructor
    // may finalize a null one without effect.
    stmts_.fill(nullptr);
    // A constructor that throws never reaches the destructor, so the handle has to be closed here.
    try {
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      sqlite3_extended_result_codes(db_, 1);
      // For a new file only (before WAL mode is set, which writes its first page): a record of a
      // year of nights is some 26 KB, read in two pages of this size rather than seven of 4 KiB.
      if (writer) exec("PRAGMA page_size=16384");
      // With a write-ahead log readers keep their snapshot while the writer commits, so finds and
      // gets need not wait for a batch.
      exec("PRAGMA journal_mode=WAL");
      // FULL syncs the log at each commit. A lower setting in WAL mode could lose an acknowledged
      // write when power fails.
      exec("PRAGMA synchronous=FULL");
      if (writer)
        exec(kSchema);
      else
        exec("PRAGMA query_only=1");
    } catch (...) {
      sqlite3_close_v2(db_);  // the handle and its file descriptor go with the failed open
      throw;
    }
  }
  ~Connection() {
    for (sqlite3_stmt* s : stmts_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, "SQLite");
  }

  // The statement, reset and with no bindings, ready to bind.
  sqlite3_stmt* stmt(Stmt which) {
    sqlite3_stmt*& s = stmts_[which];
    if (!s && sqlite3_prepare_v3(db_, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
      fail(db_, "prepare");
    // The reset comes first because SQLite refuses to bind to a statement that is still in the
    // middle of a run.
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
  // A connection has one statement per Stmt, so two live Query objects for the same Stmt on one
  // connection would reset each other's rows and bindings.
  Query(Connection& c, Stmt which) : c_(c), s_(c.stmt(which)) {}
  ~Query() { sqlite3_reset(s_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& bind(int i, const std::string& v) {
    // SQLITE_STATIC means SQLite keeps the pointer and makes no copy: the string must live,
    // unchanged, until the last step of this run.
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
    // The text is fetched before its byte count, the order SQLite asks for, as fetching may
    // convert the value. Using the count keeps any zero bytes inside the text; SQL NULL becomes an
    // empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col))) : std::string();
  }
  std::int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
  // Fits only statements selecting object_id, created_ms, updated_ms, data in that order, as
  // kGetObject and the kFind statements do.
  StoredRow row() const { return StoredRow{text(0), integer(1), integer(2), text(3)}; }
  // Counts the rows of the connection's latest finished insert, update or delete, so it must be
  // read right after run(), before another statement changes data.
  int changes() const { return sqlite3_changes(c_.handle()); }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail(c_.handle(), "bind");
  }
  Connection& c_;
  sqlite3_stmt* s_;
};

// The operations a write body may use. It neither begins nor commits anything: commitBatch has
// already opened the transaction and the savepoint around it.
class Transaction final : public WriteTransaction {
 public:
  explicit Transaction(Connection& c) : c_(c) {}

  std::optional<RememberedAnswer> answerFor(const std::string& requestId, std::int64_t notBeforeMs) override {
    // Bodies run one after another on the writer, so a retry in the same batch already sees the
    // answer its first attempt remembered. An answer stored exactly at notBeforeMs still counts.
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
    // Keys are looked up one by one, so a repeated key finds what its first occurrence recorded:
    // ("n", "Number") then ("n", "String") in a class without n returns Number twice.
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
    // INSERT OR IGNORE skips a duplicate id without an error, so the change count tells the cases
    // apart: 1 when stored, 0 when the id was taken.
    return q.changes() == 1;
  }
  bool mergeObject(const std::string& className, const std::string& objectId, std::int64_t updatedMs,
                   const wire::Json& set, const std::vector<std::string>& remove) override {
    std::string stored;
    {
      // The block resets the select before the update below runs on the same table.
      Query q(c_, kGetObject);
      q.bind(1, className).bind(2, objectId);
      if (!q.step()) return false;
      stored = q.text(3);
    }
    auto data = wire::parseJson(stored, wire::kMaxJsonDepth + 1);
    if (!data || !data->is_object()) throw std::runtime_error("stored object is not a JSON object");
    // Removal comes after setting, so a key in both ends up absent. Stored {"a":1,"b":2} with set
    // {"b":3,"c":4} and remove ["a"] becomes {"b":3,"c":4}. No other write can slip in between
    // read and update, as the batch holds the write lock.
    for (const auto& [key, value] : set.items()) (*data)[key] = value;
    for (const std::string& key : remove) data->erase(key);
    // Invalid UTF-8 is replaced while serialising; the default handler would throw and fail the
    // merge.
    const std::string text = data->dump(-1, ' ', false, wire::Json::error_handler_t::replace);
    Query(c_, kUpdateObject).bind(1, className).bind(2, objectId).bind(3, updatedMs).bind(4, text).run();
    return true;
  }
  bool deleteObject(const std::string& className, const std::string& objectId) override {
    Query q(c_, kDeleteObject);
    q.bind(1, className).bind(2, objectId).run();
    return q.changes() == 1;
  }
  std::int64_t keyCount(const std::string& className) override {
    Query q(c_, kKeyCount);
    q.bind(1, className);
    return q.step() ? q.integer(0) : 0;
  }
  std::int64_t objectBytes(const std::string& className, const std::string& objectId) override {
    Query q(c_, kObjectBytes);
    q.bind(1, className).bind(2, objectId);
    // The statement casts to BLOB because length() of text counts characters: "é" counts 2 here,
    // not 1.
    return q.step() ? q.integer(0) : 0;
  }

 private:
  Connection& c_;
};

}  // namespace

using Commits = GroupCommitQueue<WriteTransaction>;
using PendingWrite = Commits::Write;

struct SqliteStorage::Impl {
  std::string file;
  std::mutex writeMutex;  // the writer connection
  std::unique_ptr<Connection> writer;
  dev_t device = 0;  // the file as opened: a write is acknowledged only while the path still names it
  ino_t inode = 0;

  std::mutex faultMutex;
  std::string lastFault;  // what made the last batch fail, until one commits

  Commits commits;

  // Why the file at the path is not the one written to; empty while it is.
  std::string missingFile() const {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::string("the database file is gone (") + std::strerror(errno) + ")";
    // An inode number is unique only within its device, so both are compared.
    if (st.st_dev != device || st.st_ino != inode) return "the database file was replaced";
    return {};
  }

  // Updates lastFault from a batch whose outcomes are already set. A StorageFault in it wins over
  // a successful write; a batch with neither, such as one of refused writes only, leaves the
  // earlier fault standing.
  void noteOutcome(const Commits::Batch& batch) {
    std::string fault;
    bool committed = false;
    for (PendingWrite* p : batch) {
      if (!p->error) {
        // A write whose body returned false was rolled back and proves nothing about the disk, so
        // it does not clear the fault.
        committed = committed || p->result;
        continue;
      }
      try {
        std::rethrow_exception(p->error);
      } catch (const StorageFault& e) {
        fault = e.clientMessage();
      } catch (...) {
      }
    }
    std::lock_guard lock(faultMutex);
    if (!fault.empty())
      lastFault = fault;
    else if (committed)
      lastFault.clear();
  }

  // Runs the writes of one batch in one transaction, each inside its own savepoint, then commits
  // them with one sync. Sets every write's outcome; never throws.
  void commitBatch(const Commits::Batch& batch) {
    std::lock_guard lock(writeMutex);
    Connection& c = *writer;
    const auto failAll = [&](const std::exception_ptr& e) {
      for (PendingWrite* p : batch) {
        p->error = e;
        p->result = false;
      }
    };
    // Checked before any work, because SQLite would go on writing through its open descriptor to a
    // file that has been unlinked.
    if (const std::string why = missingFile(); !why.empty()) {
      failAll(std::make_exception_ptr(StorageFault("The database file was removed; nothing was stored.", why)));
      return;
    }
    try {
      // BEGIN IMMEDIATE takes the write lock now, so waiting for another process happens here,
      // before any body has run.
      Query(c, kBegin).run();
    } catch (...) {
      failAll(std::current_exception());
      return;
    }
    std::size_t first = 0;  // the first write of the open transaction
    for (std::size_t i = 0; i < batch.size(); ++i) {
      PendingWrite* p = batch[i];
      try {
        Query(c, kSavepoint).run();
        Transaction t(c);
        p->result = (*p->body)(t);
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so the release below is
        // needed in both cases.
        if (!p->result) Query(c, kRollbackToSavepoint).run();
        Query(c, kReleaseSavepoint).run();
      } catch (...) {
        p->error = std::current_exception();
        p->result = false;
        // Autocommit is on only when no transaction is open, which here means that the error ended
        // it.
        if (sqlite3_get_autocommit(c.handle())) {
          // SQLite undid the whole transaction (a full disk, an I/O error): the writes before this
          // one in it are lost too; the rest go on in a new one.
          for (std::size_t j = first; j < i; ++j) {
            batch[j]->error = p->error;
            batch[j]->result = false;
          }
          // With five writes and a failure at i = 2, writes 0 and 1 get its error, first becomes
          // 3, and writes 3 and 4 run in the new transaction.
          first = i + 1;
          try {
            Query(c, kBegin).run();
          } catch (...) {
            // Without a transaction the remaining writes cannot run. Those before them already
            // carry an error, so there is nothing to commit.
            for (std::size_t j = i + 1; j < batch.size(); ++j) batch[j]->error = std::current_exception();
            return;
          }
        } else {
          // Undoes this write alone; earlier ones stay in the open transaction. Plain sqlite3_exec
          // is used because it does not throw inside this handler.
          sqlite3_exec(c.handle(), "ROLLBACK TO one_write; RELEASE one_write", nullptr, nullptr, nullptr);
        }
      }
    }
    try {
      Query(c, kCommit).run();
    } catch (...) {
      const auto e = std::current_exception();
      // A failed commit, for example a busy one, can leave the transaction open, and the next
      // batch's BEGIN would then fail.
      if (!sqlite3_get_autocommit(c.handle())) sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      // Starts at first, as writes before it already have their error. A write that failed alone
      // keeps its own, while a refused one gets the commit's error too.
      for (std::size_t j = first; j < batch.size(); ++j)
        if (!batch[j]->error) {
          batch[j]->error = e;
          batch[j]->result = false;
        }
      return;
    }
    // Committed and synced, but into a file that no path leads to any more: not durable.
    if (const std::string why = missingFile(); !why.empty())
      for (std::size_t j = first; j < batch.size(); ++j)
        if (!batch[j]->error && batch[j]->result)
          batch[j]->error =
              std::make_exception_ptr(StorageFault("The database file was removed; nothing was stored.", why));
  }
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
      // Opened after the lock is released, so a slow open does not hold up readers that could take
      // an idle connection.
      if (!c_) c_ = std::make_unique<Connection>(d_.file, false);
    }
    ~Reader() {
      std::lock_guard lock(d_.readersMutex);
      // When the pool is full c_ stays here and is closed as a member, after the lock has been
      // released.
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
  // Cuts the path at each slash and at its end: "/var/lib/x" makes /var, /var/lib and /var/lib/x.
  // Starting at 1 skips a leading slash, and an empty path makes nothing.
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
  if (fd < 0) throw std::runtime_error("cannot open " + file + ": " + std::strerror(errno));
  struct stat st {};
  ::fstat(fd, &st);
  ::close(fd);
  // The identity missingFile compares against, recorded once for the life of this object.
  d_->device = st.st_dev;
  d_->inode = st.st_ino;
  try {
    // The descriptor above must be closed by now: closing any descriptor of a file drops the
    // process's POSIX locks on it, SQLite's included.
    d_->writer = std::make_unique<Connection>(file, true);
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot use " + file + ": " + e.what());
  }
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
SqliteStorage::~SqliteStorage() = default;

bool SqliteStorage::write(const std::function<bool(WriteTransaction&)>& body) {
  return d_->commits.run(body, [this](const Commits::Batch& batch) {
    d_->commitBatch(batch);
    // Runs after commitBatch, which sets the outcomes read here and has released writeMutex by
    // then.
    d_->noteOutcome(batch);
  });
}

void SqliteStorage::forgetAnswersBefore(std::int64_t cutoffMs) {
  // Bypasses the queue and commits by itself. commitBatch holds this mutex for its whole
  // transaction, so the delete cannot land inside one. A row exactly at cutoffMs stays.
  std::lock_guard lock(d_->writeMutex);
  Query(*d_->writer, kForgetAnswers).bind(1, cutoffMs).run();
}

std::int64_t SqliteStorage::count(const std::string& className) {
  // The Reader is declared before the Query so that the statement is reset before the connection
  // goes back to the pool; find and get rely on the same order.
  Impl::Reader r(*d_);
  Query q(*r, kCount);
  q.bind(1, className);
  return q.step() ? q.integer(0) : 0;
}

std::vector<StoredRow> SqliteStorage::find(const std::string& className, FindOrder order, std::int64_t limit,
                                           std::int64_t skip) {
  // Indexed by FindOrder, so it must follow that enum's order.
  static constexpr Stmt kByOrder[] = {kFindInserted, kFindInsertedDesc, kFindUpdated, kFindUpdatedDesc};
  Impl::Reader r(*d_);
  Query q(*r, kByOrder[static_cast<int>(order)]);
  q.bind(1, className).bind(2, limit).bind(3, skip);
  std::vector<StoredRow> rows;
  std::size_t bytes = 0;
  // The budget is tested before each step, so the first object is returned whatever its size and
  // the total may pass the limit by one object. With 900 KiB objects and 2048 KiB allowed, three
  // come back: 1800 is still below, 2700 stops.
  while (bytes < kMaxFindBytes && q.step()) {
    rows.push_back(q.row());
    bytes += rows.back().data.size();
  }
  return rows;
}

std::optional<StoredRow> SqliteStorage::get(const std::string& className, const std::string& objectId) {
  Impl::Reader r(*d_);
  Query q(*r, kGetObject);
  q.bind(1, className).bind(2, objectId);
  if (!q.step()) return std::nullopt;
  return q.row();
}

std::string SqliteStorage::fault() {
  // Looks at the path now, so a removed file shows even when no write has been tried since.
  if (std::string why = d_->missingFile(); !why.empty()) return why;
  std::lock_guard lock(d_->faultMutex);
  return d_->lastFault;
}

std::string SqliteStorage::integrityCheck() {
  // Held for the whole check, so writes wait until it ends, while reads go on with their own
  // connections.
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
