#include "service/PostgresStorage.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "logging/Log.h"
#include "service/GroupCommitQueue.h"

namespace bedwise::service {

namespace {

// Advisory lock keys: the schema lock (one 64-bit key), and two spaces of (space, hash) keys for
// the transaction locks on a request id and on a class's creations.
constexpr std::int64_t kSchemaLock = 0x6265647769736531;  // "bedwise1"
constexpr int kConflictAttempts = 5;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A wait that has lasted this long is logged, once.
constexpr auto kSlowWait = std::chrono::seconds(1);
// Connecting again after a failure: first soon, then at most this far apart, so a promoted standby
// is found within about this long.
constexpr milliseconds kFirstRetry{50};
constexpr milliseconds kLongestRetry{200};
// The health probe runs while health is asked or something is wrong, at most this often, and
// gives up after the limit.
constexpr milliseconds kProbeEvery{1000};
constexpr auto kProbeAskedWithin = std::chrono::seconds(30);
constexpr auto kProbeLimit = std::chrono::seconds(30);
// Setting a new connection up (session settings, prepared statements) and making the schema.
constexpr auto kSetupLimit = std::chrono::seconds(10);
constexpr auto kSchemaLimit = std::chrono::seconds(60);

// What is wrong with the database, as the health answer says it. Later kinds are no worse than
// earlier ones; they are only what the evidence shows.
enum class Problem { None, Unreachable, NotWritable, Replication, NoAnswer };

const char* problemText(Problem p) {
  switch (p) {
    case Problem::None: return "";
    case Problem::Unreachable: return "the database cannot be reached";
    case Problem::NotWritable: return "no writable database";
    case Problem::Replication: return "writes wait for synchronous replication";
    case Problem::NoAnswer: return "the database does not answer in time";
  }
  return "";
}

// StorageUnavailable with what it says about the database.
class Unavailable : public StorageUnavailable {
 public:
  Unavailable(Problem p, const std::string& text) : StorageUnavailable(text), problem(p) {}
  Problem problem;
};

// The time one piece of work (a read, a batch of writes, a probe) may spend waiting on the
// database; a wait past a second is logged once while it lasts.
class Wait {
 public:
  Wait(Clock::time_point end, std::string what) : start_(Clock::now()), end_(end), what_(std::move(what)) {}
  Clock::time_point end() const { return end_; }
  bool passed() const { return Clock::now() >= end_; }
  // When to wake next: the deadline, or the moment the wait becomes worth a log line.
  Clock::time_point nextWake() const { return logged_ ? end_ : std::min(end_, start_ + kSlowWait); }
  // Called on waking without progress.
  void stillWaiting(const char* on) {
    if (logged_ || Clock::now() - start_ < kSlowWait) return;
    logged_ = true;
    BEDWISE_LOG(Warning, Service) << what_ << " has waited over a second for PostgreSQL (" << on << ")";
  }
  long long limitMs() const { return std::chrono::duration_cast<milliseconds>(end_ - start_).count(); }

 private:
  Clock::time_point start_, end_;
  std::string what_;
  bool logged_ = false;
};

// The database's schema is newer than this server's: nothing will work until the server is updated.
class SchemaTooNew : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a statement is in its exchange with the server, for what a deadline passed in says.
enum class Stage { Statement, Commit };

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

// Every line of a libpq message joined into one: a multi-host address fails with one line per host.
std::string allLines(const char* text) {
  std::string out;
  std::string line;
  const auto flush = [&] {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size()) out += (out.empty() ? "" : "; ") + line.substr(i);
    line.clear();
  };
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c == '\n')
      flush();
    else
      line += *c;
  }
  flush();
  return out;
}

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

// PostgreSQL's notices (a commit that stopped waiting for its standby, say) go to the server's
// log with a time and a level, not to stderr as libpq would print them.
void logNotice(void*, const char* message) { BEDWISE_LOG(Warning, Service) << "PostgreSQL: " << allLines(message); }

