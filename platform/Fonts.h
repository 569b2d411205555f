#pragma once

namespace bedwise::platform {

// Starts reading the desktop's font configuration on another thread. Parsing fontconfig's files and
// mapping its caches is the largest single cost of the first text a window measures; it needs
// nothing from Qt, so it runs on another core while the application object and the window are
// made, and Qt's font database finds it done. Call once, before QApplication; without fontconfig it
// does nothing.
void startReadingFontConfiguration();
// The same on the calling thread, for a thread that has other start-up work after it.
void readFontConfiguration();

}  // namespace bedwise::platform
