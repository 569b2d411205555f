#pragma once
// The one date form on the wire: "yyyy-MM-ddTHH:mm:ss.SSSZ" in UTC, to the millisecond.
#include <optional>
#include <string>
#include <string_view>

#include "time/Date.h"

namespace bedwise::wire {

std::string formatIsoDate(Date d);                        // "2026-12-15T03:54:26.123Z"
std::optional<Date> parseIsoDate(std::string_view text);  // nothing when the text is not such a timestamp

}  // namespace bedwise::wire