// A connection used asynchronously: every statement is sent, then waited for with poll() until
// the work's deadline, so no wait depends on TCP time-outs or on the server's own.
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

  // Connects (libpq tries each host of the address in turn, each for at most connect_timeout),
  // sets the session up and prepares every statement. Meant for the pool's own threads, never for
  // a request: the connecting itself is libpq's blocking call. Throws Unavailable.
  void connect(const PostgresSettings& s) {
    close();
    // Ours come before the caller's string, so what it says wins.
    const std::string userTimeout = std::to_string(s.statementTimeout.count() + 5000);
    const char* keys[] = {"connect_timeout", "tcp_user_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"2", userTimeout.c_str(), "bedwise-server", s.connection.c_str(), nullptr};
    pg_ = PQconnectdbParams(keys, values, 1);
    if (!pg_) throw Unavailable(Problem::Unreachable, "PostgreSQL: out of memory");
    if (PQstatus(pg_) != CONNECTION_OK) {
      const std::string message = allLines(PQerrorMessage(pg_));
      close();
      // A host that took the connection and then said nothing (stalled) says more than the
      // standbys that target_session_attrs=read-write turned down.
      const bool silent = message.find("timeout expired") != std::string::npos;
      const bool readOnly =
          message.find("read-only") != std::string::npos || message.find("hot standby") != std::string::npos;
      throw Unavailable(silent     ? Problem::NoAnswer
                        : readOnly ? Problem::NotWritable
                                   : Problem::Unreachable,
                        "cannot connect to PostgreSQL (" + describePostgresConnection(s.connection) + "): " + message);
    }
    PQsetNoticeProcessor(pg_, &logNotice, nullptr);
    if (PQsetnonblocking(pg_, 1) != 0) throw Unavailable(Problem::Unreachable, "PostgreSQL: cannot go non-blocking");
    Wait w(Clock::now() + kSetupLimit, "setting up a connection");
    // An acknowledged write is a committed one, whatever the server's default.
    std::string setup =
        "SET synchronous_commit = on; SET client_encoding = 'UTF8'; "
        "SET client_min_messages = warning; "
        "SET default_transaction_isolation = 'read committed'; "
        "SET idle_in_transaction_session_timeout = '60s'; SET statement_timeout = " +
        std::to_string(s.statementTimeout.count());
    // A statement whose connection was dropped at a deadline ends once the server sees it gone.
    if (PQserverVersion(pg_) >= 140000) setup += "; SET client_connection_check_interval = '1s'";
    simple(w, setup.c_str());
  }

  void prepareAll(Wait& w) {
    for (int i = 0; i < kStmtCount; ++i) {
      const std::string name = "bw" + std::to_string(i);
      if (!PQsendPrepare(pg_, name.c_str(), kSql[i], 0, nullptr)) check(nullptr, "prepare");
      check(await(w, Stage::Statement), "prepare");
    }
  }

  // A statement (or several, separated by ';') without parameters, by the simple protocol.
  Result simple(Wait& w, const char* sql, Stage stage = Stage::Statement) {
    if (!PQsendQuery(pg_, sql)) return check(nullptr, "statement");
    return check(await(w, stage), "statement");
  }

  template <class... Params>
  Result run(Wait& w, Stmt which, const Params&... params) {
    static const std::array<std::string, kStmtCount> names = [] {
      std::array<std::string, kStmtCount> n;
      for (int i = 0; i < kStmtCount; ++i) n[i] = "bw" + std::to_string(i);
      return n;
    }();
    const char* values[sizeof...(Params) + 1] = {params.c_str()..., nullptr};
    if (!PQsendQueryPrepared(pg_, names[which].c_str(), static_cast<int>(sizeof...(Params)), values, nullptr, nullptr,
                             0))
      return check(nullptr, "statement");
    return check(await(w, Stage::Statement), "statement");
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
  // Sends what is queued and reads every result of the statement sent, until w's deadline. Of
  // several results (statements separated by ';') the first error, else the last. Past the
  // deadline the connection is dropped without a cancel request: what the server does with the
  // statement no longer matters to anyone but a COMMIT's retry, which the request id answers.
  PGresult* await(Wait& w, Stage stage) {
    PGresult* kept = nullptr;
    const auto fail = [&]() -> PGresult* {
      PQclear(kept);
      return nullptr;
    };
    for (;;) {
      const int flushed = PQflush(pg_);
      if (flushed == 0) break;
      if (flushed < 0 || !waitFor(POLLOUT, w, stage)) return fail();
    }
    for (;;) {
      while (PQisBusy(pg_)) {
        if (!waitFor(POLLIN, w, stage)) return fail();
        if (!PQconsumeInput(pg_)) return fail();
      }
      PGresult* r = PQgetResult(pg_);
      if (!r) break;
      const ExecStatusType status = PQresultStatus(r);
      const bool error = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
      const bool keptError =
          kept && PQresultStatus(kept) != PGRES_COMMAND_OK && PQresultStatus(kept) != PGRES_TUPLES_OK;
      if (keptError && error) {
        PQclear(r);
        continue;
      }
      PQclear(kept);
      kept = r;
      if (!open()) break;
    }
    return kept;
  }

  // Waits for the socket until w's deadline. False (the connection dropped, timedOut_ set) past it.
  bool waitFor(short events, Wait& w, Stage stage) {
    for (;;) {
      const auto wake = w.nextWake();
      const auto left = std::chrono::duration_cast<milliseconds>(wake - Clock::now()).count();
      pollfd p{PQsocket(pg_), events, 0};
      const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(std::min<long long>(left + 1, 60000))) : 0;
      if (ready > 0) return true;
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        close();
        return false;
      }
      if (!w.passed()) {
        w.stillWaiting(stage == Stage::Commit ? "a commit" : "a statement");
        continue;
      }
      // A COMMIT sent and not answered: it may have committed (the server may be waiting for a
      // synchronous standby, or be stalled after writing it). The connection is dropped, not
      // cancelled: a cancel could neither undo the commit nor tell us its outcome, and a statement
      // on this connection would find it in a state nobody knows. The write is answered 503, and
      // its retry, carrying the same request id, waits for the request id's lock, which this
      // transaction holds until it ends either way, and then answers from what was committed: the
      // stored answer if it committed, a fresh write if it did not. Never twice, never lost.
      timedOut_ = stage;
      close();
      return false;
    }
  }

  Result check(PGresult* r, const char* what) {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(r);
    if (timedOut_) {
      const Stage stage = *timedOut_;
      timedOut_.reset();
      PQclear(r);
      if (stage == Stage::Commit)
        throw Unavailable(Problem::Replication,
                          "PostgreSQL did not confirm a COMMIT within the deadline; its outcome is unknown");
      throw Unavailable(Problem::NoAnswer, std::string("PostgreSQL did not answer a ") + what + " within the deadline");
    }
    const std::string state =
        r && PQresultErrorField(r, PG_DIAG_SQLSTATE) ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : "";
    const std::string message =
        allLines(r ? PQresultErrorMessage(r) : (pg_ ? PQerrorMessage(pg_) : "connection closed"));
    PQclear(r);
    const bool lost = !open();
    if (lost) close();
    const std::string text = std::string("PostgreSQL ") + what + ": " + message;
    if (state == "40001" || state == "40P01") throw Conflict(text);
    // jsonb cannot hold U+0000; text columns cannot hold a NUL byte.
    if (state == "22P05" || state == "22021")
      throw ValueNotStorable("The text cannot be stored: " + firstLine(message.c_str()));
    const std::string cls = state.substr(0, 2);
    // A read-only server: a standby not yet promoted, or a primary demoted.
    if (state == "25006") throw Unavailable(Problem::NotWritable, text);
    // Connection failures, shutdowns and restarts, resources running out, a statement or lock wait
    // past its time: all pass.
    if (lost || cls == "08" || cls == "57" || state == "57P01") throw Unavailable(Problem::Unreachable, text);
    if (cls == "53" || state == "55P03" || state == "57014") throw Unavailable(Problem::NoAnswer, text);
    throw std::runtime_error(text);
  }

  PGconn* pg_ = nullptr;
  std::optional<Stage> timedOut_;
};

}  // namespace

