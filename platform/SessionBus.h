#pragma once
// Whether the desktop may have a session bus (or the machine a system bus), told without connecting.
// Connecting to a bus that is not there still costs a connection thread and a wait on it at start;
// with no bus address given, no bus socket at the standard place ($XDG_RUNTIME_DIR/bus) and no X
// display for the D-Bus library to start a bus on, there is nothing to connect to.
#include <QProcessEnvironment>

namespace bedwise::platform {

bool sessionBusMayExist(const QProcessEnvironment& environment);
// The same for this process's environment.
bool sessionBusMayExist();

// Whether a system bus may be there: an address given, or its socket at the standard place.
bool systemBusMayExist();

}  // namespace bedwise::platform
