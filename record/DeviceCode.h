#pragma once
// The code a person reads from one device and types into another so both use one record: the
// vendor identifier's 32 hexadecimal digits in groups of four.
#include <optional>
#include <string>
#include <string_view>

namespace bedwise::record {

// "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9" -> "0A1B 2C3D 4E5F 6071 8293 A4B5 C6D7 E8F9". Empty when
// the identifier does not hold 32 hexadecimal digits.
std::string groupedDeviceCode(std::string_view vendorIdentifier);

// The vendor identifier a typed code stands for, upper case with its dashes; spaces, dashes and
// letter case are forgiven. Nothing when the code does not hold exactly 32 hexadecimal digits.
std::optional<std::string> vendorIdentifierFromCode(std::string_view code);

}  // namespace bedwise::record
