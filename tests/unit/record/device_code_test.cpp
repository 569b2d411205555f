// The code that links a second device to a record.
#include <gtest/gtest.h>

#include "record/DeviceCode.h"

namespace bedwise::record {
namespace {

TEST(DeviceCode, IdentifierReadsAloudInGroupsOfFour) {
  EXPECT_EQ(groupedDeviceCode("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"), "0A1B 2C3D 4E5F 6071 8293 A4B5 C6D7 E8F9");
  EXPECT_EQ(groupedDeviceCode("not an identifier"), "");
}

TEST(DeviceCode, TypedCodesForgiveSpacingDashesAndCase) {
  const std::string id = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
  const struct {
    const char* typed;
    std::optional<std::string> gives;
  } cases[] = {
      {"0A1B 2C3D 4E5F 6071 8293 A4B5 C6D7 E8F9", id},
      {"  0a1b2c3d4e5f60718293a4b5c6d7e8f9\n", id},
      {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", id},
      {"0A1B 2C3D 4E5F 6071 8293 A4B5 C6D7 E8F", std::nullopt},    // a digit short
      {"0A1B 2C3D 4E5F 6071 8293 A4B5 C6D7 E8F90", std::nullopt},  // a digit over
      {"0A1B 2C3D 4E5F 6071 8293 A4B5 C6D7 E8FG", std::nullopt},   // not hexadecimal
      {"z0A1B2C3D4E5F60718293A4B5C6D7E8F9", std::nullopt},         // a class name is not a code
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(vendorIdentifierFromCode(c.typed), c.gives) << c.typed;
}

}  // namespace
}  // namespace bedwise::record
