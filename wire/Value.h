#pragma once
// A value on the wire and in the record store: null, boolean, integer, real, text, date, array or dictionary.
// Arrays and dictionaries are held by reference: every copy of a Value shares the same container,
// so a change made in place through one holder is seen by all of them (and noticed by the next save).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "time/Date.h"

namespace bedwise::wire {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using ArrayRef = std::shared_ptr<Array>;
using DictionaryRef = std::shared_ptr<Dictionary>;

class Value {
 public:
  enum class Kind { Null, Bool, Integer, Real, Text, Date, Array, Dictionary };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Date d) : v_(d) {}
  Value(ArrayRef a) : v_(a ? std::move(a) : std::make_shared<Array>()) {}
  Value(DictionaryRef d) : v_(d ? std::move(d) : std::make_shared<Dictionary>()) {}

  // A new, unshared array or dictionary.
  static Value array(Array items = {}) { return Value(std::make_shared<Array>(std::move(items))); }
  static Value dictionary(Dictionary items = {}) { return Value(std::make_shared<Dictionary>(std::move(items))); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Real; }
  bool isContainer() const { return kind() == Kind::Array || kind() == Kind::Dictionary; }

  // Typed access; each gives nothing when the value is of another kind.
  std::optional<bool> asBool() const;
  // Integers as they are, reals truncated toward zero (NaN and out-of-range reals give nothing).
  std::optional<std::int64_t> asInteger() const;
  std::optional<double> asReal() const;  // integers and reals
  const std::string* asText() const { return std::get_if<std::string>(&v_); }
  std::optional<Date> asDate() const;
  // The shared container itself, for in-place changes; null when not an array / dictionary.
  ArrayRef asArray() const;
  DictionaryRef asDictionary() const;

  // Deep equality of content (containers compared element by element).
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Date, ArrayRef, DictionaryRef> v_;
};

}  // namespace bedwise::wire
