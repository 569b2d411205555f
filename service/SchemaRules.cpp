/*
 * Turns the body of a create or update into checked changes and holds a class to one type per key.
 * changesOf has to come first: it checks names, turns nulls and Delete into removals and brings
 * dates into one form. checkTypes then compares the types of the values left with those claimed in
 * the same transaction. It relies on that order, because typeName has no name for null and calls
 * an object with __type a Date whatever the type says.
 */
#include "service/SchemaRules.h"

#include <utility>

namespace bedwise::service {

using wire::Json;

namespace {

bool isReservedKey(std::string_view key) {
  return key == "objectId" || key == "createdAt" || key == "updatedAt" || key == "id" || key == "className" ||
         key == "length";
}

// Checks a value for storing: dates must be readable (and are rewritten in the one canonical
// form), other typed objects and operations are not served, nested keys may not hold '$' or '.'.
std::optional<Refusal> normaliseValue(Json& v) {
  if (v.is_array()) {
    for (Json& e : v)
      if (auto r = normaliseValue(e)) return r;
    return std::nullopt;
  }
  if (!v.is_object()) return std::nullopt;
  if (auto type = v.find("__type"); type != v.end()) {
    if (*type != "Date") return Refusal{kCodeIncorrectType, "Unsupported value type: " + echoed(dump(*type))};
    auto iso = v.find("iso");
    std::optional<Date> d;
    if (iso != v.end() && iso->is_string()) d = wire::parseIsoDate(iso->get_ref<const std::string&>());
    // Exactly two keys are allowed, __type and iso. d is set only when iso was found, so the
    // assignment below never goes through an end iterator.
    if (!d || v.size() != 2) return Refusal{kCodeIncorrectType, "Invalid Date value"};
    *iso = wire::formatIsoDate(*d);
    return std::nullopt;
  }
  if (v.contains("__op")) return Refusal{kCodeIncorrectType, "Operations are supported only on top-level keys"};
  for (auto& [key, e] : v.items()) {
    if (key.find('$') != std::string::npos || key.find('.') != std::string::npos)
      return Refusal{kCodeInvalidKeyName, "Nested keys should not contain the '$' or '.' characters"};
    if (auto r = normaliseValue(e)) return r;
  }
  return std::nullopt;
}

}  // namespace

bool isValidKeyName(std::string_view key) {
  if (key.empty() || !((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= 'a' && key[0] <= 'z'))) return false;
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool isValidClassName(std::string_view name) { return name.size() <= kMaxClassNameLength && isValidKeyName(name); }

const char* typeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean: return "Boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "Number";  // integers and reals are one type
    case Json::value_t::string: return "String";
    case Json::value_t::array: return "Array";
    case Json::value_t::object: return v.contains("__type") ? "Date" : "Object";
    default: return nullptr;
  }
}

// A refusal can come after earlier values were moved out, so body is not to be read again after
// either result.
std::variant<std::vector<Change>, Refusal> changesOf(Json& body) {
  std::vector<Change> changes;
  for (auto& [key, value] : body.items()) {
    // A name such as createdAt is well formed and would pass isValidKeyName, so it needs a test of
    // its own.
    if (isReservedKey(key)) return Refusal{kCodeInvalidKeyName, echoed(key) + " is an invalid field name."};
    if (!isValidKeyName(key)) return Refusal{kCodeInvalidKeyName, "Invalid field name: " + echoed(key) + "."};
    // This comes before normaliseValue, which refuses __op at any depth, the top included.
    if (value.is_object() && value.contains("__op")) {
      if (value["__op"] != "Delete")
        return Refusal{kCodeIncorrectType, "Unsupported operation: " + echoed(dump(value["__op"]))};
      changes.push_back({key, std::nullopt});
      continue;
    }
    if (value.is_null()) {
      changes.push_back({key, std::nullopt});
      continue;
    }
    if (auto r = normaliseValue(value)) return *r;
    changes.push_back({key, std::move(value)});
  }
  return changes;
}

std::optional<Refusal> checkTypes(WriteTransaction& t, const std::string& className,
                                  const std::vector<Change>& changes) {
  std::vector<std::pair<std::string, std::string>> wanted;
  // Removals carry no value and so claim no type.
  for (const Change& c : changes)
    if (c.value) wanted.emplace_back(c.key, typeName(*c.value));
  if (wanted.empty()) return std::nullopt;
  // The answer is read by position, known[i] for wanted[i]. A key sent as Number but known as
  // String is refused, and so is one with no entry, with "?" as the expected type.
  const std::vector<std::string> known = t.claimKeyTypes(className, wanted);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const auto& [key, type] = wanted[i];
    if (i >= known.size() || known[i] != type)
      return Refusal{kCodeIncorrectType, "schema mismatch for " + className + "." + key + "; expected " +
                                             (i < known.size() ? known[i] : std::string("?")) + " but got " + type};
  }
  return std::nullopt;
}

}  // namespace bedwise::service
