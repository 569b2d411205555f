// The record service's handler in-process, without HTTP: what one find first, count and update
// of the device record cost on a real SQLite file (the update includes its fsync).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "service/RequestHandler.h"
#include "service/SqliteStorage.h"

namespace {

using namespace bedwise;

// Times the request handler by direct calls to handle(), with no server in between. Each benchmark
// builds its own Service, which makes a temporary directory, opens a SQLite file there and posts
// this record, and then run() repeats one prepared request against it. That set-up falls outside
// the timed loop, so only handling is measured.
const char* const kRecord =
    R"({"autoSleep":0,"bedtimeAlerts":1,"snooze":10,"sleepDebt":0,"wantHrs":8,"wantMins":0,"isSetUp":0,)"
    R"("isSleeping":0,"bedtimeSet":0,"waketimeSet":0,"bedtimes":[],"waketimes":[],)"
    R"("alarms":["1130007300","1130007300","1130007300","1130007300","1130007300","1130007300","1130007300"],)"
    R"("alarmNo":0})";

struct Service {
  Service() {
    std::string t = (std::filesystem::temp_directory_path() / "bedwise-handler-bench-XXXXXX").string();
    // mkdtemp writes the real name over the six X's in place, so it needs the mutable buffer of a
    // local string.
    dir = mkdtemp(t.data());
    db = std::make_unique<service::SqliteStorage>(dir + "/records.sqlite3");
    handler = std::make_unique<service::RequestHandler>(*db, service::HandlerSettings{"A", "K", {}, "http"});
    const auto r = handler->handle(request("POST", "/1/classes/zBench", kRecord));
    // The 12 is the length of "objectId":" with its quotes and colon, so the ten characters taken
    // are the id itself.
    id = r.body.substr(r.body.find("\"objectId\":\"") + 12, 10);
  }
  ~Service() {
    // The handler was built on *db, so it goes first; the database is then closed before its
    // directory is deleted.
    handler.reset();
    db.reset();
    std::filesystem::remove_all(dir);
  }
  static wire::HttpRequest request(const char* method, std::string path, std::string body) {
    return {method, std::move(path), {{"X-Parse-Application-Id", "A"}, {"X-Parse-Client-Key", "K"}}, std::move(body)};
  }
  std::string dir, id;
  std::unique_ptr<service::SqliteStorage> db;
  std::unique_ptr<service::RequestHandler> handler;
};

void run(benchmark::State& state, const wire::HttpRequest& req, Service& s, int expected) {
  for (auto _ : state) {
    const auto r = s.handler->handle(req);
    if (r.status != expected) state.SkipWithError(r.body.c_str());
    benchmark::DoNotOptimize(r.body.data());
  }
}

void FindFirst(benchmark::State& state) {
  Service s;
  run(state, Service::request("POST", "/1/classes/zBench", R"({"limit":"1","_method":"GET"})"), s, 200);
}
void Count(benchmark::State& state) {
  Service s;
  run(state, Service::request("POST", "/1/classes/zBench", R"({"count":"1","limit":"0","_method":"GET"})"), s, 200);
}
void UpdateOneKey(benchmark::State& state) {
  Service s;
  run(state, Service::request("PUT", "/1/classes/zBench/" + s.id, R"({"sleepDebt":-1.5})"), s, 200);
}

BENCHMARK(FindFirst);
BENCHMARK(Count);
// Waiting for the disk uses little CPU time, so wall time has to decide the iteration count and
// the result.
BENCHMARK(UpdateOneKey)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
