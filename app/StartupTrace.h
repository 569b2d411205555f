#pragma once
// Milliseconds since main() at the steps of start-up, on stderr when BEDWISE_TRACE_STARTUP is set;
// bench/startup.sh uses it to show where start-up time goes.
#include <chrono>

namespace bedwise::app {

void startupTraceBegin();             // first thing in main()
void startupTrace(const char* step);  // "step 12.3 ms"

// The first frame as bench/startup.sh reads it, printed alike by bedwise and by the bench's bare
// window: milliseconds since `started`, the wall-clock moment, and the processor time of the calling
// thread (the window's), which other programs running at the same time change least.
void printFirstFrame(std::chrono::steady_clock::time_point started);

}  // namespace bedwise::app
