#include "config/Credentials.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace bedwise::config {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The largest multiple of the alphabet's size a byte holds (4 * 62): bytes from here on are
// dropped, so that no character comes up more often than another.
constexpr unsigned kUnbiasedBelow = 256 / kAlphabet.size() * kAlphabet.size();

bool isAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string randomLettersAndDigits(std::size_t length) {
  std::string out;
  out.reserve(length);
  unsigned char buf[64];
  while (out.size() < length) {
    const ssize_t n = getrandom(buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random source failed");
    }
    for (ssize_t i = 0; i < n && out.size() < length; ++i)
      if (buf[i] < kUnbiasedBelow) out += kAlphabet[buf[i] % kAlphabet.size()];
  }
  return out;
}

bool isCredential(std::string_view text) {
  return text.size() == kCredentialLength && std::all_of(text.begin(), text.end(), isAsciiLetterOrDigit);
}

}  // namespace bedwise::config
