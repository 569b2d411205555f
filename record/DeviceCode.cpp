/*
 * Converts between a vendor identifier and the code people type. Both directions first reduce the
 * text to bare upper-case digits, insist on exactly 32, and then put in their own separators, so
 * either form is accepted as input.
 */
#include "record/DeviceCode.h"

#include <cctype>

namespace bedwise::record {
namespace {

constexpr std::size_t kDigits = 32;

// The hexadecimal digits of the text in upper case, or nothing when it holds anything but digits,
// blanks and dashes.
std::optional<std::string> hexDigits(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // The character functions need a value an unsigned char can hold; a negative char would be
    // undefined behaviour.
    const auto u = static_cast<unsigned char>(c);
    if (c == '-' || std::isspace(u)) continue;
    if (!std::isxdigit(u)) return std::nullopt;
    out.push_back(static_cast<char>(std::toupper(u)));
  }
  return out;
}

}  // namespace

std::string groupedDeviceCode(std::string_view vendorIdentifier) {
  const auto digits = hexDigits(vendorIdentifier);
  if (!digits || digits->size() != kDigits) return {};
  std::string out;
  for (std::size_t i = 0; i < kDigits; i += 4) {
    if (i) out.push_back(' ');
    out.append(*digits, i, 4);
  }
  return out;
}

std::optional<std::string> vendorIdentifierFromCode(std::string_view code) {
  const auto digits = hexDigits(code);
  if (!digits || digits->size() != kDigits) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < kDigits; ++i) {
    // A dash before these digits gives groups of 8, 4, 4, 4 and 12.
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    out.push_back((*digits)[i]);
  }
  return out;
}

}  // namespace bedwise::record
