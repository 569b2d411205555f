#pragma once
// Opening a web address in the desktop's browser.
#include <QUrl>

namespace bedwise::platform {

// Only http and https addresses are handed on: an address comes from settings, and the desktop's
// opener would also run a file or a custom scheme. False when refused or when nothing opened it.
bool openUrl(const QUrl& url);
bool isOpenableUrl(const QUrl& url);

}  // namespace bedwise::platform
