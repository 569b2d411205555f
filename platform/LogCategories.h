// Bedwise's logging categories, all of them, for QT_LOGGING_RULES and qCWarning(lcNotify) etc.:
//   QT_LOGGING_RULES="bedwise.store.debug=true"     the store's debug messages as well
//   QT_LOGGING_RULES="bedwise.*.info=false"         warnings and worse only
// Debug messages are off unless a rule turns them on; info and above are on.
#pragma once

#include <QLoggingCategory>

// The plain C++ core's areas (logging/Log.h), routed here by routeCoreLogToQt().
Q_DECLARE_LOGGING_CATEGORY(lcStore)    // bedwise.store: requests, retries and saves of the record store
Q_DECLARE_LOGGING_CATEGORY(lcService)  // bedwise.service: the embedded record service
Q_DECLARE_LOGGING_CATEGORY(lcHttp)     // bedwise.http: bedwise-server's HTTP layer (unused by the application)
// The application's own.
Q_DECLARE_LOGGING_CATEGORY(lcNotify)    // bedwise.notify: the pending notifications and their delivery
Q_DECLARE_LOGGING_CATEGORY(lcAlarm)     // bedwise.alarm: ringing, the chime
Q_DECLARE_LOGGING_CATEGORY(lcDevice)    // bedwise.device: the device identifier
Q_DECLARE_LOGGING_CATEGORY(lcInstance)  // bedwise.instance: one Bedwise per data directory
Q_DECLARE_LOGGING_CATEGORY(lcUi)        // bedwise.ui: windows, screens, links

namespace bedwise::platform {

// From now on the core's messages go to Qt's logging, in the categories above, each shown or not
// as the rules say (also rules set later with QLoggingCategory::setFilterRules). Call it once the
// Q(Core)Application exists: QT_LOGGING_RULES is read when it is made. The core skips the messages
// below a category's lowest enabled level without making them; a rule that turns a level off but
// leaves a lower one on (bedwise.store.warning=false alone) is still obeyed, the message made and
// then dropped.
void routeCoreLogToQt();

}  // namespace bedwise::platform
