// The credentials both programs make: their shape, and every character equally likely.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "config/Credentials.h"

namespace bedwise::config {
namespace {

TEST(Credentials, AreFortyLettersAndDigitsAndNeverRepeat) {
  std::set<std::string> made;
  for (int i = 0; i < 100; ++i) {
    const std::string c = makeCredential();
    EXPECT_TRUE(isCredential(c)) << c;
    made.insert(c);
  }
  EXPECT_EQ(made.size(), 100u);
  EXPECT_EQ(randomLettersAndDigits(0), "");
  EXPECT_EQ(randomLettersAndDigits(1000).size(), 1000u);
}

TEST(Credentials, ShapeIsCheckedExactly) {
  const std::pair<std::string, bool> cases[] = {
      {std::string(40, 'a'), true},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij0123", true},
      {std::string(39, 'a'), false},
      {std::string(41, 'a'), false},
      {std::string(39, 'a') + "-", false},
      {std::string(39, 'a') + " ", false},
      {std::string(38, 'a') + "\xc3\xa9", false},  // é: a letter, but not ASCII
      {"", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(isCredential(text), ok) << text;
}

// A byte taken modulo 62 without dropping the top of its range makes the first eight characters a
// quarter more likely: 124000 characters put them near 2420 against 2000 for the rest.
TEST(Credentials, EveryCharacterIsEquallyLikely) {
  constexpr int kPerCharacter = 2000;
  const std::string text = randomLettersAndDigits(62 * kPerCharacter);
  std::map<char, int> counts;
  for (const char c : text) ++counts[c];
  EXPECT_EQ(counts.size(), 62u);
  for (const auto& [c, n] : counts) {
    EXPECT_GT(n, kPerCharacter - 250) << c;  // about 5.6 standard deviations either side
    EXPECT_LT(n, kPerCharacter + 250) << c;
  }
}

}  // namespace
}  // namespace bedwise::config
