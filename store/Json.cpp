/*
 * Converts between JSON text, the JSON library's tree and the store's Value. There are two routes
 * in each direction: parseJson with decodeValue and encodeValue go through a tree, while
 * parseValue and encodeText work on text directly and skip it. The routes share the date functions
 * and the rules for large integers and non-finite numbers, so a change to one must be made in the
 * other. Parsing is bounded by a nesting limit, which also bounds the recursion of the functions
 * that later walk the result.
 */
#include "store/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bedwise::store {

namespace {

// Depth of the deepest array/object, counted without recursion; strings are skipped.
bool nestingWithin(std::string_view text, int maxDepth) {
  // Brackets are only counted, not matched; malformed text is left for the parser to reject. With
  // a limit of 2, "[[1]]" passes and "[[[" fails at its third bracket.
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character as well, so the quote in \" does not end the string and
      // brackets after it are not counted.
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

// Accepts exactly n decimal digits, with no sign or space, and leaves out untouched on failure.
// The bounds check comes first, so callers may pass positions beyond the text.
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
  // The depth is checked before the library builds anything, so text that is nested too deeply
  // never becomes a tree.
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
  // floor rounds towards the past, which keeps the time of day non-negative before 1970: one
  // millisecond before the epoch becomes 1969-12-31 with 86399999 ms, printed as 23:59:59.999.
  const auto day = floor<days>(d);
  const year_month_day ymd{day};
  const auto ms = (d - day).count();  // milliseconds into the day, 0..86399999
  const int y = static_cast<int>(ymd.year());
  if (y >= 0 && y <= 9999) {
    // Written digit by digit: a record holds dozens of dates and printf dominated their cost.
    std::string out = "0000-00-00T00:00:00.000Z";
    auto put = [&out](std::size_t pos, long long v, int width) {
      // Fills from the last digit backwards, so leading zeros appear by themselves: the value 7
      // with width 3 writes "007".
      for (int i = width - 1; i >= 0; --i, v /= 10) out[pos + static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    };
    put(0, y, 4);
    put(5, static_cast<unsigned>(ymd.month()), 2);
    put(8, static_cast<unsigned>(ymd.day()), 2);
    // For 45296789 ms these lines give 12, 34, 56 and 789, so the time reads 12:34:56.789.
    put(11, ms / 3600000, 2);
    put(14, ms / 60000 % 60, 2);
    put(17, ms / 1000 % 60, 2);
    put(20, ms % 1000, 3);
    return out;
  }
  // Years outside 0 to 9999 do not fit the fixed template, so their width is left to printf.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}

// Accepts only UTC times ending in Z, with an optional fraction. "2024-02-30T00:00:00Z" has the
// right shape but is refused by the calendar check.
std::optional<Date> parseIsoDate(std::string_view s) {
  using namespace std::chrono;
  int y, mo, da, h, mi, se;
  // The order of the tests matters: the length is known to be at least 20, the size of a date
  // without a fraction, before single characters are indexed.
  if (!readDigits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !readDigits(s, 5, 2, mo) || s[7] != '-' ||
      !readDigits(s, 8, 2, da) || s[10] != 'T' || !readDigits(s, 11, 2, h) || s[13] != ':' ||
      !readDigits(s, 14, 2, mi) || s[16] != ':' || !readDigits(s, 17, 2, se))
    return std::nullopt;
  std::size_t pos = 19;
  int millis = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    // The scale drops from 100 to 10, 1 and then 0, so digits after the third are read but add
    // nothing: ".5" gives 500 and ".1239" gives 123.
    int scale = 100, digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      millis += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  // Z must be the last character; trailing text makes the date invalid.
  if (pos + 1 != s.size() || s[pos] != 'Z') return std::nullopt;
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(da)}};
  // Second 60 is let through for leap seconds. The sum below carries it into the next minute, so
  // 23:59:60 becomes midnight of the following day.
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
    // The library reports non-negative integers as unsigned. Up to 9223372036854775807 they stay
    // integers; from the next number on they become doubles, which may lose low digits.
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
      // An object marked as a Date becomes a Date value and its other members are not kept.
      // Without a readable iso text it becomes the default Date{}. ValueBuilder::close() applies
      // the same rule.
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

namespace {

// Text that needs no escaping and is plain ASCII goes out as it is; anything else is written by the
// JSON library, so both ways give the same bytes.
void appendString(std::string& out, const std::string& text) {
  // The bytes are tested as unsigned, so UTF-8 bytes of 0x80 and above count as not plain and take
  // the library's path, where invalid sequences are replaced rather than thrown on.
  bool plain = true;
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  if (plain) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

// Calls the Value overload for its members, which calls back here for nested dictionaries. Text is
// only appended, so one buffer serves the whole tree.
void appendEncoded(std::string& out, const Dictionary& object) {
  out += '{';
  bool first = true;
  for (const auto& [k, v] : object) {
    if (!first) out += ',';
    first = false;
    appendString(out, k);
    out += ':';
    appendEncoded(out, v);
  }
  out += '}';
}

void appendEncoded(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: out += "null"; return;
    case Value::Kind::Bool: out += *v.asBool() ? "true" : "false"; return;
    case Value::Kind::Integer: {
      // The longest 64-bit integer, -9223372036854775808, takes 20 characters. to_chars writes no
      // terminating zero, hence the append up to r.ptr.
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, *v.asInteger());
      out.append(buf, r.ptr);
      return;
    }
    // Passing through encodeValue also turns NaN and infinity into null, as on the tree route.
    case Value::Kind::Real: out += encodeValue(v).dump(); return;  // the library's own number form
    case Value::Kind::Text: appendString(out, *v.asText()); return;
    // Formatted dates hold only digits, hyphens, colons, a point, T and Z, so they are written
    // without escaping.
    case Value::Kind::Date:
      out += R"({"__type":"Date","iso":")";
      out += formatIsoDate(*v.asDate());
      out += "\"}";
      return;
    case Value::Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& e : *v.asArray()) {
        if (!first) out += ',';
        first = false;
        appendEncoded(out, e);
      }
      out += ']';
      return;
    }
    case Value::Kind::Dictionary: appendEncoded(out, *v.asDictionary()); return;
  }
}

