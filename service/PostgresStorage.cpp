#include "service/PostgresStorage.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>

#include "service/GroupCommitQueue.h"

namespace bedwise::service {

namespace {

// Advisory lock keys: the schema lock (one 64-bit key), and two spaces of (space, hash) keys for
// the transaction locks on a request id and on a class's creations.
constexpr std::int64_t kSchemaLock = 0x6265647769736531;  // "bedwise1"
constexpr int kConflictAttempts = 5;
// Most writes one transaction holds. Each write that changes something takes a subtransaction id,
// and PostgreSQL keeps at most 64 of them per transaction in shared memory before other sessions'
// snapshots get slower.
constexpr std::size_t kMaxBatch = 48;

// A rollback forced by another writer (serialisation failure, deadlock): nothing was written, so
// the transaction may run again.
class Conflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A page of a class in the given order, cut once it holds kMaxFindBytes of object data (always
// keeping its first object), so neither the database's answer nor libpq holds more than that.
#define BEDWISE_FIND_SQL(order)                                                                                  \
  "SELECT object_id, created_ms, updated_ms, data FROM (SELECT *, sum(octet_length(data)) OVER (ORDER BY " order \
  " ROWS UNBOUNDED PRECEDING) - octet_length(data) AS before FROM (SELECT object_id, created_ms, updated_ms, "   \
  "data::text AS data, seq FROM bedwise_objects WHERE class = $1::text ORDER BY " order                          \
  " LIMIT $2::bigint OFFSET $3::bigint) AS page) AS budgeted WHERE before < $4::bigint ORDER BY " order

// Each statement is fixed text with numbered parameters; nothing is ever built from input.
enum Stmt {
  kLockRequest,
  kAnswerFor,
  kRememberAnswer,
  kForgetAnswers,
  kKeyTypes,
  kInsertKeyTypes,
  kInsertObject,
  kMergeObject,
  kDeleteObject,
  kGetObject,
  kCount,
  kFindInserted,
  kFindInsertedDesc,
  kFindUpdated,
  kFindUpdatedDesc,
  kKeyCount,
  kObjectBytes,
  kStmtCount
};

constexpr std::array<const char*, kStmtCount> kSql = {
    // Two writes with one request id wait for each other here; the second then finds the first's
    // answer, since each statement of a READ COMMITTED transaction sees what was committed before it.
    "SELECT pg_advisory_xact_lock(1651965953, hashtext($1::text))",
    "SELECT method, path, status, body, location FROM bedwise_answers WHERE request_id = $1::text "
    "AND at_ms >= $2::bigint",
    "INSERT INTO bedwise_answers(request_id, at_ms, method, path, status, body, location) "
    "VALUES ($1::text, $2::bigint, $3::text, $4::text, $5::integer, $6::text, $7::text) "
    "ON CONFLICT (request_id) DO UPDATE SET at_ms = EXCLUDED.at_ms, method = EXCLUDED.method, "
    "path = EXCLUDED.path, status = EXCLUDED.status, body = EXCLUDED.body, location = EXCLUDED.location",
    "DELETE FROM bedwise_answers WHERE at_ms < $1::bigint",
    "SELECT key, type FROM bedwise_key_types WHERE class = $1::text AND key = ANY($2::text[])",
    // In key order, so two writers claiming the same new keys take their locks in the same order.
    "INSERT INTO bedwise_key_types(class, key, type) "
    "SELECT $1::text, k, t FROM unnest($2::text[], $3::text[]) AS u(k, t) ORDER BY k "
    "ON CONFLICT (class, key) DO NOTHING RETURNING key, type",
    // Creations in one class are serialised so the order of seq is the order of commits: the first
    // object of a class stays the first.
    "INSERT INTO bedwise_objects(class, object_id, created_ms, updated_ms, data) "
    "SELECT $1::text, $2::text, $3::bigint, $4::bigint, $5::jsonb "
    "FROM (SELECT pg_advisory_xact_lock(1651965954, hashtext($1::text))) AS serialised "
    "ON CONFLICT (class, object_id) DO NOTHING",
    // One statement: a concurrent update of the same row is waited for and merged into, not lost.
    "UPDATE bedwise_objects SET data = (data || $4::jsonb) - $5::text[], updated_ms = $3::bigint "
    "WHERE class = $1::text AND object_id = $2::text",
    "DELETE FROM bedwise_objects WHERE class = $1::text AND object_id = $2::text",
    "SELECT object_id, created_ms, updated_ms, data::text FROM bedwise_objects "
    "WHERE class = $1::text AND object_id = $2::text",
    "SELECT count(*) FROM bedwise_objects WHERE class = $1::text",
    BEDWISE_FIND_SQL("seq"),
    BEDWISE_FIND_SQL("seq DESC"),
    BEDWISE_FIND_SQL("updated_ms, seq"),
    BEDWISE_FIND_SQL("updated_ms DESC, seq DESC"),
    "SELECT count(*) FROM bedwise_key_types WHERE class = $1::text",
    "SELECT octet_length(data::text) FROM bedwise_objects WHERE class = $1::text AND object_id = $2::text",
};

// Schema versions, each a step from the one before; kSchemaVersion is their count. Every key of the
// object and key-type tables starts with the class, so they can be sharded by class.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE bedwise_objects(
  seq bigint GENERATED ALWAYS AS IDENTITY,
  class text NOT NULL,
  object_id text NOT NULL,
  created_ms bigint NOT NULL,
  updated_ms bigint NOT NULL,
  data jsonb NOT NULL,
  PRIMARY KEY(class, seq),
  UNIQUE(class, object_id));
CREATE INDEX bedwise_objects_by_update ON bedwise_objects(class, updated_ms, seq);
CREATE TABLE bedwise_key_types(
  class text NOT NULL,
  key text NOT NULL,
  type text NOT NULL,
  PRIMARY KEY(class, key));
CREATE TABLE bedwise_answers(
  request_id text PRIMARY KEY,
  at_ms bigint NOT NULL,
  method text NOT NULL,
  path text NOT NULL,
  status integer NOT NULL,
  body text NOT NULL,
  location text NOT NULL);
CREATE INDEX bedwise_answers_by_time ON bedwise_answers(at_ms);
)sql",
};
static_assert(std::size(kMigrations) == PostgresStorage::kSchemaVersion);
#undef BEDWISE_FIND_SQL

