#pragma once
// A core Message (record/Message.h) in the person's language: its template through the
// translation, then its arguments, each worded the same way.
#include <QString>

#include "record/Message.h"

namespace bedwise::screens {

QString messageText(const record::Message& message);

}  // namespace bedwise::screens
