// The SQLite engine under concurrent writers and failing storage: writes that share a commit keep
// their own outcome, a file that cannot be opened leaks nothing, a database file removed under
// the engine makes it refuse writes and report the fault, and a full disk refuses writes without
// losing anything until there is room again.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "service/RequestHandler.h"
#include "service/SqliteStorage.h"
#include "store/CurlTransport.h"
#include "tests/support/LogCapture.h"
#include "tests/unit/service/ServiceTestSupport.h"

namespace bedwise::servicetest {
namespace {

using service::SqliteStorage;
using service::StoredRow;
using service::WriteTransaction;
using wire::Json;

int openFileDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST(SqliteStorageTest, WritesSharingACommitKeepTheirOwnOutcome) {
  TempDir dir;
  SqliteStorage db(dir.path() + "/records.sqlite3");
  // Every third write is refused (rolled back) after inserting, every fifth throws after inserting;
  // the others must be stored, and none of the refused ones.
  constexpr int kThreads = 8, kEach = 40;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const int n = t * kEach + i;
        const std::string id = "id" + std::to_string(n);
        bool result = false, threw = false;
        try {
          result = db.write([&](WriteTransaction& w) {
            w.insertObject("Batch", StoredRow{id, n, n, "{}"});
            if (n % 5 == 0) throw std::runtime_error("refused by the check");
            return n % 3 != 0;
          });
        } catch (const std::runtime_error&) {
          threw = true;
        }
        if (threw != (n % 5 == 0) || (!threw && result != (n % 3 != 0))) ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
  int expected = 0;
  for (int n = 0; n < kThreads * kEach; ++n) {
    const bool stored = n % 5 != 0 && n % 3 != 0;
    expected += stored;
    EXPECT_EQ(db.get("Batch", "id" + std::to_string(n)).has_value(), stored) << n;
  }
  EXPECT_EQ(db.count("Batch"), expected);
  EXPECT_EQ(db.integrityCheck(), "ok");
}

TEST(SqliteStorageTest, AFindStopsAtItsByteBudgetButAlwaysHoldsTheFirstObject) {
  TempDir dir;
  SqliteStorage db(dir.path() + "/records.sqlite3");
  const std::string big = "{\"blob\":\"" + std::string(900 * 1024, 'x') + "\"}";
  for (int i = 0; i < 5; ++i)
    db.write([&](WriteTransaction& w) { return w.insertObject("Big", StoredRow{"b" + std::to_string(i), i, i, big}); });
  const auto rows = db.find("Big", service::FindOrder::Inserted, 100, 0);
  EXPECT_EQ(rows.size(), 3u);  // past 2 MiB after the third
  EXPECT_EQ(rows.front().objectId, "b0");
  EXPECT_EQ(db.find("Big", service::FindOrder::Inserted, 100, 4).size(), 1u);
}

TEST(SqliteStorageTest, AFileThatCannotBeOpenedLeaksNothingAndReadsRecoverWhenItIsBack) {
  TempDir dir;
  const std::string file = dir.path() + "/records.sqlite3";
  SqliteStorage db(file);
  ASSERT_TRUE(db.write([](WriteTransaction& w) { return w.insertObject("Kept", StoredRow{"a", 1, 1, "{}"}); }));
  // Reads open their own connections; with the file swapped for one that is not a database,
  // every open fails after SQLite has taken a descriptor.
  for (const char* part : {"", "-wal", "-shm"}) std::filesystem::rename(file + part, file + part + ".aside");
  std::ofstream(file) << std::string(8192, 'x');
  const int before = openFileDescriptors();
  for (int i = 0; i < 50; ++i) EXPECT_THROW(db.count("Kept"), std::exception);
  EXPECT_LE(openFileDescriptors(), before + 1);
  for (const char* part : {"", "-wal", "-shm"}) std::filesystem::rename(file + part + ".aside", file + part);
  EXPECT_EQ(db.count("Kept"), 1);
}

TEST(SqliteStorageTest, ARemovedDatabaseFileRefusesWritesAndIsReported) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  service::makeDirectories(data);
  SqliteStorage db(data + "/records.sqlite3");
  service::HandlerSettings s;
  s.applicationId = kAppId;
  s.clientKey = kClientKey;
  const testing::DefaultLogSinkAfter restore;
  const auto log = testing::LogCapture::install(logging::Level::Warning);
  service::RequestHandler handler(db, s);
  const auto send = [&](const std::string& method, const std::string& path, const std::string& body = {}) {
    return handler.handle(wire::HttpRequest{method, path, credentials(), body});
  };
  ASSERT_EQ(send("POST", "/1/classes/Gone", "{}").status, 201);
  ASSERT_EQ(send("GET", "/1/health").status, 200);