using Commits = GroupCommitQueue<WriteTransaction>;
using PendingWrite = Commits::Write;

struct PostgresStorage::Impl {
  PostgresSettings settings;

  // The pool: connections made and ready, and how many exist (idle or leased). The connector
  // thread keeps `live` at settings.connections; a request never makes a connection itself.
  std::mutex mutex;
  std::condition_variable freed;   // a connection came back or was made
  std::condition_variable wanted;  // a connection went, or the storage stops
  std::vector<std::unique_ptr<Connection>> idle;
  int live = 0;
  bool stopping = false;
  bool schemaReady = false;
  std::string schemaError;  // the schema cannot be used (a later version): nothing will work
  std::string lastConnectError;

  // What health says: the latest evidence, cleared by the next success that shows it gone.
  Problem problem = Problem::Unreachable;
  // The health probe under way, when it started, and at which stage it is.
  bool probing = false;
  Clock::time_point probeStarted;
  Stage probeStage = Stage::Statement;
  Clock::time_point healthAsked;
  std::condition_variable probeWanted;

  std::thread connector, prober;

  // Group commit: writes queue here; one writer at a time runs a batch of them in one transaction.
  Commits commits{kMaxBatch};

  // Runs the writes of one batch in one transaction, each in its own savepoint, and commits them
  // with one flush. Sets every write's outcome; never throws.
  void commitBatch(const Commits::Batch& batch);

