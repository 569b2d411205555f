/*
 * Checks the shared value type, the ISO date text, and the JSON reader and writer that join them.
 * The tests encode values and compare exact bytes, or feed text to parseValue and parseJson and
 * check the result or the reported error. The size limits are tried on both readers, since each
 * charges them from callbacks of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "wire/Json.h"

using namespace bedwise;
using namespace bedwise::wire;

namespace {

TEST(Value, ContainersAreSharedBetweenHolders) {
  // Copying a Value that holds an array copies the handle, so a write through a shows through b
  // and both return the same pointer.
  Value a = Value::array({Value("x"), Value(1)});
  Value b = a;  // NOLINT(performance-unnecessary-copy-initialization): a second holder of the same array
  (*a.asArray())[0] = Value("changed");
  EXPECT_EQ(*(*b.asArray())[0].asText(), "changed");
  EXPECT_EQ(a.asArray().get(), b.asArray().get());
}

TEST(Value, RealsReadAsIntegersTruncateTowardZero) {
  EXPECT_EQ(Value(30.0).asInteger(), 30);
  EXPECT_EQ(Value(45.9).asInteger(), 45);
  EXPECT_EQ(Value(-3.7).asInteger(), -3);
  EXPECT_FALSE(Value(1e300).asInteger().has_value());  // out of range: nothing, not undefined behaviour
  EXPECT_FALSE(Value("7").asInteger().has_value());
  EXPECT_EQ(Value(7).asReal(), 7.0);
}

struct DateText {
  std::int64_t millis;
  const char* iso;
};
class IsoDates : public ::testing::TestWithParam<DateText> {};

TEST_P(IsoDates, FormatAndParseToTheMillisecond) {
  const auto [ms, iso] = GetParam();
  EXPECT_EQ(formatIsoDate(dateFromMillis(ms)), iso);
  EXPECT_EQ(parseIsoDate(iso), dateFromMillis(ms));
}

// The cases include the epoch, a leap day in a century year and an instant before 1970: -1 ms must
// floor to the previous day and give 23:59:59.999, not a negative time.
INSTANTIATE_TEST_SUITE_P(Cases, IsoDates,
                         ::testing::Values(DateText{0, "1970-01-01T00:00:00.000Z"},
                                           DateText{1797304800123, "2026-12-15T03:20:00.123Z"},
                                           DateText{951782400999, "2000-02-29T00:00:00.999Z"},
                                           DateText{-1, "1969-12-31T23:59:59.999Z"}));

TEST(IsoDates, UnreadableTextsAreRefused) {
  // Besides empty and free text, these break one rule each: month 13, 30 February, no Z, a blank
  // for the T, a point with no digits after it.
  for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00.000Z", "2026-02-30T00:00:00.000Z",
                          "2026-12-15T03:20:00.123", "2026-12-15 03:20:00.123Z", "2026-12-15T03:20:00.Z"})
    EXPECT_FALSE(parseIsoDate(bad).has_value()) << bad;
  EXPECT_EQ(parseIsoDate("2026-12-15T03:20:00Z"), dateFromMillis(1797304800000));  // fraction optional
}

TEST(ValueJson, EncodesAsTheWireTables) {
  // Members are given as n, r, t, d, a and come out sorted by key, so the expected bytes do not
  // depend on insertion order. The digits-only text stays quoted.
  Value v = Value::dictionary({{"n", Value(8)},
                               {"r", Value(7.5)},
                               {"t", Value("1130007300")},
                               {"d", Value(dateFromMillis(1797304800123))},
                               {"a", Value::array({Value(1), Value::array({Value("deep")})})}});
  EXPECT_EQ(
      encodeValue(v).dump(),
      R"({"a":[1,["deep"]],"d":{"__type":"Date","iso":"2026-12-15T03:20:00.123Z"},"n":8,"r":7.5,"t":"1130007300"})");
}

TEST(ValueJson, RoundTripsNestedValuesAndDates) {
  // -21.0 is written with its fraction, which is what makes the reader deliver a real again rather
  // than an integer.
  Value v = Value::array({Value(dateFromMillis(1797304800123)), Value(-21.0), Value(true), Value(nullptr),
                          Value::dictionary({{"k", Value::array({Value(dateFromMillis(5))})}})});
  EXPECT_EQ(parseValue(encodeText(v)), v);
}

TEST(ValueJson, UnreadableDateDecodesAsTheEpoch) {
  // Wrong text, wrong type and a missing iso take the same path: the read succeeds and the object
  // still becomes a date.
  for (const char* body :
       {R"({"__type":"Date","iso":"not a date"})", R"({"__type":"Date","iso":5})", R"({"__type":"Date"})"}) {
    const auto v = parseValue(body);
    ASSERT_TRUE(v) << body;
    EXPECT_EQ(v->asDate(), Date{}) << body;
  }
}

TEST(ValueJson, OtherTypedObjectsStayDictionaries) {
  const auto v = parseValue(R"({"__type":"Pointer","className":"x","objectId":"y"})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind(), Value::Kind::Dictionary);
}

TEST(ParseJson, RefusesDeepNestingWithoutRecursing) {
  // A reader that recursed per bracket could exhaust the stack here; the depth scan gives up at
  // bracket kMaxJsonDepth + 1.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  std::string error;
  EXPECT_FALSE(parseJson(deep, kMaxJsonDepth, &error));
  EXPECT_NE(error.find("nested"), std::string::npos);
  std::string ok(kMaxJsonDepth, '[');
  ok += std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parseJson(ok));
  // Brackets inside strings do not count.
  EXPECT_TRUE(parseJson(R"({"a":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"["})"));
}

TEST(ParseJson, GivesTheReadersErrorForNonJson) {
  std::string error;
  EXPECT_FALSE(parseJson("<html>Bad gateway</html>", kMaxJsonDepth, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(parseJson("", kMaxJsonDepth, &error));
  EXPECT_FALSE(parseJson("{\"a\":1", kMaxJsonDepth, &error));
}

// A document from outside may hold only so many values and so much text, whichever reader reads it:
// 16 MiB of empty arrays would otherwise become millions of containers.
TEST(ParseJson, RefusesMoreValuesOrTextThanADocumentMayHold) {
  // The outer array counts too: arrays(n) holds n + 1 values, so kMaxJsonValues - 1 inner arrays
  // just fit and one more does not.
  const auto arrays = [](std::size_t n) {
    std::string t = "[";
    for (std::size_t i = 0; i < n; ++i) t += i ? ",[]" : "[]";
    return t + "]";
  };
  // Two quarters fit. With a limit divisible by four, four quarters fill it and the extra "x"
  // exceeds it by one byte; the four keys exceed it by their four digits.
  const std::string text(kMaxJsonTextBytes / 4, 'x');
  const std::string key(kMaxJsonTextBytes / 4, 'k');
  const struct {
    const char* what;
    std::string within, beyond, said;
  } cases[] = {
      {"values", arrays(kMaxJsonValues - 1), arrays(kMaxJsonValues), "values"},
      {"text in strings", "[\"" + text + "\",\"" + text + "\"]",
       "[\"" + text + "\",\"" + text + "\",\"" + text + "\",\"" + text + "\",\"x\"]", "bytes of text"},
      {"text in keys", "{\"" + key + "\":1}",
       "{\"" + key + "1\":1,\"" + key + "2\":1,\"" + key + "3\":1,\"" + key + "4\":1}", "bytes of text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(parseJson(c.within));
    EXPECT_TRUE(parseValue(c.within));
    std::string error;
    EXPECT_FALSE(parseJson(c.beyond, kMaxJsonDepth, &error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    // Cleared so that the next check cannot pass on the message parseJson left.
    error.clear();
    EXPECT_FALSE(parseValue(c.beyond, kMaxJsonDepth, &error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

}  // namespace
