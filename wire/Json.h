#pragma once
// The wire form of values, dates as {"__type":"Date","iso":"yyyy-MM-ddTHH:mm:ss.SSSZ"} in UTC, and
// the one JSON reader and writer of the project, all through nlohmann/json, so numbers read and
// write the same in every locale (a decimal comma in the process locale changes nothing).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "wire/IsoDate.h"
#include "wire/Value.h"

namespace bedwise::wire {

using Json = nlohmann::json;

// Deepest nesting of arrays/objects accepted from outside; deeper input is refused, not recursed into.
inline constexpr int kMaxJsonDepth = 64;
// Most values (every number, text, array and object counts one) and most bytes of text (keys and
// strings together) of one document from outside. A record has some hundreds of values and some
// KiB of text; a body of 16 MiB of empty arrays would otherwise become millions of containers and
// hundreds of MB, each time it is read.
inline constexpr std::size_t kMaxJsonValues = 200'000;
inline constexpr std::size_t kMaxJsonTextBytes = std::size_t{8} << 20;

// Parses outside text into a JSON tree (for readers that check a document's shape before taking
// its values); nothing when it is not JSON, nests deeper than maxDepth or holds more values or text
// than kMaxJsonValues and kMaxJsonTextBytes. Never throws.
std::optional<Json> parseJson(std::string_view text, int maxDepth = kMaxJsonDepth, std::string* error = nullptr);

// Outside text straight into a Value, read by the JSON library's SAX parser without a JSON tree in
// between; a Date whose text cannot be read becomes 1970-01-01T00:00:00Z, other typed objects stay
// dictionaries. Nothing when it is not JSON, nests deeper than maxDepth or holds more values or text
// than kMaxJsonValues and kMaxJsonTextBytes. Never throws.
std::optional<Value> parseValue(std::string_view text, int maxDepth = kMaxJsonDepth, std::string* error = nullptr);

Json encodeValue(const Value& v);
// The same text as encodeValue(v).dump() (compact; broken UTF-8 replaced), written straight into
// `out` without building a JSON tree; reals and escaped text are written by the JSON library. This
// is the form of request bodies and of container snapshots.
void appendEncoded(std::string& out, const Value& v);
void appendEncoded(std::string& out, const Dictionary& object);
std::string encodeText(const Value& v);

}  // namespace bedwise::wire
