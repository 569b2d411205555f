#pragma once
// The application ids and client keys Bedwise makes (the embedded service's, at first start), and
// the random identifiers of the record service's objects: letters and digits from the system's
// cryptographic random source, every character equally likely.
#include <cstddef>
#include <string>
#include <string_view>

namespace bedwise::config {

inline constexpr std::size_t kCredentialLength = 40;

// `length` characters of A-Z, a-z and 0-9. Throws std::runtime_error when the random source fails.
std::string randomLettersAndDigits(std::size_t length);

// A new application id or client key: kCredentialLength letters and digits.
inline std::string makeCredential() { return randomLettersAndDigits(kCredentialLength); }

// Whether a text has the shape makeCredential() gives: kCredentialLength ASCII letters and digits.
bool isCredential(std::string_view text);

}  // namespace bedwise::config
