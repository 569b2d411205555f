#pragma once
// The wire form of values: dates as {"__type":"Date","iso":"yyyy-MM-ddTHH:mm:ss.SSSZ"} in UTC.
// The one JSON reader and writer of the project, all through nlohmann/json, so numbers read and
// write the same in every locale (a decimal comma in the process locale changes nothing).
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
// The same text as encodeValue(v).dump() (compact; broken UTF-8 replaced), written straight into
// `out` without building a JSON tree; reals and escaped text are written by the JSON library. This
// is the form of request bodies and of container snapshots.
void appendEncoded(std::string& out, const Value& v);
void appendEncoded(std::string& out, const Dictionary& object);
std::string encodeText(const Value& v);

// Outside text straight into a Value, as decodeValue(parseJson(text)) gives it, read by the JSON
// library's SAX parser without a JSON tree in between; nothing when it is not JSON or nests deeper
// than maxDepth. Never throws.
std::optional<Value> parseValue(std::string_view text, int maxDepth = kMaxJsonDepth, std::string* error = nullptr);
// Decodes a response value; a Date whose text cannot be read becomes 1970-01-01T00:00:00Z.
Value decodeValue(const Json& j);

std::string formatIsoDate(Date d);             // "2026-12-15T03:54:26.123Z"
std::optional<Date> parseIsoDate(std::string_view text);  // nothing when the text is not such a timestamp

}  // namespace bedwise::store
