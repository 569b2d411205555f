#include "store/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
  const int y = static_cast<int>(ymd.year());
  if (y >= 0 && y <= 9999) {
    // Written digit by digit: a record holds dozens of dates and printf dominated their cost.
    std::string out = "0000-00-00T00:00:00.000Z";
    auto put = [&out](std::size_t pos, long long v, int width) {
      for (int i = width - 1; i >= 0; --i, v /= 10) out[pos + static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    };
    put(0, y, 4);
    put(5, static_cast<unsigned>(ymd.month()), 2);
    put(8, static_cast<unsigned>(ymd.day()), 2);
    put(11, ms / 3600000, 2);
    put(14, ms / 60000 % 60, 2);
    put(17, ms / 1000 % 60, 2);
    put(20, ms % 1000, 3);
    return out;
  }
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

namespace {

// Text that needs no escaping and is plain ASCII goes out as it is; anything else is written by the
// JSON library, so both ways give the same bytes.
void appendString(std::string& out, const std::string& text) {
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
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, *v.asInteger());
      out.append(buf, r.ptr);
      return;
    }
    case Value::Kind::Real: out += encodeValue(v).dump(); return;  // the library's own number form
    case Value::Kind::Text: appendString(out, *v.asText()); return;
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

// A strict JSON reader (RFC 8259, UTF-8 checked, a leading BOM skipped) that builds Values
// directly. It accepts and refuses exactly what the JSON library does, and is several times faster
// because no JSON tree is built and converted.
class Reader {
 public:
  Reader(std::string_view text, int maxDepth) : s_(text), maxDepth_(maxDepth) {}

  std::optional<Value> read() {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
    Value v;
    if (!value(v, 0)) return std::nullopt;
    skipSpace();
    if (p_ != s_.size()) return fail("unexpected text after the value");
    return v;
  }

  std::string error;

 private:
  std::nullopt_t fail(const char* what) {
    if (error.empty()) error = std::string(what) + " at byte " + std::to_string(p_);
    return std::nullopt;
  }
  bool bad(const char* what) {
    fail(what);
    return false;
  }

  void skipSpace() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
  }

  bool literal(std::string_view word) {
    if (s_.substr(p_, word.size()) != word) return bad("invalid literal");
    p_ += word.size();
    return true;
  }

  bool value(Value& out, int depth) {
    skipSpace();
    if (p_ >= s_.size()) return bad("unexpected end of input");
    switch (s_[p_]) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = Value(std::move(text));
        return true;
      }
      case 't': out = Value(true); return literal("true");
      case 'f': out = Value(false); return literal("false");
      case 'n': out = Value(); return literal("null");
      default: return number(out);
    }
  }

  bool object(Value& out, int depth) {
    if (depth > maxDepth_) return bad("JSON nested too deeply");
    ++p_;
    auto dict = std::make_shared<Dictionary>();
    skipSpace();
    if (p_ < s_.size() && s_[p_] == '}') {
      ++p_;
      out = Value(dict);
      return true;
    }
    for (;;) {
      skipSpace();
      if (p_ >= s_.size() || s_[p_] != '"') return bad("expected a key");
      std::string key;
      if (!string(key)) return false;
      skipSpace();
      if (p_ >= s_.size() || s_[p_] != ':') return bad("expected ':'");
      ++p_;
      Value v;
      if (!value(v, depth)) return false;
      (*dict)[std::move(key)] = std::move(v);  // a repeated key: the last one wins
      skipSpace();
      if (p_ < s_.size() && s_[p_] == ',') {
        ++p_;
        continue;
      }
      if (p_ < s_.size() && s_[p_] == '}') {
        ++p_;
        break;
      }
      return bad("expected ',' or '}'");
    }
    auto type = dict->find("__type");
    if (type != dict->end() && type->second.asText() && *type->second.asText() == "Date") {
      auto iso = dict->find("iso");
      std::optional<Date> d;
      if (iso != dict->end() && iso->second.asText()) d = parseIsoDate(*iso->second.asText());
      out = Value(d.value_or(Date{}));
      return true;
    }
    out = Value(dict);
    return true;
  }

  bool array(Value& out, int depth) {
    if (depth > maxDepth_) return bad("JSON nested too deeply");
    ++p_;
    auto arr = std::make_shared<Array>();
    skipSpace();
    if (p_ < s_.size() && s_[p_] == ']') {
      ++p_;
      out = Value(arr);
      return true;
    }
    for (;;) {
      Value v;
      if (!value(v, depth)) return false;
      arr->push_back(std::move(v));
      skipSpace();
      if (p_ < s_.size() && s_[p_] == ',') {
        ++p_;
        continue;
      }
      if (p_ < s_.size() && s_[p_] == ']') {
        ++p_;
        break;
      }
      return bad("expected ',' or ']'");
    }
    out = Value(arr);
    return true;
  }

  bool hex4(unsigned& cp) {
    if (p_ + 4 > s_.size()) return bad("short \\u escape");
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[p_++];
      cp <<= 4;
      if (c >= '0' && c <= '9') cp |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') cp |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') cp |= static_cast<unsigned>(c - 'A' + 10);
      else return bad("bad \\u escape");
    }
    return true;
  }

  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // One well-formed UTF-8 sequence starting at p_ (no overlongs, surrogates or values past U+10FFFF).
  bool utf8(std::string& out) {
    const auto b = [this](std::size_t i) { return static_cast<unsigned char>(s_[i]); };
    const unsigned char c = b(p_);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 1;
    else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return bad("ill-formed UTF-8");
    }
    if (p_ + n >= s_.size()) return bad("ill-formed UTF-8");
    if (b(p_ + 1) < lo || b(p_ + 1) > hi) return bad("ill-formed UTF-8");
    for (std::size_t i = 2; i <= n; ++i)
      if (b(p_ + i) < 0x80 || b(p_ + i) > 0xBF) return bad("ill-formed UTF-8");
    out.append(s_.data() + p_, n + 1);
    p_ += n + 1;
    return true;
  }

  bool string(std::string& out) {
    ++p_;  // the opening quote
    for (;;) {
      // Copy the run of plain characters in one go.
      std::size_t run = p_;
      while (run < s_.size()) {
        const auto c = static_cast<unsigned char>(s_[run]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++run;
      }
      out.append(s_.data() + p_, run - p_);
      p_ = run;
      if (p_ >= s_.size()) return bad("unterminated string");
      const auto c = static_cast<unsigned char>(s_[p_]);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return bad("control character in string");
      if (c >= 0x80) {
        if (!utf8(out)) return false;
        continue;
      }
      // A backslash escape.
      if (++p_ >= s_.size()) return bad("unterminated string");
      switch (s_[p_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return bad("lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low;
            if (p_ + 2 > s_.size() || s_[p_] != '\\' || s_[p_ + 1] != 'u') return bad("lone high surrogate");
            p_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return bad("bad surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default: return bad("bad escape");
      }
    }
  }

  bool number(Value& out) {
    const std::size_t start = p_;
    auto digit = [this] { return p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9'; };
    if (p_ < s_.size() && s_[p_] == '-') ++p_;
    if (!digit()) return bad("invalid number");
    if (s_[p_] == '0') ++p_;
    else
      while (digit()) ++p_;
    bool integral = true;
    if (p_ < s_.size() && s_[p_] == '.') {
      integral = false;
      ++p_;
      if (!digit()) return bad("invalid number");
      while (digit()) ++p_;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      integral = false;
      ++p_;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      if (!digit()) return bad("invalid number");
      while (digit()) ++p_;
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + p_;
    if (integral) {
      std::int64_t i;
      if (auto r = std::from_chars(first, last, i); r.ec == std::errc() && r.ptr == last) {
        out = Value(i);
        return true;
      }
      std::uint64_t u;
      if (auto r = std::from_chars(first, last, u); r.ec == std::errc() && r.ptr == last) {
        out = Value(static_cast<double>(u));
        return true;
      }
    }
    // Reals too large for a double are refused, as the JSON library does; too small ones read as 0.
    const double d = std::strtod(std::string(first, last).c_str(), nullptr);
    if (!std::isfinite(d)) return bad("number out of range");
    out = Value(d);
    return true;
  }

  std::string_view s_;
  std::size_t p_ = 0;
  int maxDepth_;
};

}  // namespace

std::optional<Value> parseValue(std::string_view text, int maxDepth, std::string* error) {
  Reader reader(text, maxDepth);
  auto v = reader.read();
  if (!v && error) *error = reader.error;
  return v;
}

}  // namespace bedwise::store
