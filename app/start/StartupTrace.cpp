/*
 * Prints start-up timings from a steady clock. startupTraceBegin sets the shared origin and the
 * flag that startupTrace checks, so a step traced before it prints nothing; printFirstFrame uses
 * neither and measures from the moment its caller passes in.
 */
#include "app/start/StartupTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace bedwise::app {
namespace {
std::chrono::steady_clock::time_point origin;
bool enabled = false;
}  // namespace

void startupTraceBegin() {
  origin = std::chrono::steady_clock::now();
  enabled = std::getenv("BEDWISE_TRACE_STARTUP") != nullptr;
}

void startupTrace(const char* step) {
  if (!enabled) return;
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin).count();
  std::fprintf(stderr, "startup %-28s %7.1f ms\n", step, ms);
}

void printFirstFrame(std::chrono::steady_clock::time_point started, const char* what) {
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  const auto epoch =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Seconds and nanoseconds are joined into milliseconds below: 1 s and 250000000 ns give 1000 +
  // 250 = 1250.0.
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  std::printf("%s-ms %.1f\n%s-epoch-us %lld\n%s-ui-cpu-ms %.1f\n", what, ms, what, static_cast<long long>(epoch), what,
              static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6);
  // Stdout into a pipe or file is buffered, so a reader there gets the lines now.
  std::fflush(stdout);
}

}  // namespace bedwise::app
