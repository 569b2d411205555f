/*
 * Reads the variant behind a Value and compares two Values. The accessors test the stored
 * alternative and return an empty result on a mismatch instead of throwing; the numeric ones also
 * convert between integer, real and boolean. Equality recurses through nested containers.
 */
#include "wire/Value.h"

#include <cmath>

namespace bedwise::wire {

std::optional<bool> Value::asBool() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  // The upper bound is 2^63, itself excluded because the largest int64 is 2^63-1; -2^63 fits
  // exactly and passes. So -2.9 gives -2.
  if (auto* d = std::get_if<double>(&v_)) {
    // Truncation toward zero; reals outside the 64-bit range would be undefined behaviour to convert.
    if (!std::isfinite(*d) || *d >= 9.2233720368547758e18 || *d < -9.2233720368547758e18) return std::nullopt;
    return static_cast<std::int64_t>(*d);
  }
  if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
  return std::nullopt;
}

std::optional<double> Value::asReal() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  // Integers beyond 2^53 may be rounded here.
  if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  if (auto* b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
  return std::nullopt;
}

std::optional<Date> Value::asDate() const {
  if (auto* d = std::get_if<Date>(&v_)) return *d;
  return std::nullopt;
}

ArrayRef Value::asArray() const {
  if (auto* a = std::get_if<ArrayRef>(&v_)) return *a;
  return nullptr;
}

DictionaryRef Value::asDictionary() const {
  if (auto* d = std::get_if<DictionaryRef>(&v_)) return *d;
  return nullptr;
}

bool operator==(const Value& a, const Value& b) {
  // No numeric conversion happens here: integer 1 and real 1.0 are unequal, though asReal gives
  // 1.0 for both.
  if (a.v_.index() != b.v_.index()) return false;
  if (auto* x = std::get_if<ArrayRef>(&a.v_)) {
    const auto& y = std::get<ArrayRef>(b.v_);
    // A shared container equals itself without a walk, even if it holds a NaN, which line-by-line
    // comparison would call unequal.
    return x->get() == y.get() || **x == *y;
  }
  if (auto* x = std::get_if<DictionaryRef>(&a.v_)) {
    const auto& y = std::get<DictionaryRef>(b.v_);
    return x->get() == y.get() || **x == *y;
  }
  return a.v_ == b.v_;
}

}  // namespace bedwise::wire
