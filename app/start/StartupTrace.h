#pragma once
// Milliseconds since main() at the steps of start-up, on stderr when BEDWISE_TRACE_STARTUP is set;
// bench/startup.sh uses it to show where start-up time goes.
#include <chrono>

namespace bedwise::app {

void startupTraceBegin();             // first thing in main()
void startupTrace(const char* step);  // "step 12.3 ms"

// The first frame as bench/startup.sh reads it, printed alike by bedwise and by the bench's bare
// window: milliseconds since `started`, the wall-clock moment, and the processor time of the calling
// thread (the window's), which other programs running at the same time change least. Each line
// starts with `what` ("first-paint-ms 41.2").
void printFirstFrame(std::chrono::steady_clock::time_point started, const char* what = "first-paint");

}  // namespace bedwise::app
