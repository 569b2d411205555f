#pragma once
// Where a service test keeps its records. The service tests are built twice: on SQLite (a file in
// the test's data directory) and, with BEDWISE_TEST_POSTGRES, on PostgreSQL, where each data
// directory stands for a schema of its own in the test cluster, so tests running at once never
// see each other's objects. Either way a test names a data directory and gets the same service.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/EmbeddedService.h"
#include "service/SqliteStorage.h"
#include "service/Storage.h"

#ifdef BEDWISE_TEST_POSTGRES
#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>

#include "service/PostgresStorage.h"
#endif

namespace bedwise::servicetest {

#ifdef BEDWISE_TEST_POSTGRES
inline constexpr bool kOnPostgres = true;

// A line NAME=value of a settings file written by tests/postgres/postgres.sh.
inline std::string postgresSetting(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + "=", 0) == 0) {
      std::string v = line.substr(name.size() + 1);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return v;
    }
  return {};
}

// The test cluster: named by BEDWISE_POSTGRES_ENV under ctest (a fixture starts it); a test
// program run by hand starts one of its own and removes it at exit.
class TestCluster {
 public:
  static TestCluster& get() {
    // Never destroyed: the cluster is removed at exit through it.
    static TestCluster* c = new TestCluster;
    return *c;
  }
  const std::string& uri() const { return uri_; }
  const std::string& envFile() const { return envFile_; }

  // Runs SQL (fixed text from the tests) on the cluster's database. Throws on failure.
  void exec(const std::string& sql) const {
    PGconn* c = PQconnectdb(uri_.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
      const std::string m = PQerrorMessage(c);
      PQfinish(c);
      throw std::runtime_error("test cluster: " + m);
    }
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const std::string m = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("test cluster: " + m);
  }

 private:
  TestCluster() {
    if (const char* env = std::getenv("BEDWISE_POSTGRES_ENV"); env && *env) {
      envFile_ = env;
    } else {
      char dir[] = "/tmp/bedwise-pg-test.XXXXXX";
      if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
      envFile_ = std::string(dir) + "/pg.env";
      own_ = true;
      if (std::system(("'" BEDWISE_POSTGRES_SCRIPT "' start '" + envFile_ + "'").c_str()) != 0)
        throw std::runtime_error("postgres.sh start failed");
      std::atexit([] { get().remove(); });
    }
    uri_ = postgresSetting(envFile_, "PG_URI");
    unavailable_ = postgresSetting(envFile_, "PG_UNAVAILABLE");
    if (uri_.empty() && unavailable_.empty()) throw std::runtime_error("no PG_URI in " + envFile_);
  }
  void remove() {
    if (own_) std::system(("'" BEDWISE_POSTGRES_SCRIPT "' stop '" + envFile_ + "'").c_str());
  }

 public:
  const std::string& unavailable() const { return unavailable_; }

 private:
  std::string envFile_, uri_, unavailable_;
  bool own_ = false;
};

// The schema standing for a data directory: made on first use.
inline std::string schemaFor(const std::string& dataDir) {
  char name[32];
  std::snprintf(name, sizeof name, "t_%016zx", std::hash<std::string>{}(dataDir));
  static std::mutex m;
  std::lock_guard lock(m);
  TestCluster::get().exec(std::string("CREATE SCHEMA IF NOT EXISTS ") + name);
  return name;
}

// A connection address whose tables live in the data directory's schema.
inline std::string databaseFor(const std::string& dataDir) {
  const std::string& uri = TestCluster::get().uri();
  return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schemaFor(dataDir);
}

inline std::unique_ptr<service::Storage> openStorage(const std::string& dataDir) {
  service::PostgresSettings s;
  s.connection = databaseFor(dataDir);
  s.connections = 4;
  return std::make_unique<service::PostgresStorage>(s);
}

inline std::vector<std::string> storageArgs(const std::string& dataDir) {
  return {"--database", databaseFor(dataDir), "--database-connections", "4"};
}

// Skips the test when there is no cluster (never under CI: postgres.sh fails there).
#define BEDWISE_REQUIRE_STORAGE()                                                                    \
  do {                                                                                               \
    if (!::bedwise::servicetest::TestCluster::get().unavailable().empty())                           \
      GTEST_SKIP() << "no PostgreSQL: " << ::bedwise::servicetest::TestCluster::get().unavailable(); \
  } while (0)

#else
inline constexpr bool kOnPostgres = false;

inline std::unique_ptr<service::Storage> openStorage(const std::string& dataDir) {
  service::makeDirectories(dataDir);
  return std::make_unique<service::SqliteStorage>(dataDir + "/" + service::EmbeddedService::kDatabaseFileName);
}

inline std::vector<std::string> storageArgs(const std::string& dataDir) { return {"--data-dir", dataDir}; }

#define BEDWISE_REQUIRE_STORAGE() \
  do {                            \
  } while (0)
#endif

}  // namespace bedwise::servicetest
