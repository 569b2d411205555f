// The record store's costs: the wire form of a whole set-up record, and what BackendClient adds to
// an update over a kept-alive loopback connection compared with a bare libcurl loop.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "record/SleepRecord.h"
#include "store/BackendClient.h"
#include "store/CurlTransport.h"
#include "wire/Json.h"

namespace {

using namespace bedwise;
using wire::Json;
using wire::Value;

// Measures two things: encoding and parsing a record in memory, and sending one update through
// BackendClient and through plain libcurl to the same loopback server. The update benchmark leaves
// its mean times in counters, RatioReporter copies them out as runs are reported, and main prints
// the summary lines from that copy. Client and bare loop send the same body to the same path, so
// their ratio shows what the client adds.
constexpr const char* kAppId = "AppIdAppIdAppIdAppIdAppIdAppIdAppIdAppId";
constexpr const char* kClientKey = "KeyKeyKeyKeyKeyKeyKeyKeyKeyKeyKeyKeyKeyK";
constexpr const char* kAnswer = R"({"updatedAt":"2026-03-02T00:00:00.000Z"})";

// The record once set up: fourteen keys, both histories holding fourteen dates.
wire::Dictionary setUpRecord() {
  wire::Dictionary r;
  for (auto& [k, v] : record::firstLaunchValues()) r[k] = v;
  for (const char* key : {record::key::bedtimes, record::key::waketimes}) {
    wire::Array dates;
    // The dates are 86400000 ms, one day, apart, so entry 13 lies 13 days after entry 0. Both
    // histories get the same dates.
    for (int i = 0; i < 14; ++i) dates.emplace_back(dateFromMillis(1772404200123 + i * 86400000LL));
    r[key] = Value::array(std::move(dates));
  }
  r[record::key::isSetUp] = Value(1);
  r[record::key::sleepDebt] = Value(-2.75);
  return r;
}

// The store's own path: a save body written straight from the values, an answer read straight
// into values.
void EncodeDecodeSetUpRecord(benchmark::State& state) {
  const wire::Dictionary record = setUpRecord();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text;
    wire::appendEncoded(text, record);
    // Comparing sizes catches a lost or added key, but not a changed value.
    auto back = wire::parseValue(text);
    if (!back || !back->asDictionary() || back->asDictionary()->size() != record.size())
      state.SkipWithError("the record did not come back");
    bytes = text.size();
    benchmark::DoNotOptimize(back);
  }
  state.counters["wire_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(EncodeDecodeSetUpRecord);

// One loopback server for the whole run, answering every update at once.
class LoopbackServer {
 public:
  LoopbackServer() {
    // httplib closes a connection after this many requests; the high cap keeps reconnects out of
    // the timings.
    server_.set_keep_alive_max_count(100000000);
    server_.set_tcp_nodelay(true);  // else Nagle and delayed ACKs add 40 ms to every answer
    server_.Put(".*",
                [](const httplib::Request&, httplib::Response& res) { res.set_content(kAnswer, "application/json"); });
    // The system picks a free port, which must be known before address() is used.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop(), hence the thread of its own. The constructor then
    // waits until the server runs, so no request can come too early.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// Started on first use and kept until the program exits, so repeated benchmark calls share one
// server and port.
LoopbackServer& server() {
  static LoopbackServer s;
  return s;
}

const Json& updateBody() {
  static const Json body = [] {
    Json b = Json::object();
    b["alarms"] = wire::encodeValue(setUpRecord()[record::key::alarms]);
    b["snooze"] = 10;
    return b;
  }();
  return body;
}

// libcurl may deliver an answer in several pieces, so each is appended. Returning any count other
// than the bytes given would make the transfer fail.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The same exchange with nothing but libcurl: fixed headers, fixed body, one reused handle.
class BareCurlUpdate {
 public:
  BareCurlUpdate() : url_(server().address() + "/1/classes/zBench/obj1"), body_(updateBody().dump()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    h_ = curl_easy_init();
    // The first two values repeat kAppId and kClientKey by hand, so a change there belongs here
    // too. A name with nothing after the colon, as in the last two, tells libcurl to leave out a
    // header it would otherwise add itself.
    for (const char* line :
         {"X-Parse-Application-Id: AppIdAppIdAppIdAppIdAppIdAppIdAppIdAppId",
          "X-Parse-Client-Key: KeyKeyKeyKeyKeyKeyKeyKeyKeyKeyKeyKeyKeyK", "X-Parse-Client-Version: i1.9.1",
          "X-Parse-OS-Version: bench", "X-Parse-App-Build-Version: 1", "X-Parse-App-Display-Version: 1.0",
          "X-Parse-Installation-Id: 01234567-89ab-4cde-8f01-23456789abcd",
          "X-Parse-Request-Id: 01234567-89ab-4cde-8f01-23456789abce", "Content-Type: application/json; charset=utf-8",
          "Expect:", "Accept:"})
      headers_ = curl_slist_append(headers_, line);
    curl_easy_setopt(h_, CURLOPT_URL, url_.c_str());
    // POSTFIELDS makes the request a POST with a body; this replaces only the method word.
    curl_easy_setopt(h_, CURLOPT_CUSTOMREQUEST, "PUT");
    // libcurl keeps the pointer and doesn't copy the body, so body_ must stay unchanged as long as
    // the handle sends. The header list is likewise only referenced.
    curl_easy_setopt(h_, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(h_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(h_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(h_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h_, CURLOPT_WRITEDATA, &answer_);
  }
  ~BareCurlUpdate() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(h_);
  }
  bool send() {
    // collect() appends, so without this the answers would pile up from one send to the next.
    // CURLE_OK means the exchange completed, whatever the HTTP status.
    answer_.clear();
    return curl_easy_perform(h_) == CURLE_OK;
  }

 private:
  std::string url_, body_, answer_;
  CURL* h_ = nullptr;
  curl_slist* headers_ = nullptr;
};

// Both ways in turn, each over its own kept-alive connection, so a busy machine slows both alike.
void UpdateClientVersusBareCurl(benchmark::State& state) {
  store::ClientSettings settings;
  settings.serverAddress = server().address();
  settings.osVersion = "bench";
  settings.appBuildVersion = "1";
  settings.appDisplayVersion = "1.0";
  store::BackendClient client(std::make_shared<store::CurlTransport>(), settings);
  client.configure(kAppId, kClientKey);
  // The body as text, as a save hands it over.
  const store::BackendRequest request{"PUT", "classes/zBench/obj1", updateBody().dump()};
  BareCurlUpdate bare;
  using Clock = std::chrono::steady_clock;
  Clock::duration clientTime{}, bareTime{};
  for (auto _ : state) {
    // t1 ends the client's share and starts the bare one. The framework's own time covers both
    // together, which is why the split is kept by hand.
    const auto t0 = Clock::now();
    auto result = client.send(request);
    const auto t1 = Clock::now();
    const bool bareOk = bare.send();
    const auto t2 = Clock::now();
    if (!std::holds_alternative<Value>(result) || !bareOk) state.SkipWithError("update failed");
    clientTime += t1 - t0;
    bareTime += t2 - t1;
  }
  // Totals become means per iteration: 0.11 s against 0.10 s over 1000 iterations gives 110 us,
  // 100 us and a ratio of 1.10.
  const double n = static_cast<double>(state.iterations());
  const double clientUs = std::chrono::duration<double, std::micro>(clientTime).count() / n;
  const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / n;
  state.counters["client_us"] = clientUs;
  state.counters["bare_curl_us"] = bareUs;
  state.counters["ratio"] = clientUs / bareUs;
}
// The server answers on another thread, so this thread's CPU time would miss much of the wait.
BENCHMARK(UpdateClientVersusBareCurl)->UseRealTime();

// Keeps the per-iteration times so the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        // Adjusted times are per iteration in the run's own unit, so scale() brings them to
        // nanoseconds: 12.5 us becomes 12500. With repetitions, the last one stays.
        times[r.benchmark_name()] = {r.GetAdjustedRealTime() * scale(r.time_unit),
                                     r.GetAdjustedCPUTime() * scale(r.time_unit)};
        // Only the update benchmark sets this counter, so its presence tells which run carries the
        // two means.
        if (r.counters.count("ratio")) {
          clientUs = r.counters.at("client_us");
          bareUs = r.counters.at("bare_curl_us");
        }
      }
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
  struct Times {
    double realNs, cpuNs;
  };
  std::map<std::string, Times> times;
  double clientUs = 0, bareUs = 0;

 private:
  static double scale(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond: return 1;
      case benchmark::kMicrosecond: return 1e3;
      case benchmark::kMillisecond: return 1e6;
      default: return 1e9;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the flags it knows out of argv, so whatever remains afterwards is reported as
  // unrecognized.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Matches by prefix because reported names can carry a suffix, such as /real_time. A benchmark
  // left out by a filter gives zeros, and its summary line is then not printed.
  auto find = [&](const char* prefix) -> RatioReporter::Times {
    for (const auto& [name, t] : reporter.times)
      if (name.rfind(prefix, 0) == 0) return t;
    return {0, 0};
  };
  if (auto e = find("EncodeDecodeSetUpRecord"); e.realNs > 0)
    std::printf("encode+decode of a set-up record: %.0f ns per record wall, %.0f ns CPU (target < 20000)\n", e.realNs,
                e.cpuNs);
  // Both means stay 0 if the update benchmark didn't run; the check also keeps the division from
  // having a zero divisor.
  if (reporter.clientUs > 0 && reporter.bareUs > 0)
    std::printf(
        "update over kept-alive loopback: BackendClient %.1f us, bare libcurl %.1f us, ratio %.3f (target <= 1.10)\n",
        reporter.clientUs, reporter.bareUs, reporter.clientUs / reporter.bareUs);
  benchmark::Shutdown();
  return 0;
}
