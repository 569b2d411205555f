#pragma once
// The wire form of values: dates as {"__type":"Date","iso":"yyyy-MM-ddTHH:mm:ss.SSSZ"} in UTC.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/Value.h"

namespace bedwise::store {

using Json = nlohmann::json;

// Deepest nesting of arrays/objects accepted from outside; deeper input is refused, not recursed into.
inline constexpr int kMaxJsonDepth = 64;

// Parses outside text; nothing when it is not JSON or nests deeper than maxDepth. Never throws.
std::optional<Json> parseJson(std::string_view text, int maxDepth = kMaxJsonDepth, std::string* error = nullptr);

Json encodeValue(const Value& v);
// Decodes a response value; a Date whose text cannot be read becomes 1970-01-01T00:00:00Z.
Value decodeValue(const Json& j);

std::string formatIsoDate(Date d);             // "2026-12-15T03:54:26.123Z"
std::optional<Date> parseIsoDate(std::string_view text);  // nothing when the text is not such a timestamp

}  // namespace bedwise::store
