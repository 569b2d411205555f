#include "store/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace bedwise::store {

namespace {

// Depth of the deepest array/object, counted without recursion; strings are skipped.
bool nestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') --depth;
  }
  return true;
}

bool readDigits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, int maxDepth, std::string* error) {
  if (!nestingWithin(text, maxDepth)) {
    if (error) *error = "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
    return std::nullopt;
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::string formatIsoDate(Date d) {
  using namespace std::chrono;
  const auto day = floor<days>(d);
  const year_month_day ymd{day};
  const auto ms = (d - day).count();  // milliseconds into the day, 0..86399999
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}

std::optional<Date> parseIsoDate(std::string_view s) {
  using namespace std::chrono;
  int y, mo, da, h, mi, se;
  if (!readDigits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !readDigits(s, 5, 2, mo) || s[7] != '-' ||
      !readDigits(s, 8, 2, da) || s[10] != 'T' || !readDigits(s, 11, 2, h) || s[13] != ':' ||
      !readDigits(s, 14, 2, mi) || s[16] != ':' || !readDigits(s, 17, 2, se))
    return std::nullopt;
  std::size_t pos = 19;
  int millis = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int scale = 100, digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      millis += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  if (pos + 1 != s.size() || s[pos] != 'Z') return std::nullopt;
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(da)}};
  if (!ymd.ok() || h > 23 || mi > 59 || se > 60) return std::nullopt;
  return Date{sys_days{ymd}.time_since_epoch() + hours{h} + minutes{mi} + seconds{se} + milliseconds{millis}};
}

Json encodeValue(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return nullptr;
    case Value::Kind::Bool: return *v.asBool();
    case Value::Kind::Integer: return *v.asInteger();
    case Value::Kind::Real: {
      const double d = *v.asReal();
      return std::isfinite(d) ? Json(d) : Json(nullptr);  // JSON has no NaN or infinity
    }
    case Value::Kind::Text: return *v.asText();
    case Value::Kind::Date: return Json{{"__type", "Date"}, {"iso", formatIsoDate(*v.asDate())}};
    case Value::Kind::Array: {
      Json out = Json::array();
      for (const Value& e : *v.asArray()) out.push_back(encodeValue(e));
      return out;
    }
    case Value::Kind::Dictionary: {
      Json out = Json::object();
      for (const auto& [k, e] : *v.asDictionary()) out[k] = encodeValue(e);
      return out;
    }
  }
  return nullptr;
}

Value decodeValue(const Json& j) {
  switch (j.type()) {
    case Json::value_t::boolean: return Value(j.get<bool>());
    case Json::value_t::number_integer: return Value(j.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto u = j.get<std::uint64_t>();
      return u <= static_cast<std::uint64_t>(INT64_MAX) ? Value(static_cast<std::int64_t>(u))
                                                        : Value(static_cast<double>(u));
    }
    case Json::value_t::number_float: return Value(j.get<double>());
    case Json::value_t::string: return Value(j.get<std::string>());
    case Json::value_t::array: {
      auto arr = std::make_shared<Array>();
      arr->reserve(j.size());
      for (const auto& e : j) arr->push_back(decodeValue(e));
      return Value(arr);
    }
    case Json::value_t::object: {
      auto type = j.find("__type");
      if (type != j.end() && type->is_string() && *type == "Date") {
        auto iso = j.find("iso");
        std::optional<Date> d;
        if (iso != j.end() && iso->is_string()) d = parseIsoDate(iso->get_ref<const std::string&>());
        return Value(d.value_or(Date{}));
      }
      auto dict = std::make_shared<Dictionary>();
      for (const auto& [k, e] : j.items()) (*dict)[k] = decodeValue(e);
      return Value(dict);
    }
    default: return Value();
  }
}

}  // namespace bedwise::store