  void note(Problem p) {
    std::lock_guard lock(mutex);
    // While commits wait for replication, the statements behind them wait for their locks and pass
    // their deadlines too: that says no more than the commits did. (A stalled server shows as such
    // through the probe, whose first statement then hangs.)
    if (p == Problem::NoAnswer && problem == Problem::Replication) return;
    problem = p;
  }
  // A success shows what it proves gone: a read that the database answers, a write (or a
  // connection to a read-write server) that it is also writable.
  void noteSuccess(bool wrote) {
    std::lock_guard lock(mutex);
    if (wrote || problem == Problem::Unreachable || problem == Problem::NoAnswer) problem = Problem::None;
  }

  // Made once the first connection has made or checked the schema; called by the threads.
  std::unique_ptr<Connection> makeConnection() {
    auto c = std::make_unique<Connection>();
    c->connect(settings);
    bool ready = false;
    {
      std::lock_guard lock(mutex);
      ready = schemaReady;
    }
    if (!ready) {
      migrate(*c);
      std::lock_guard lock(mutex);
      schemaReady = true;
    }
    Wait w(Clock::now() + kSetupLimit, "preparing statements");
    c->prepareAll(w);
    return c;
  }

  static void migrate(Connection& c);

  void connectLoop() {
    auto retry = kFirstRetry;
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (live >= settings.connections || !schemaError.empty()) {
        wanted.wait(lock);
        continue;
      }
      ++live;  // counted while being made, so only this thread makes it
      lock.unlock();
      std::unique_ptr<Connection> made;
      std::string error;
      Problem kind = Problem::Unreachable;
      bool fatal = false;
      try {
        made = makeConnection();
      } catch (const Unavailable& e) {
        error = e.what();
        kind = e.problem;
      } catch (const SchemaTooNew& e) {
        error = e.what();
        fatal = true;
      } catch (const std::exception& e) {
        // Anything else (a permission taken away, say) may be put right without a restart.
        error = e.what();
        kind = Problem::NoAnswer;
      }
      lock.lock();
      if (made) {
        if (!lastConnectError.empty()) BEDWISE_LOG(Info, Service) << "connected to PostgreSQL again";
        lastConnectError.clear();
        // libpq's target_session_attrs=read-write (when the address asks for it) found a writable server.
        if (problem == Problem::Unreachable || problem == Problem::NotWritable) problem = Problem::None;
        idle.push_back(std::move(made));
        freed.notify_all();
        retry = kFirstRetry;
        continue;
      }
      --live;
      if (fatal) {
        schemaError = error;
        BEDWISE_LOG(Critical, Service) << "the database cannot be used: " << error;
        continue;
      }
      problem = kind;
      if (error != lastConnectError) BEDWISE_LOG(Warning, Service) << error << "; trying again";
      lastConnectError = error;
      wanted.wait_for(lock, retry, [&] { return stopping; });
      retry = std::min(retry * 2, kLongestRetry);
    }
  }

  // While health is asked or something is wrong (so that health is fresh when first asked during
  // an outage, and a fault is seen gone without waiting for a request), a probe of the database's
  // round trip and of a commit that waits for synchronous replication (a message written to the
  // WAL and committed), on a connection of its own, so a full pool or a stuck batch does not hide
  // what the database does. A probe that hangs is waited for (up to kProbeLimit) while health
  // reports that it hangs; one at a time.
  void probeLoop() {
    Connection c;
    std::unique_lock lock(mutex);
    Clock::time_point last;
    while (!stopping) {
      const auto now = Clock::now();
      const bool wanted = now - healthAsked <= kProbeAskedWithin || problem != Problem::None;
      if (!schemaReady || !wanted || now - last < kProbeEvery) {
        probeWanted.wait_for(lock, kProbeEvery);
        continue;
      }
      last = now;
      probing = true;
      probeStarted = now;
      probeStage = Stage::Statement;
      lock.unlock();
      Problem found = Problem::None;
      try {
        if (!c.stillOpen()) c.connect(settings);
        Wait w(Clock::now() + kProbeLimit, "the health probe");
        c.simple(w, "SELECT 1");
        {
          std::lock_guard stage(mutex);
          probeStage = Stage::Commit;
        }
        // A transactional message writes WAL in a transaction of its own, so its commit waits for
        // the synchronous standby as a write's does (a transaction id alone would not: a commit
        // that wrote nothing else does not wait), and touches no table.
        c.simple(w, "SELECT pg_logical_emit_message(true, 'bedwise', 'health')", Stage::Commit);
      } catch (const Unavailable& e) {
        found = e.problem;
      } catch (const std::exception& e) {
        found = Problem::NoAnswer;
        BEDWISE_LOG(Warning, Service) << "health probe: " << e.what();
      }
      lock.lock();
      probing = false;
      problem = found;
    }
  }

  // A connection of the pool for the caller's scope, ready when given out; waits until w's deadline.
  class Lease {
   public:
    Lease(Impl& d, Wait& w) : d_(d) {
      std::unique_lock lock(d_.mutex);
      for (;;) {
        if (!d_.schemaError.empty())
          throw Unavailable(Problem::NoAnswer, "the database cannot be used: " + d_.schemaError);
        if (!d_.idle.empty()) {
          c_ = std::move(d_.idle.back());
          d_.idle.pop_back();
          lock.unlock();
          if (c_->stillOpen()) return;
          c_.reset();
          lock.lock();
          --d_.live;
          d_.wanted.notify_one();
          continue;
        }
        if (w.passed()) {
          const std::string why = d_.lastConnectError.empty() ? "all are in use" : d_.lastConnectError;
          throw Unavailable(d_.lastConnectError.empty() ? Problem::NoAnswer : d_.problem,
                            "no PostgreSQL connection within " + std::to_string(w.limitMs()) + " ms: " + why);
        }
        if (d_.freed.wait_until(lock, w.nextWake()) == std::cv_status::timeout) {
          lock.unlock();
          w.stillWaiting("a free connection");
          lock.lock();
        }
      }
    }
    ~Lease() {
      const bool keep = c_->stillOpen();
      if (!keep) c_.reset();
      {
        std::lock_guard lock(d_.mutex);
        if (keep)
          d_.idle.push_back(std::move(c_));
        else
          --d_.live;
      }
      if (keep)
        d_.freed.notify_one();
      else
        d_.wanted.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }

   private:
    Impl& d_;
    std::unique_ptr<Connection> c_;
  };

  // Runs a read within one deadline; once more on another connection when the first turns out lost.
  template <class F>
  auto read(const char* what, F&& f) {
    Wait w(Clock::now() + settings.deadline, what);
    for (int attempt = 1;; ++attempt) {
      try {
        Lease c(*this, w);
        try {
          auto out = f(*c, w);
          noteSuccess(false);
          return out;
        } catch (const Unavailable&) {
          if (c->open() || attempt > 1 || w.passed()) throw;
        }
      } catch (const Unavailable& e) {
        note(e.problem);
        throw;
      }
    }
  }
};

