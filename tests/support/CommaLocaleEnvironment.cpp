// Linked into a unit test program that runs some of its tests again where the decimal separator is
// a comma (bedwise_comma_locale_run in tests/unit/CMakeLists.txt): with BEDWISE_TEST_DECIMAL_COMMA
// set, every test of the program runs under the comma locale.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/CommaLocale.h"

namespace bedwise::testing {
namespace {

class CommaLocaleForEveryTest : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("BEDWISE_TEST_DECIMAL_COMMA")) {
      ASSERT_TRUE(useCommaLocale()) << "could not make a comma-decimal locale with localedef";
    }
  }
};

[[maybe_unused]] ::testing::Environment* const kCommaEnvironment =
    ::testing::AddGlobalTestEnvironment(new CommaLocaleForEveryTest);

}  // namespace
}  // namespace bedwise::testing
