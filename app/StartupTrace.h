#pragma once
// Milliseconds since main() at the steps of start-up, on stderr when BEDWISE_TRACE_STARTUP is set;
// bench/startup.sh uses it to show where start-up time goes.
namespace bedwise::app {

void startupTraceBegin();             // first thing in main()
void startupTrace(const char* step);  // "step 12.3 ms"

}  // namespace bedwise::app