namespace {

class Transaction final : public WriteTransaction {
 public:
  Transaction(Connection& c, Wait& w) : c_(c), w_(w) {}

  std::optional<RememberedAnswer> answerFor(const std::string& requestId, std::int64_t notBeforeMs) override {
    c_.run(w_, kLockRequest, requestId);
    const Result r = c_.run(w_, kAnswerFor, requestId, std::to_string(notBeforeMs));
    if (r.rows() == 0) return std::nullopt;
    return RememberedAnswer{r.text(0, 0), r.text(0, 1), static_cast<int>(r.integer(0, 2)), r.text(0, 3), r.text(0, 4)};
  }
  void rememberAnswer(const std::string& requestId, std::int64_t atMs, const RememberedAnswer& a) override {
    c_.run(w_, kRememberAnswer, requestId, std::to_string(atMs), a.method, a.path, std::to_string(a.status), a.body,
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
    collect(c_.run(w_, kKeyTypes, className, textArray(keys)));
    if (known.size() < keyTypes.size()) {
      std::vector<std::string> newKeys, newTypes;
      for (const auto& [key, type] : keyTypes)
        if (!known.count(key)) {
          newKeys.push_back(key);
          newTypes.push_back(type);
        }
      collect(c_.run(w_, kInsertKeyTypes, className, textArray(newKeys), textArray(newTypes)));
      // Keys another writer claimed meanwhile: its commit was waited for, so this sees them.
      if (known.size() < keyTypes.size()) collect(c_.run(w_, kKeyTypes, className, textArray(newKeys)));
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
    return c_.run(w_, kInsertObject, className, r.objectId, std::to_string(r.createdMs), std::to_string(r.updatedMs),
                  r.data)
               .affected() == 1;
  }
  bool mergeObject(const std::string& className, const std::string& objectId, std::int64_t updatedMs,
                   const wire::Json& set, const std::vector<std::string>& remove) override {
    const std::string setText = set.dump(-1, ' ', false, wire::Json::error_handler_t::replace);
    return c_.run(w_, kMergeObject, className, objectId, std::to_string(updatedMs), setText, textArray(remove))
               .affected() == 1;
  }
  bool deleteObject(const std::string& className, const std::string& objectId) override {
    return c_.run(w_, kDeleteObject, className, objectId).affected() == 1;
  }
  std::int64_t keyCount(const std::string& className) override {
    const Result r = c_.run(w_, kKeyCount, className);
    return r.rows() ? r.integer(0, 0) : 0;
  }
  std::int64_t objectBytes(const std::string& className, const std::string& objectId) override {
    const Result r = c_.run(w_, kObjectBytes, className, objectId);
    return r.rows() ? r.integer(0, 0) : 0;
  }

 private:
  Connection& c_;
  Wait& w_;
};

}  // namespace

// Makes or migrates the schema, one server at a time.
void PostgresStorage::Impl::migrate(Connection& c) {
  Wait w(Clock::now() + kSchemaLimit, "making the schema");
  c.simple(w, ("SELECT pg_advisory_lock(" + std::to_string(kSchemaLock) + ")").c_str());
  try {
    c.simple(w, "CREATE TABLE IF NOT EXISTS bedwise_schema(version integer NOT NULL)");
    c.simple(w, "BEGIN");
    Result current = c.simple(w, "SELECT version FROM bedwise_schema");
    int version = 0;
    if (current.rows() == 0)
      c.simple(w, "INSERT INTO bedwise_schema(version) VALUES (0)");
    else
      version = static_cast<int>(current.integer(0, 0));
    c.simple(w, "COMMIT");
    if (version > PostgresStorage::kSchemaVersion)
      throw SchemaTooNew("the database's schema (version " + std::to_string(version) +
                         ") is newer than this server's (version " + std::to_string(PostgresStorage::kSchemaVersion) +
                         "); update the server");
    for (; version < PostgresStorage::kSchemaVersion; ++version) {
      c.simple(w, "BEGIN");
      c.simple(w, kMigrations[version]);
      c.simple(w, ("UPDATE bedwise_schema SET version = " + std::to_string(version + 1)).c_str());
      c.simple(w, "COMMIT");
    }
  } catch (...) {
    c.close();  // rolls back and lets the lock go
    throw;
  }
  c.simple(w, ("SELECT pg_advisory_unlock(" + std::to_string(kSchemaLock) + ")").c_str());
}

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
  // The first connection is made here, so a database that is there but cannot be used (a later
  // schema) stops the start; one out of reach is tried again by the connector.
  try {
    d_->idle.push_back(d_->makeConnection());
    d_->live = 1;
    d_->problem = Problem::None;
  } catch (const Unavailable& e) {
    d_->lastConnectError = e.what();
    d_->problem = e.problem;
    BEDWISE_LOG(Warning, Service) << e.what() << "; answering 503 until it can be reached";
  }
  d_->connector = std::thread([this] { d_->connectLoop(); });
  d_->prober = std::thread([this] { d_->probeLoop(); });
}

PostgresStorage::~PostgresStorage() {
  {
    std::lock_guard lock(d_->mutex);
    d_->stopping = true;
  }
  d_->wanted.notify_all();
  d_->probeWanted.notify_all();
  d_->connector.join();
  d_->prober.join();
}

void PostgresStorage::Impl::commitBatch(const Commits::Batch& batch) {
  const auto failAll = [&](const std::exception_ptr& e) {
    for (PendingWrite* p : batch) {
      p->error = e;
      p->result = false;
    }
  };
  // The batch ends by the earliest deadline among its writes, so none is answered later than its own.
  Clock::time_point end = Clock::time_point::max();
  for (PendingWrite* p : batch) end = std::min(end, p->deadline);
  Wait w(end, batch.size() == 1 ? std::string("a write") : "a batch of " + std::to_string(batch.size()) + " writes");
  for (int attempt = 1;; ++attempt) {
    for (PendingWrite* p : batch) {
      p->error = nullptr;
      p->result = false;
    }
    std::optional<Lease> c;
    bool committing = false;
    try {
      c.emplace(*this, w);
      // The savepoint stays set after ROLLBACK TO, ready for the next write; a COMMIT with a
      // savepoint open commits it too.
      (*c)->simple(w, "BEGIN; SAVEPOINT one_write");
      for (std::size_t i = 0; i < batch.size(); ++i) {
        PendingWrite* p = batch[i];
        const bool last = i + 1 == batch.size();
        try {
          Transaction t(**c, w);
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
          (*c)->simple(w, "ROLLBACK TO SAVEPOINT one_write");
        else if (!last)
          (*c)->simple(w, "RELEASE SAVEPOINT one_write; SAVEPOINT one_write");
      }
      // A COMMIT cut off or past the deadline leaves the outcome unknown: StorageUnavailable for
      // every write of the batch, and a retry carrying the same request id is answered from what
      // was committed (see Connection::waitFor).
      committing = true;
      if ((*c)->simple(w, "COMMIT", Stage::Commit).tag() != "COMMIT")
        throw std::runtime_error("PostgreSQL rolled the batch back");
      noteSuccess(true);
      return;
    } catch (const Conflict& e) {
      if (c && (*c)->open()) {
        try {
          (*c)->simple(w, "ROLLBACK");
        } catch (...) {
          (*c)->close();
        }
      }
      if (attempt >= kConflictAttempts || w.passed()) {
        failAll(std::make_exception_ptr(StorageUnavailable(e.what())));
        return;
      }
    } catch (const Unavailable& e) {
      if (c && (*c)->open()) {
        try {
          (*c)->simple(w, "ROLLBACK");
        } catch (...) {
          (*c)->close();
        }
      }
      note(e.problem);
      // The connection lost before the COMMIT was sent: the transaction went with it and nothing
      // was written, so the batch runs again on another connection while its deadline allows (a
      // failover shorter than the deadline is then only a slower answer).
      const bool lostBeforeCommit = !committing && c && !(*c)->open();
      if (lostBeforeCommit && attempt < kConflictAttempts && !w.passed()) continue;
      failAll(std::current_exception());
      return;
    } catch (...) {
      if (c && (*c)->open()) {
        try {
          (*c)->simple(w, "ROLLBACK");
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
  // Each write is answered only after the commit that holds it, or at its deadline.
  try {
    return d_->commits.run(
        body, [this](const Commits::Batch& batch) { d_->commitBatch(batch); }, Clock::now() + d_->settings.deadline,
        [] { BEDWISE_LOG(Warning, Service) << "a write has waited over a second for its turn to commit"; });
  } catch (const Commits::Expired& e) {
    throw Unavailable(Problem::NoAnswer, e.what());
  }
}

std::size_t PostgresStorage::queuedWrites() const { return d_->commits.queued(); }

void PostgresStorage::forgetAnswersBefore(std::int64_t cutoffMs) {
  d_->read("forgetting old answers",
           [&](Connection& c, Wait& w) { return c.run(w, kForgetAnswers, std::to_string(cutoffMs)).affected(); });
}

std::int64_t PostgresStorage::count(const std::string& className) {
  return d_->read("a count", [&](Connection& c, Wait& w) {
    const Result r = c.run(w, kCount, className);
    return r.rows() ? r.integer(0, 0) : 0;
  });
}

std::vector<StoredRow> PostgresStorage::find(const std::string& className, FindOrder order, std::int64_t limit,
                                             std::int64_t skip) {
  static constexpr Stmt kByOrder[] = {kFindInserted, kFindInsertedDesc, kFindUpdated, kFindUpdatedDesc};
  return d_->read("a find", [&](Connection& c, Wait& w) {
    const Result r = c.run(w, kByOrder[static_cast<int>(order)], className, std::to_string(limit), std::to_string(skip),
                           std::to_string(kMaxFindBytes));
    std::vector<StoredRow> rows;
    rows.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) rows.push_back(r.row(i));
    return rows;
  });
}

std::optional<StoredRow> PostgresStorage::get(const std::string& className, const std::string& objectId) {
  return d_->read("a read", [&](Connection& c, Wait& w) -> std::optional<StoredRow> {
    const Result r = c.run(w, kGetObject, className, objectId);
    if (r.rows() == 0) return std::nullopt;
    return r.row(0);
  });
}

std::string PostgresStorage::fault() {
  std::lock_guard lock(d_->mutex);
  const auto now = Clock::now();
  d_->healthAsked = now;
  d_->probeWanted.notify_one();
  if (!d_->schemaError.empty()) return "the database cannot be used";
  // A probe that has hung past the health deadline says more than the last outcome.
  if (d_->probing && now - d_->probeStarted >= d_->settings.healthDeadline)
    return problemText(d_->probeStage == Stage::Commit ? Problem::Replication : Problem::NoAnswer);
  return problemText(d_->problem);
}

}  // namespace bedwise::service
