/*
 * Times start-up steps against one shared monotonic origin; a step traced before
 * startupTraceBegin() prints nothing.
 */
#include "app/StartupTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bedwise::app {
namespace {
std::chrono::steady_clock::time_point origin;
bool enabled = false;
}  // namespace

void startupTraceBegin() {
  origin = std::chrono::steady_clock::now();
  // Only the variable's presence counts, so setting it to 0 also turns tracing on.
  enabled = std::getenv("BEDWISE_TRACE_STARTUP") != nullptr;
}

void startupTrace(const char* step) {
  if (!enabled) return;
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin).count();
  std::fprintf(stderr, "startup %-28s %7.1f ms\n", step, ms);
}

}  // namespace bedwise::app