std::string firstLine(const char* text) {
  std::string s = text ? text : "";
  if (const auto nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
  return s;
}

// An array literal for a text[] parameter.
std::string textArray(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;

  int rows() const { return PQntuples(r_); }
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  std::int64_t integer(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
  // Rows a write touched.
  long affected() const { return std::strtol(PQcmdTuples(r_), nullptr, 10); }
  // The command tag: "COMMIT", or "ROLLBACK" for a COMMIT of a transaction that had failed.
  std::string tag() const { return PQcmdStatus(r_); }
  StoredRow row(int i) const { return StoredRow{text(i, 0), integer(i, 1), integer(i, 2), text(i, 3)}; }

 private:
  PGresult* r_;
};

class Connection {
 public:
  Connection() = default;
  ~Connection() { close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool open() const { return pg_ && PQstatus(pg_) == CONNECTION_OK; }
  void close() {
    if (pg_) PQfinish(pg_);
    pg_ = nullptr;
  }

  // Connects, sets the session up and prepares every statement. Throws StorageUnavailable.
  void connect(const PostgresSettings& s) {
    close();
    // Ours come before the caller's string, so what it says wins.
    const std::string timeout = std::to_string(std::max<long long>(2, (s.waitForConnection.count() + 999) / 1000));
    const std::string userTimeout = std::to_string(s.statementTimeout.count() + 5000);
    const char* keys[] = {"connect_timeout", "tcp_user_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {timeout.c_str(), userTimeout.c_str(), "bedwise-server", s.connection.c_str(), nullptr};
    pg_ = PQconnectdbParams(keys, values, 1);
    if (!pg_) throw StorageUnavailable("PostgreSQL: out of memory");
    if (PQstatus(pg_) != CONNECTION_OK) {
      const std::string message = firstLine(PQerrorMessage(pg_));
      close();
      throw StorageUnavailable("cannot connect to PostgreSQL (" + describePostgresConnection(s.connection) +
                               "): " + message);
    }
    // An acknowledged write is a committed one, whatever the server's default; waits are bounded.
    const std::string setup =
        "SET synchronous_commit = on; SET client_encoding = 'UTF8'; "
        "SET client_min_messages = warning; "
        "SET default_transaction_isolation = 'read committed'; "
        "SET idle_in_transaction_session_timeout = '60s'; SET statement_timeout = " +
        std::to_string(s.statementTimeout.count());
    simple(setup.c_str());
  }

  void prepareAll() {
    for (int i = 0; i < kStmtCount; ++i) {
      const std::string name = "bw" + std::to_string(i);
      check(PQprepare(pg_, name.c_str(), kSql[i], 0, nullptr), "prepare");
    }
  }

  // A statement without parameters, by the simple protocol.
  Result simple(const char* sql) { return check(PQexec(pg_, sql), "statement"); }

  template <class... Params>
  Result run(Stmt which, const Params&... params) {
    static const std::array<std::string, kStmtCount> names = [] {
      std::array<std::string, kStmtCount> n;
      for (int i = 0; i < kStmtCount; ++i) n[i] = "bw" + std::to_string(i);
      return n;
    }();
    const char* values[sizeof...(Params) + 1] = {params.c_str()..., nullptr};
    return check(
        PQexecPrepared(pg_, names[which].c_str(), static_cast<int>(sizeof...(Params)), values, nullptr, nullptr, 0),
        "statement");
  }

  // False when the server has closed the connection while it sat idle (a restart, an
  // administrator's kill): its next statement would fail before doing anything.
  bool stillOpen() {
    if (!open()) return false;
    pollfd p{PQsocket(pg_), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
      if (!PQconsumeInput(pg_)) return false;
      while (PGnotify* n = PQnotifies(pg_)) PQfreemem(n);
    }
    return PQstatus(pg_) == CONNECTION_OK && PQtransactionStatus(pg_) == PQTRANS_IDLE;
  }

 private:
  Result check(PGresult* r, const char* what) {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(r);
    const std::string state =
        r && PQresultErrorField(r, PG_DIAG_SQLSTATE) ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : "";
    const std::string message = firstLine(r ? PQresultErrorMessage(r) : PQerrorMessage(pg_));
    PQclear(r);
    const bool lost = PQstatus(pg_) != CONNECTION_OK;
    if (lost) close();
    const std::string text = std::string("PostgreSQL ") + what + ": " + message;
    if (state == "40001" || state == "40P01") throw Conflict(text);
    // jsonb cannot hold U+0000; text columns cannot hold a NUL byte.
    if (state == "22P05" || state == "22021") throw ValueNotStorable("The text cannot be stored: " + message);
    const std::string cls = state.substr(0, 2);
    // Connection failures, shutdowns and restarts, resources running out, a statement or lock wait
    // past its time, a read-only server (a standby not yet promoted): all pass.
    if (lost || cls == "08" || cls == "53" || cls == "57" || state == "55P03" || state == "25006")
      throw StorageUnavailable(text);
    throw std::runtime_error(text);
  }

  PGconn* pg_ = nullptr;
};

}  // namespace

using Commits = GroupCommitQueue<WriteTransaction>;
using PendingWrite = Commits::Write;

struct PostgresStorage::Impl {
  PostgresSettings settings;
  std::mutex mutex;
  std::condition_variable freed;
  std::vector<std::unique_ptr<Connection>> idle;  // some may not be connected yet

  // Group commit: writes queue here; one writer at a time runs a batch of them in one transaction.
  Commits commits{kMaxBatch};

  // Runs the writes of one batch in one transaction, each in its own savepoint, and commits them
  // with one flush. Sets every write's outcome; never throws.
  void commitBatch(const Commits::Batch& batch);

  // A connection of the pool for the caller's scope; connected and ready when given out.
  class Lease {
   public:
    explicit Lease(Impl& d) : d_(d) {
      {
        std::unique_lock lock(d_.mutex);
        if (!d_.freed.wait_for(lock, d_.settings.waitForConnection, [&] { return !d_.idle.empty(); }))
          throw StorageUnavailable("no PostgreSQL connection came free in time");
        c_ = std::move(d_.idle.back());
        d_.idle.pop_back();
      }
      try {
        if (!c_->stillOpen()) reconnect();
      } catch (...) {
        giveBack();
        throw;
      }
    }
    ~Lease() { giveBack(); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }
    void reconnect() {
      c_->connect(d_.settings);
      c_->prepareAll();
    }

   private:
    void giveBack() {
      if (!c_) return;
      {
        std::lock_guard lock(d_.mutex);
        d_.idle.push_back(std::move(c_));
      }
      d_.freed.notify_one();
    }
    Impl& d_;
    std::unique_ptr<Connection> c_;
  };

  // Runs a read; one more time on a new connection when the first one turns out to be lost.
  template <class F>
  auto read(F&& f) {
    Lease c(*this);
    try {
      return f(*c);
    } catch (const StorageUnavailable&) {
      if (c->open()) throw;
    }
    c.reconnect();
    return f(*c);
  }
};

namespace {

class Transaction final : public WriteTransaction {
 public:
  explicit Transaction(Connection& c) : c_(c) {}

  std::optional<RememberedAnswer> answerFor(const std::string& requestId, std::int64_t notBeforeMs) override {
    c_.run(kLockRequest, requestId);
    const Result r = c_.run(kAnswerFor, requestId, std::to_string(notBeforeMs));
    if (r.rows() == 0) return std::nullopt;
    return RememberedAnswer{r.text(0, 0), r.text(0, 1), static_cast<int>(r.integer(0, 2)), r.text(0, 3), r.text(0, 4)};
  }
  void rememberAnswer(const std::string& requestId, std::int64_t atMs, const RememberedAnswer& a) override {
    c_.run(kRememberAnswer, requestId, std::to_string(atMs), a.method, a.path, std::to_string(a.status), a.body,
           a.location);
  }
  std::vector<std::string> claimKeyTypes(const std::string& className,
                                         const std::vector<std::pair<std::string, std::string>>& keyTypes) override {
    std::map<std::string, std::string> known;
    std::vector<std::string> keys;
    keys.reserve(keyTypes.size());
    for (const auto& kt : keyTypes) keys.push_back(kt.first);
    const auto collect = [&](const Result& r) {
      for (int i = 0; i < r.rows(); ++i) known[r.text(i, 0)] = r.text(i, 1);
    };
    collect(c_.run(kKeyTypes, className, textArray(keys)));
    if (known.size() < keyTypes.size()) {
      std::vector<std::string> newKeys, newTypes;
      for (const auto& [key, type] : keyTypes)
        if (!known.count(key)) {
          newKeys.push_back(key);
          newTypes.push_back(type);
        }
      collect(c_.run(kInsertKeyTypes, className, textArray(newKeys), textArray(newTypes)));
      // Keys another writer claimed meanwhile: its commit was waited for, so this sees them.
      if (known.size() < keyTypes.size()) collect(c_.run(kKeyTypes, className, textArray(newKeys)));
    }
    std::vector<std::string> out;
    for (const auto& kt : keyTypes) {
      auto it = known.find(kt.first);
      if (it == known.end()) throw std::runtime_error("no type recorded for " + kt.first);
      out.push_back(it->second);
    }
    return out;
  }
  bool insertObject(const std::string& className, const StoredRow& r) override {
    return c_.run(kInsertObject, className, r.objectId, std::to_string(r.createdMs), std::to_string(r.updatedMs),
                  r.data)
               .affected() == 1;
  }
  bool mergeObject(const std::string& className, const std::string& objectId, std::int64_t updatedMs,
                   const wire::Json& set, const std::vector<std::string>& remove) override {
    const std::string setText = set.dump(-1, ' ', false, wire::Json::error_handler_t::replace);
    return c_.run(kMergeObject, className, objectId, std::to_string(updatedMs), setText, textArray(remove))
               .affected() == 1;
  }
  bool deleteObject(const std::string& className, const std::string& objectId) override {
    return c_.run(kDeleteObject, className, objectId).affected() == 1;
  }
  std::int64_t keyCount(const std::string& className) override {
    const Result r = c_.run(kKeyCount, className);
    return r.rows() ? r.integer(0, 0) : 0;
  }
  std::int64_t objectBytes(const std::string& className, const std::string& objectId) override {
    const Result r = c_.run(kObjectBytes, className, objectId);
    return r.rows() ? r.integer(0, 0) : 0;
  }

 private:
  Connection& c_;
};

// Makes or migrates the schema, one server at a time.
void migrate(Connection& c) {
  c.simple(("SELECT pg_advisory_lock(" + std::to_string(kSchemaLock) + ")").c_str());
  try {
    c.simple("CREATE TABLE IF NOT EXISTS bedwise_schema(version integer NOT NULL)");
    c.simple("BEGIN");
    Result current = c.simple("SELECT version FROM bedwise_schema");
    int version = 0;
    if (current.rows() == 0)
      c.simple("INSERT INTO bedwise_schema(version) VALUES (0)");
    else
      version = static_cast<int>(current.integer(0, 0));
    c.simple("COMMIT");
    if (version > PostgresStorage::kSchemaVersion)
      throw std::runtime_error("the database's schema (version " + std::to_string(version) +
                               ") is newer than this server's (version " +
                               std::to_string(PostgresStorage::kSchemaVersion) + "); update the server");
    for (; version < PostgresStorage::kSchemaVersion; ++version) {
      c.simple("BEGIN");
      c.simple(kMigrations[version]);
      c.simple(("UPDATE bedwise_schema SET version = " + std::to_string(version + 1)).c_str());
      c.simple("COMMIT");
    }
  } catch (...) {
    c.close();  // rolls back and lets the lock go
    throw;
  }
  c.simple(("SELECT pg_advisory_unlock(" + std::to_string(kSchemaLock) + ")").c_str());
}

}  // namespace

bool isPostgresAddress(const std::string& text) {
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string describePostgresConnection(const std::string& connection) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
  if (!options) {
    PQfreemem(error);
    return "an unreadable connection string";
  }
  std::map<std::string, std::string> values;
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val && *o->val) values[o->keyword] = o->val;
  PQconninfoFree(options);
  std::string out;
  for (const char* key : {"host", "hostaddr", "port", "dbname", "user"}) {
    auto it = values.find(key);
    if (it == values.end()) continue;
    if (!out.empty()) out += ' ';
    out += std::string(key) + "=" + it->second;
  }
  return out.empty() ? "the default database" : out;
}

PostgresStorage::PostgresStorage(PostgresSettings settings) : d_(std::make_unique<Impl>()) {
  if (settings.connections < 1) throw std::runtime_error("the PostgreSQL pool needs at least one connection");
  d_->settings = std::move(settings);
  auto first = std::make_unique<Connection>();
  first->connect(d_->settings);
  migrate(*first);
  first->prepareAll();
  d_->idle.push_back(std::move(first));
  for (int i = 1; i < d_->settings.connections; ++i) d_->idle.push_back(std::make_unique<Connection>());
}

PostgresStorage::~PostgresStorage() = default;

void PostgresStorage::Impl::commitBatch(const Commits::Batch& batch) {
  const auto failAll = [&](const std::exception_ptr& e) {
    for (PendingWrite* p : batch) {
      p->error = e;
      p->result = false;
    }
  };
  for (int attempt = 1;; ++attempt) {
    for (PendingWrite* p : batch) {
      p->error = nullptr;
      p->result = false;
    }
    std::optional<Lease> c;
    try {
      c.emplace(*this);
      // The savepoint stays set after ROLLBACK TO, ready for the next write; a COMMIT with a
      // savepoint open commits it too.
      const char* begin = "BEGIN; SAVEPOINT one_write";
      try {
        (*c)->simple(begin);
      } catch (const StorageUnavailable&) {
        if ((*c)->open()) throw;
        c->reconnect();  // lost while idle: nothing was sent yet
        (*c)->simple(begin);
      }
      for (std::size_t i = 0; i < batch.size(); ++i) {
        PendingWrite* p = batch[i];
        const bool last = i + 1 == batch.size();
        try {
          Transaction t(**c);
          p->result = (*p->body)(t);
        } catch (const Conflict&) {
          throw;  // the whole batch runs again
        } catch (...) {
          // Undone alone, unless the connection went with it: then so did the transaction.
          if (!(*c)->open()) throw;
          p->error = std::current_exception();
          p->result = false;
        }
        if (!p->result)
          (*c)->simple("ROLLBACK TO SAVEPOINT one_write");
        else if (!last)
          (*c)->simple("RELEASE SAVEPOINT one_write; SAVEPOINT one_write");
      }
      // A COMMIT cut off leaves the outcome unknown: StorageUnavailable for every write of the batch,
      // and a retry carrying the same request id is answered from what was committed.
      if ((*c)->simple("COMMIT").tag() != "COMMIT") throw std::runtime_error("PostgreSQL rolled the batch back");
      return;
    } catch (const Conflict& e) {
      if (c && (*c)->open()) {
        try {
          (*c)->simple("ROLLBACK");
        } catch (...) {
          (*c)->close();
        }
      }
      if (attempt >= kConflictAttempts) {
        failAll(std::make_exception_ptr(StorageUnavailable(e.what())));
        return;
      }
    } catch (...) {
      if (c && (*c)->open()) {
        try {
          (*c)->simple("ROLLBACK");
        } catch (...) {
          (*c)->close();
        }
      }
      failAll(std::current_exception());
      return;
    }
  }
}

bool PostgresStorage::write(const std::function<bool(WriteTransaction&)>& body) {
  // Each write is answered only after the commit that holds it.
  return d_->commits.run(body, [this](const Commits::Batch& batch) { d_->commitBatch(batch); });
}

std::size_t PostgresStorage::queuedWrites() const { return d_->commits.queued(); }

void PostgresStorage::forgetAnswersBefore(std::int64_t cutoffMs) {
  d_->read([&](Connection& c) { return c.run(kForgetAnswers, std::to_string(cutoffMs)).affected(); });
}

std::int64_t PostgresStorage::count(const std::string& className) {
  return d_->read([&](Connection& c) {
    const Result r = c.run(kCount, className);
    return r.rows() ? r.integer(0, 0) : 0;
  });
}

std::vector<StoredRow> PostgresStorage::find(const std::string& className, FindOrder order, std::int64_t limit,
                                             std::int64_t skip) {
  static constexpr Stmt kByOrder[] = {kFindInserted, kFindInsertedDesc, kFindUpdated, kFindUpdatedDesc};
  return d_->read([&](Connection& c) {
    const Result r = c.run(kByOrder[static_cast<int>(order)], className, std::to_string(limit), std::to_string(skip),
                           std::to_string(kMaxFindBytes));
    std::vector<StoredRow> rows;
    rows.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) rows.push_back(r.row(i));
    return rows;
  });
}

std::optional<StoredRow> PostgresStorage::get(const std::string& className, const std::string& objectId) {
  return d_->read([&](Connection& c) -> std::optional<StoredRow> {
    const Result r = c.run(kGetObject, className, objectId);
    if (r.rows() == 0) return std::nullopt;
    return r.row(0);
  });
}

}  // namespace bedwise::service