  std::filesystem::remove_all(data);
  const auto refused = send("POST", "/1/classes/Gone", R"({"a":1})");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(jsonOf(refused)["code"], service::kCodeServiceUnavailable);
  EXPECT_NE(jsonOf(refused)["error"].get<std::string>().find("removed"), std::string::npos) << refused.body;
  const auto health = send("GET", "/1/health");
  EXPECT_EQ(health.status, 503);
  EXPECT_NE(health.body.find("gone"), std::string::npos) << health.body;
  EXPECT_TRUE(log->has(logging::Category::Service, logging::Level::Critical, "storage failure: "))
      << log->messages().size();
}

// A full disk, made by lowering the running server's file-size limit to nothing (the server
// ignores SIGXFSZ, so writes then fail with EFBIG instead of killing it): writes are refused with 503, code 2 and
// Retry-After, what was stored stays readable, health reports the fault, and once the limit is lifted the same server
// stores again; after a restart everything acknowledged is there and nothing refused.
TEST(SqliteStorageTest, AFullDiskRefusesWritesKeepsWhatIsStoredAndRecovers) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  auto server = std::make_unique<ServerProcess>(data);
  store::CurlTransport http;
  std::vector<std::string> ids;
  for (int i = 0; i < 20; ++i) {
    const auto r = call(http, server->address(), "POST", "/1/classes/Full", "{\"n\":" + std::to_string(i) + "}");
    ASSERT_EQ(r.status, 201) << r.body;
    ids.push_back(jsonOf(r)["objectId"]);
  }
  const auto setFileSizeLimit = [&](rlim_t soft) {
    const rlimit limit{soft, RLIM_INFINITY};
    return prlimit(server->pid(), RLIMIT_FSIZE, &limit, nullptr) == 0;
  };
  ASSERT_TRUE(setFileSizeLimit(0));

  const struct {
    const char* method;
    std::string path, body;
  } writes[] = {
      {"POST", "/1/classes/Full", R"({"n":100})"},
      {"PUT", "/1/classes/Full/" + ids[0], R"({"n":-1})"},
      {"DELETE", "/1/classes/Full/" + ids[1], ""},
  };
  for (const auto& w : writes) {
    const auto r = call(http, server->address(), w.method, w.path, w.body);
    EXPECT_EQ(r.status, 503) << w.method << " " << r.body;
    EXPECT_EQ(jsonOf(r).value("code", 0), service::kCodeServiceUnavailable) << r.body;
    EXPECT_EQ(jsonOf(r).value("error", ""), "Storage is full; nothing was stored.") << r.body;
    EXPECT_NE(wire::findHeader(r.headers, "Retry-After"), nullptr) << w.method;
  }
  const auto health = call(http, server->address(), "GET", "/1/health");
  EXPECT_EQ(health.status, 503) << health.body;
  EXPECT_EQ(jsonOf(call(http, server->address(), "GET", "/1/classes/Full?count=1&limit=0"))["count"], 20);
  EXPECT_EQ(jsonOf(call(http, server->address(), "GET", "/1/classes/Full/" + ids[0]))["n"], 0);

  ASSERT_TRUE(setFileSizeLimit(RLIM_INFINITY));
  const auto stored = call(http, server->address(), "POST", "/1/classes/Full", R"({"n":20})");
  EXPECT_EQ(stored.status, 201) << stored.body;
  EXPECT_EQ(call(http, server->address(), "GET", "/1/health").status, 200);
  EXPECT_EQ(call(http, server->address(), "PUT", "/1/classes/Full/" + ids[0], R"({"n":-1})").status, 200);

  EXPECT_EQ(server->stop(SIGTERM), 0);
  server = std::make_unique<ServerProcess>(data);
  const Json found = jsonOf(call(http, server->address(), "GET", "/1/classes/Full?limit=100&order=createdAt"));
  ASSERT_EQ(found["results"].size(), 21u) << found.dump();
  for (int i = 0; i < 21; ++i) EXPECT_EQ(found["results"][i]["n"], i == 0 ? -1 : i) << i;
  server->stop(SIGTERM);
  SqliteStorage db(data + "/" + service::EmbeddedService::kDatabaseFileName);
  EXPECT_EQ(db.integrityCheck(), "ok");
}

}  // namespace
}  // namespace bedwise::servicetest
