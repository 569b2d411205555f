/*
 * Judges a host by its spelling alone, with no name lookup. The text is lowered once, then tried
 * as a localhost name, as IPv4 and as IPv6, and the first form that fits settles the answer. Ports
 * and brackets are not stripped: `[::1]` and `localhost:80` both come out false.
 */
#include "config/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace bedwise::config {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// "localhost", or labels followed by ".localhost".
bool isLocalhostName(const std::string& h) {
  constexpr std::string_view kName = "localhost";
  if (h == kName) return true;
  constexpr std::string_view kSuffix = ".localhost";
  if (h.size() <= kSuffix.size() || h.compare(h.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return false;
  // For "a.b.localhost" `rest` is "a.b", so "a" and "b" are checked; "a..localhost" leaves an
  // empty label and fails.
  std::string_view rest(h.data(), h.size() - kSuffix.size());
  while (true) {
    const auto dot = rest.find('.');
    if (!isLabel(rest.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    rest.remove_prefix(dot + 1);
  }
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::string h;
  h.reserve(host.size());
  for (const char c : host) h += lower(c);
  if (isLocalhostName(h)) return true;
  // inet_pton takes exactly four decimal parts without leading zeros: no octal or shortened forms
  // that other readers would take for another address.
  in_addr v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // Bytes 12 to 15 of a mapped address hold the IPv4 address, so byte 12 is its first part.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace bedwise::config
