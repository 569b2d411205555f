// Numbers on the wire read and write the same whatever the process locale: where the decimal
// separator is a comma (de_DE and most of Europe), a stored sleep debt of -10.7 h must still read
// as -10.7, not -10, and go out as "-10.7".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/CommaLocale.h"
#include "wire/Json.h"

namespace bedwise::wire {
namespace {

struct Number {
  const char* text;
  double value;
};

const std::vector<Number> kNumbers = {
    {"-10.7", -10.7},  {"7.5", 7.5},       {"-0.25", -0.25}, {"123456.789", 123456.789},
    {"1.5e3", 1500.0}, {"2.5E-3", 0.0025}, {"0.1", 0.1},
};

TEST(NumbersInACommaLocale, ReadAndWriteAsInTheCLocale) {
  // What the C locale gives, taken before the switch.
  std::vector<std::string> written;
  for (const Number& n : kNumbers) written.push_back(encodeText(Value(n.value)));
  const std::string record = R"({"sleepDebt":-10.7,"wantMins":7.5,"snooze":5})";

  testing::CommaLocaleScope comma;
  ASSERT_TRUE(comma.active()) << "could not make a comma-decimal locale with localedef";
  for (std::size_t i = 0; i < kNumbers.size(); ++i) {
    const Number& n = kNumbers[i];
    const auto direct = parseValue(n.text);
    ASSERT_TRUE(direct) << n.text;
    EXPECT_EQ(direct->asReal(), n.value) << n.text;
    const auto tree = parseJson(n.text);
    ASSERT_TRUE(tree) << n.text;
    EXPECT_EQ(tree->get<double>(), n.value) << n.text;
    EXPECT_EQ(encodeText(Value(n.value)), written[i]) << n.text;
    EXPECT_EQ(written[i].find(','), std::string::npos) << written[i];
  }
  const auto fields = parseValue(record)->asDictionary();
  EXPECT_EQ((*fields)["sleepDebt"].asReal(), -10.7);
  EXPECT_EQ((*fields)["wantMins"].asReal(), 7.5);
  EXPECT_EQ((*fields)["wantMins"].asInteger(), 7);
  EXPECT_EQ(encodeText(Value(fields)), std::string(R"({"sleepDebt":-10.7,"snooze":5,"wantMins":7.5})"));
}

}  // namespace
}  // namespace bedwise::wire
