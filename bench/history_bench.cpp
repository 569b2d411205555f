// The history screen's load as the record grows: the record's log read for the view, the debt
// computed and the chart's model filled, for a record of fourteen nights and one of three years.
// Targets: the three-year record within 1.5x the time and 1.2x the memory of the fourteen-night one.
// Memory is the peak of the bytes the load holds at once (every allocation counted).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "record/Nights.h"
#include "record/SleepLog.h"
#include "record/SleepRecord.h"
#include "screens/history/HistoryChart.h"
#include "store/RecordObject.h"

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void counted(void* p) {
  if (!p) return;
  const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  counted(p);
  return p;
}
// The counting operator new above allocates with malloc: free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  if (p) liveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace bedwise;
using wire::Value;
namespace cal = std::chrono;

constexpr std::int64_t kFirstBed = 1672632000;  // 2023-01-02 04:00 UTC: 23:00 in New York

// A set-up record on the real StoredObject, its histories the last fourteen of `nights` nights,
// each night logged: seven hours slept of eight planned.
std::shared_ptr<store::RecordObject> recordOf(int nights) {
  auto r = store::RecordObject::make(nullptr, std::make_shared<store::SaveTracker>(), "zbench");
  for (auto& [k, v] : record::firstLaunchValues()) r->writeKey(k, v);
  r->writeKey(record::key::isSetUp, Value(1));
  wire::Array beds, wakes;
  for (int i = 0; i < nights; ++i) {
    const Date bed = dateFromMillis((kFirstBed + i * 86400LL) * 1000);
    record::LoggedNight n;
    n.plannedBedtime = bed;
    n.plannedWakeTime = addSeconds(bed, 8 * 3600);
    n.actualBedtime = bed;
    n.actualWakeTime = addSeconds(bed, 7 * 3600);
    n.end = record::NightEnd::Awake;
    record::logNight(*r, n);
    if (i >= nights - 14) {
      beds.emplace_back(bed);
      wakes.emplace_back(*n.actualWakeTime);
    }
  }
  r->writeKey(record::key::bedtimes, Value::array(beds));
  r->writeKey(record::key::waketimes, Value::array(wakes));
  return r;
}

Date nowAfter(int nights) { return dateFromMillis((kFirstBed + (nights - 1) * 86400LL + 6 * 3600) * 1000); }

void HistoryLoad(benchmark::State& state) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  const int nights = static_cast<int>(state.range(0));
  const auto range = static_cast<record::HistoryRange>(state.range(1));
  const auto record = recordOf(nights);
  const Date now = nowAfter(nights);
  long long peak = 0;
  for (auto _ : state) {
    const long long before = liveBytes.load();
    peakBytes = before;
    const record::HistoryView view = record::historyView(record.get(), range, now);
    const history::ChartGeometry g = history::layoutChart(view.nights, record::wantedHoursOf(record.get()), 360, 460);
    benchmark::DoNotOptimize(view.debt);
    benchmark::DoNotOptimize(g.columns.data());
    peak = std::max(peak, peakBytes.load() - before);
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(HistoryLoad)
    ->ArgNames({"nights", "range"})
    ->Args({14, 0})
    ->Args({1100, 0})
    ->Args({1100, 1})
    ->Args({1100, 2})
    ->Unit(benchmark::kMicrosecond);

// The whole log, as the backup and the CSV read it.
void ReadWholeLog(benchmark::State& state) {
  const auto record = recordOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(record::readLog(record.get()).size());
}
BENCHMARK(ReadWholeLog)->Arg(14)->Arg(1100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
