/*
 * Reads JSON text into a library tree or into Values, and writes Values as a tree or straight to
 * text. Both readers charge a Budget for size but bound depth differently: parseJson scans the
 * brackets before parsing, parseValue refuses at an opening bracket while parsing. ValueBuilder
 * keeps open containers on a stack and hands each to its parent when it closes. The direct writer
 * must give the same bytes as encodeValue followed by dump, so a change to one needs the matching
 * change to the other.
 */
#include "wire/Json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace bedwise::wire {

namespace {

// Depth of the deepest array/object, counted without recursion; strings are skipped.
bool nestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The byte after a backslash is skipped, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}')
      --depth;
  }
  return true;
}

// Counts what a document holds as it is read, and says when it holds more than one may.
struct Budget {
  // A string counts as one value plus its bytes; a key adds bytes but no value. Reaching a limit
  // exactly is still allowed.
  std::size_t values = 0;
  std::size_t textBytes = 0;
  std::string exceeded;

  bool value() {
    if (++values <= kMaxJsonValues) return true;
    exceeded = "JSON holds more than " + std::to_string(kMaxJsonValues) + " values";
    return false;
  }
  bool text(std::size_t bytes) {
    textBytes += bytes;
    if (textBytes <= kMaxJsonTextBytes) return true;
    exceeded = "JSON holds more than " + std::to_string(kMaxJsonTextBytes) + " bytes of text";
    return false;
  }
};

// Thrown from the parse callback to leave the library's loop. It is not a Json::exception, so
// parseJson needs a handler of its own for it.
struct OverBudget {};

}  // namespace

std::optional<Json> parseJson(std::string_view text, int maxDepth, std::string* error) {
  if (!nestingWithin(text, maxDepth)) {
    if (error) *error = "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
    return std::nullopt;
  }
  Budget budget;
  // The library reports a container when it closes, so it is counted then: [1,[]] makes three
  // values, the 1, the inner array and the outer one.
  const auto count = [&budget](int, Json::parse_event_t event, Json& parsed) {
    bool within = true;
    if (event == Json::parse_event_t::key)
      within = budget.text(parsed.get_ref<const std::string&>().size());
    else if (event == Json::parse_event_t::value || event == Json::parse_event_t::object_end ||
             event == Json::parse_event_t::array_end)
      within = budget.value() && (!parsed.is_string() || budget.text(parsed.get_ref<const std::string&>().size()));
    if (!within) throw OverBudget{};  // ends the read: the library would otherwise go on
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), count);
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  } catch (const OverBudget&) {
    if (error) *error = budget.exceeded;
    return std::nullopt;
  }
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
      // Made explicitly as an array, since a default Json is null and an empty array would be
      // written as null.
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
      // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so to_chars cannot
      // run out of room and its error code needs no test.
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, *v.asInteger());
      out.append(buf, r.ptr);
      return;
    }
    // 8.0 comes out as 8.0, not 8, and so reads back as a real; NaN and infinity become null in
    // encodeValue.
    case Value::Kind::Real: out += encodeValue(v).dump(); return;  // the library's own number form
    case Value::Kind::Text: appendString(out, *v.asText()); return;
    case Value::Kind::Date:
      // __type goes before iso because that is the order the library's sorted object gives. The
      // timestamp holds nothing to escape.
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

  bool null() { return put(Value()); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(Json::number_integer_t i) { return put(Value(static_cast<std::int64_t>(i))); }
  bool number_unsigned(Json::number_unsigned_t u) {
    // Integers without a minus sign arrive here, 7 included. Above INT64_MAX they become a real,
    // which may round, rather than wrap to a negative.
    return put(u <= static_cast<std::uint64_t>(INT64_MAX) ? Value(static_cast<std::int64_t>(u))
                                                          : Value(static_cast<double>(u)));
  }
  bool number_float(Json::number_float_t d, const std::string&) { return put(Value(d)); }
  bool string(std::string& s) { return budget_.text(s.size()) ? put(Value(std::move(s))) : refuse(budget_.exceeded); }
  bool binary(Json::binary_t&) { return refuse("binary values are not JSON text"); }

  bool start_object(std::size_t) {
    auto dict = std::make_shared<Dictionary>();
    // The raw pointer stays valid while the Value moves on and off the stack, because the
    // dictionary itself lives on the heap behind the shared pointer.
    Dictionary* raw = dict.get();
    return open(Value(std::move(dict)), nullptr, raw);
  }
  bool key(std::string& k) {
    if (!budget_.text(k.size())) return refuse(budget_.exceeded);
    // Kept until put stores the member's value; a nested container has its own stack entry, so its
    // keys cannot overwrite this one.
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
    if (error.empty()) error = e.what();
    return false;
  }

  Value result;
  std::string error;

 private:
  struct Open {
    Value container;
    Array* array;  // one of these two is the container
    Dictionary* dict;
    std::string key;  // the key of the next member, in an object
  };

  bool refuse(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  // Called for scalars as they are read and for containers as they close, so both are charged
  // here, at the same points as in parseJson.
  bool put(Value v) {
    if (!budget_.value()) return refuse(budget_.exceeded);
    if (stack_.empty()) {
      result = std::move(v);
      return true;
    }
    Open& top = stack_.back();
    if (top.array)
      top.array->push_back(std::move(v));
    else
      (*top.dict)[std::move(top.key)] = std::move(v);  // a repeated key: the last wins
    return true;
  }

  bool open(Value container, Array* array, Dictionary* dict) {
    // With a limit of 64, the 65th open container is refused before it is pushed; a limit of 0
    // leaves just scalars.
    if (static_cast<int>(stack_.size()) >= maxDepth_)
      return refuse("JSON nested deeper than " + std::to_string(maxDepth_) + " levels");
    stack_.push_back({std::move(container), array, dict, {}});
    return true;
  }

  bool close() {
    // The container is taken out before pop_back destroys its entry. fields stays valid because
    // done now keeps the dictionary alive.
    Value done = std::move(stack_.back().container);
    Dictionary* fields = stack_.back().dict;
    stack_.pop_back();
    if (fields) {
      auto type = fields->find("__type");
      if (type != fields->end() && type->second.asText() && *type->second.asText() == "Date") {
        auto iso = fields->find("iso");
        std::optional<Date> d;
        if (iso != fields->end() && iso->second.asText()) d = parseIsoDate(*iso->second.asText());
        // Replacing done lets go of the dictionary, so the iso text has to be parsed before this.
        // The date then counts as one value on top of its __type and iso texts.
        done = Value(d.value_or(Date{}));
      }
    }
    return put(std::move(done));
  }

  int maxDepth_;
  Budget budget_;
  std::vector<Open> stack_;
};

}  // namespace

std::optional<Value> parseValue(std::string_view text, int maxDepth, std::string* error) {
  ValueBuilder builder(maxDepth);
  // sax_parse insists on reaching the end of the text, so "[1] x" is refused. A partly built
  // result is dropped with the builder.
  if (Json::sax_parse(text.begin(), text.end(), &builder)) return std::move(builder.result);
  if (error) *error = builder.error.empty() ? "not JSON" : builder.error;
  return std::nullopt;
}

}  // namespace bedwise::wire
