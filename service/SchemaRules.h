#pragma once
// What may be stored: class and key names, the values a key may hold, and the rule that a key
// keeps the type it was first stored with in its class (numbers are one type).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "service/Answers.h"
#include "service/Storage.h"
#include "wire/Json.h"

namespace bedwise::service {

inline constexpr std::size_t kMaxClassNameLength = 128;

// A letter, then letters, digits and '_'.
bool isValidKeyName(std::string_view key);
// A class name the service accepts: a valid key name of at most 128 characters.
bool isValidClassName(std::string_view name);

// "Boolean", "Number", "String", "Array", "Object" or "Date" as the type table records them;
// nullptr for null.
const char* typeName(const wire::Json& value);

// One key a create or update sends, checked; a null value or the Delete operation removes the key.
struct Change {
  std::string key;
  std::optional<wire::Json> value;  // nothing = remove
};

// The body's keys as changes: reserved and malformed keys are refused (105), operations other than
// Delete, typed objects other than readable dates (111) and nested keys with '$' or '.' (105).
// Dates are rewritten in the one canonical form. Takes the values out of `body`.
std::variant<std::vector<Change>, Refusal> changesOf(wire::Json& body);

// Refuses a key whose type differs from the one first stored for it in the class; records the
// types of new keys (inside the write, so a refusal rolls them back with it).
std::optional<Refusal> checkTypes(WriteTransaction& t, const std::string& className,
                                  const std::vector<Change>& changes);

}  // namespace bedwise::service
