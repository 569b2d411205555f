#pragma once
// For bench/startup.sh: with BEDWISE_EXIT_AT_FIRST_PAINT set, a start prints its times to the first
// frame (the launch frame, when there is one) and to the home screen's own first frame, then quits
// once the start is finished.
#include <chrono>

class QObject;

namespace bedwise::app {

class Shell;

void reportFirstPaintsIfAsked(Shell& shell, QObject* app, std::chrono::steady_clock::time_point started);

}  // namespace bedwise::app