std::string encodeText(const Value& v) {
  std::string out;
  appendEncoded(out, v);
  return out;
}

namespace {

// Builds Values straight from the JSON library's SAX events, so no JSON tree is made and then
// converted. The library reads numbers the same in every locale; dates are turned into Dates as
// their objects close.
class ValueBuilder {
 public:
  explicit ValueBuilder(int maxDepth) : maxDepth_(maxDepth) {}

  // The handlers return true to let the parser go on and false to stop it. A finished value goes
  // through put(), which places it in the innermost open container.
  bool null() { return put(Value()); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(Json::number_integer_t i) { return put(Value(static_cast<std::int64_t>(i))); }
  bool number_unsigned(Json::number_unsigned_t u) {
    return put(u <= static_cast<std::uint64_t>(INT64_MAX) ? Value(static_cast<std::int64_t>(u))
                                                          : Value(static_cast<double>(u)));
  }
  bool number_float(Json::number_float_t d, const std::string&) { return put(Value(d)); }
  bool string(std::string& s) { return put(Value(std::move(s))); }
  bool binary(Json::binary_t&) { return refuse("binary values are not JSON text"); }

  bool start_object(std::size_t) {
    auto dict = std::make_shared<Dictionary>();
    // The raw pointer is taken before the shared pointer is moved away. The dictionary itself
    // stays where it is, so members can be added through the pointer while the Value on the stack
    // owns it.
    Dictionary* raw = dict.get();
    return open(Value(std::move(dict)), nullptr, raw);
  }
  bool key(std::string& k) {
    // Keys arrive only inside an object, so the stack is not empty here. The key waits in its
    // object's entry, and containers opened for its value get entries of their own and cannot
    // overwrite it.
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) {
    auto array = std::make_shared<Array>();
    Array* raw = array.get();
    return open(Value(std::move(array)), raw, nullptr);
  }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // The first message is kept, so a reason given by refuse() is not replaced by a later one.
    if (error.empty()) error = e.what();
    return false;
  }

  Value result;
  std::string error;

 private:
  struct Open {
    Value container;
    Array* array;      // one of these two is the container
    Dictionary* dict;
    std::string key;  // the key of the next member, in an object
  };

  bool refuse(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  bool put(Value v) {
    // An empty stack means that the value is the whole document, either a bare scalar or the
    // outermost container just closed.
    if (stack_.empty()) {
      result = std::move(v);
      return true;
    }
    Open& top = stack_.back();
    if (top.array) top.array->push_back(std::move(v));
    else (*top.dict)[std::move(top.key)] = std::move(v);  // a repeated key: the last wins
    return true;
  }

  bool open(Value container, Array* array, Dictionary* dict) {
    // Tested before the push: with a limit of 2, the third open container finds two on the stack
    // and is refused, the same bound as nestingWithin() applies.
    if (static_cast<int>(stack_.size()) >= maxDepth_)
      return refuse("JSON nested deeper than " + std::to_string(maxDepth_) + " levels");
    stack_.push_back({std::move(container), array, dict, {}});
    return true;
  }

  bool close() {
    // The container is moved out before its entry is popped, since popping destroys the entry.
    // done then keeps the dictionary alive, so fields remains usable, and put() finds the parent
    // on top of the stack.
    Value done = std::move(stack_.back().container);
    Dictionary* fields = stack_.back().dict;
    stack_.pop_back();
    if (fields) {
      auto type = fields->find("__type");
      if (type != fields->end() && type->second.asText() && *type->second.asText() == "Date") {
        auto iso = fields->find("iso");
        std::optional<Date> d;
        if (iso != fields->end() && iso->second.asText()) d = parseIsoDate(*iso->second.asText());
        // This assignment may free the dictionary that fields and iso point into; the date has
        // been copied into d by then.
        done = Value(d.value_or(Date{}));
      }
    }
    return put(std::move(done));
  }

  int maxDepth_;
  std::vector<Open> stack_;
};

}  // namespace

// The text must be one complete JSON value; trailing characters other than white space make the
// parse fail. On failure the partly built result is discarded with the builder.
std::optional<Value> parseValue(std::string_view text, int maxDepth, std::string* error) {
  ValueBuilder builder(maxDepth);
  if (Json::sax_parse(text.begin(), text.end(), &builder)) return std::move(builder.result);
  if (error) *error = builder.error.empty() ? "not JSON" : builder.error;
  return std::nullopt;
}

}  // namespace bedwise::store
