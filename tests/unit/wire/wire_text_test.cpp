// The wire's direct text reader and writer must give exactly what the JSON library gives: the
// same bytes out, the same values in, the same texts refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "wire/Json.h"

namespace bedwise::wire {
namespace {

// The oracle: the JSON library's tree, turned into a Value by a decoder of its own.
Value fromTree(const Json& j) {
  // The code must stay separate from ValueBuilder while its results stay equal, or the comparison
  // proves nothing.
  switch (j.type()) {
    case Json::value_t::boolean: return Value(j.get<bool>());
    case Json::value_t::number_integer: return Value(j.get<std::int64_t>());
    // Integers without a minus sign arrive as unsigned. 9223372036854775807 still fits and stays
    // an integer; 9223372036854775808 becomes a real, as in ValueBuilder::number_unsigned.
    case Json::value_t::number_unsigned: {
      const auto u = j.get<std::uint64_t>();
      return u <= static_cast<std::uint64_t>(INT64_MAX) ? Value(static_cast<std::int64_t>(u))
                                                        : Value(static_cast<double>(u));
    }
    case Json::value_t::number_float: return Value(j.get<double>());
    case Json::value_t::string: return Value(j.get<std::string>());
    case Json::value_t::array: {
      Array items;
      for (const auto& e : j) items.push_back(fromTree(e));
      return Value::array(std::move(items));
    }
    case Json::value_t::object: {
      // A missing __type gives the null default, and a value of another type compares unequal, so
      // just the exact text "Date" takes this branch.
      if (j.value("__type", Json()) == "Date") {
        const Json iso = j.value("iso", Json());
        return Value(iso.is_string() ? parseIsoDate(iso.get<std::string>()).value_or(Date{}) : Date{});
      }
      Dictionary fields;
      for (const auto& [k, e] : j.items()) fields[k] = fromTree(e);
      return Value::dictionary(std::move(fields));
    }
    default: return Value();
  }
}

// Through the JSON library: text -> tree -> Value.
std::optional<Value> viaLibrary(std::string_view text) {
  auto j = parseJson(text);
  if (!j) return std::nullopt;
  return fromTree(*j);
}

void expectSameReading(const std::string& text) {
  const auto ours = parseValue(text);
  const auto theirs = viaLibrary(text);
  // Agreement is what is checked, refusal included: a text both readers refuse passes. The
  // assertion leaves just this helper, so a calling loop has to look for failures itself.
  ASSERT_EQ(ours.has_value(), theirs.has_value()) << "text: " << text;
  if (ours) {
    EXPECT_TRUE(*ours == *theirs) << "text: " << text;
  }
}

class Reading : public ::testing::TestWithParam<std::string> {};

TEST_P(Reading, MatchesTheJsonLibrary) { expectSameReading(GetParam()); }

const std::string kRecordAnswer =
    R"({"results":[{"objectId":"Ab1","createdAt":"2026-01-02T03:04:05.678Z","alarms":["1130007300","x"],)"
    R"("bedtimes":[{"__type":"Date","iso":"2026-03-01T22:30:00.500Z"},{"__type":"Date","iso":"bad"}],)"
    R"("p":{"__type":"Pointer","className":"c","objectId":"o"},"sleepDebt":-2.75,"n":null,"b":true}],"count":1})";

// The rows probe edges where two readers could part: 2^63 - 1 and 2^63 around the integer range,
// 1e-400 and 1e400 beyond what a double holds, repeated keys, surrogate pairs, and 64 against 65
// levels of nesting. No row states its expected outcome.
INSTANTIATE_TEST_SUITE_P(
    Texts, Reading,
    ::testing::Values(kRecordAnswer, "  {\"a\" : [ 1 , 2 ] }\r\n", "\xEF\xBB\xBF{\"bom\":1}", "{}", "[]", "0", "-0",
                      "-0.0", "1E5", "1e-400", "1e400", "-1e400", "9223372036854775807", "9223372036854775808",
                      "-9223372036854775808", "-9223372036854775809", "18446744073709551616", "0.1", "123.456e-7",
                      R"("\u00e9\ud83d\ude00\/\b\f\n\r\t\"\\\u0000")", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
                      R"({"a":1,"a":2})", R"({"__type":"Date"})", R"({"__type":"Date","iso":5})",
                      R"({"__type":"Bytes","base64":""})", std::string(64, '[') + std::string(64, ']'),
                      // Refused by both:
                      std::string(65, '[') + std::string(65, ']'), "", " ", "{", "[1,]", "{\"a\":1,}", "01", "1.", ".5",
                      "+1", "1e", "-", "tru", "nul", "[1 2]", "{\"a\" 1}", "{a:1}", "'x'", "\"\x01\"", R"("\ud800")",
                      R"("\udc00")", R"("\ud800\u0041")", R"("\x")", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
                      "\"\xF5\x80\x80\x80\"", "\"\xE2\x82\"", "\"\x80\"", "\"abc", "[1] x", "{} {}", "NaN", "Infinity",
                      "/*c*/1"),
    [](const auto& info) { return "Text" + std::to_string(info.index); });

TEST(Reading, MatchesTheJsonLibraryOnMutatedTexts) {
  // Small random edits of valid answers explore the refusal paths of both readers.
  const std::vector<std::string> seeds{kRecordAnswer, R"({"count":12,"x":[1.5e3,-0,"\u0041\n",true,false,null]})"};
  // Picking single bytes from this set can split a multi-byte character or leave a stray lead
  // byte, so UTF-8 checking is exercised along with the grammar.
  const std::string alphabet = "{}[]\",:\\u0123456789eE.-+ tfnalrsx\xC3\xA9\xF0\x9F";
  // The fixed seed gives the same texts on each run, so a failure can be reproduced.
  std::mt19937 rng(20260315);
  for (int round = 0; round < 3000; ++round) {
    std::string text = seeds[static_cast<std::size_t>(round) % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      // The loop condition keeps text non-empty here: an earlier edit may have erased its last
      // byte, and % 0 is undefined.
      const std::size_t at = rng() % text.size();
      const char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0: text[at] = c; break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        default: text.erase(at, 1);
      }
    }
    expectSameReading(text);
    // Stops at the first disagreement, so one cause does not print thousands of reports.
    if (HasFailure()) return;
  }
}

class Writing : public ::testing::TestWithParam<Value> {};

TEST_P(Writing, GivesTheJsonLibrarysBytes) {
  const Value& v = GetParam();
  // Compact output, non-ASCII left unescaped, and broken UTF-8 replaced by U+FFFD; with the
  // library's default handler the dump would throw on such text.
  EXPECT_EQ(encodeText(v), encodeValue(v).dump(-1, ' ', false, Json::error_handler_t::replace));
}

// NaN and infinity must both become null. The two dates far from 1970 fall in year -1 and year
// 10000, which takes formatIsoDate past its four-digit path, and the broken UTF-8 text takes
// appendString to the library.
INSTANTIATE_TEST_SUITE_P(
    Values, Writing,
    ::testing::Values(
        Value(), Value(true), Value(0), Value(std::int64_t{INT64_MIN}), Value(8.0), Value(-2.75), Value(0.1),
        Value(1e300), Value(5e-324), Value(-0.0), Value(std::nan("")), Value(std::numeric_limits<double>::infinity()),
        Value("plain"), Value("quote \" back \\ slash"), Value("ctl \x01\x1f\n\t"), Value("caf\xC3\xA9"),
        Value("broken \xC3 utf8 \xFF"), Value(dateFromMillis(1772404200500)), Value(dateFromMillis(-62198755200000)),
        Value(dateFromMillis(253402300800000)),
        Value::array({Value(1), Value::array({Value("deep")}), Value::dictionary()}),
        Value::dictionary({{"z", Value(1)}, {"a\"", Value::array()}, {"\xC3\xA9", Value(dateFromMillis(0))}})),
    [](const auto& info) { return "Value" + std::to_string(info.index); });

}  // namespace
}  // namespace bedwise::wire
