/*
 * Cuts a request's address into origin, path and query, then the path into decoded segments, and
 * builds the address a created object is announced under. Decoding comes after cutting, so an
 * escaped '/' stays inside its segment. The functions share no state; an origin cut off by
 * splitTarget has the form locationOf takes, which uses it only after checking its host.
 */
#include "service/Routing.h"

#include <algorithm>
#include <cstring>

namespace bedwise::service {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only a plain host name or address goes into a Location header.
bool isSafeHost(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == ':' || c == '[' || c == ']'))
      return false;
  return true;
}

}  // namespace

Target splitTarget(std::string_view url) {
  Target t;
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos && url.find('/') > scheme) {
    const auto slash = url.find('/', scheme + 3);
    t.origin = std::string(url.substr(0, slash));
    url = slash == std::string_view::npos ? std::string_view("/") : url.substr(slash);
  }
  url = url.substr(0, url.find('#'));
  const auto q = url.find('?');
  t.path = std::string(url.substr(0, q));
  if (q != std::string_view::npos) t.query = std::string(url.substr(q + 1));
  return t;
}

std::string percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // Two more characters must follow the '%': in "%41" i + 2 is 2, below the size 3, and gives
    // 'A', while "%4" is copied as it stands.
    if (c == '%' && i + 2 < s.size()) {
      const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (plusIsSpace && c == '+') ? ' ' : c;
  }
  return out;
}

std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // With <= a final empty piece is still seen: "a/" gives "a" and "", and an empty path gives one
  // empty segment.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    segments.push_back(percentDecode(path.substr(start, end - start), false));
    start = end + 1;
  }
  if (segments.size() > 1 && segments.back().empty()) segments.pop_back();  // a trailing slash
  return segments;
}

std::string locationOf(const std::string& publicUrl, const std::string& origin, const std::string& relativePath) {
  if (!publicUrl.empty()) return publicUrl + relativePath;
  for (const char* scheme : {"http://", "https://"})
    if (origin.rfind(scheme, 0) == 0 && isSafeHost(std::string_view(origin).substr(std::strlen(scheme))))
      return origin + relativePath;
  return relativePath;
}

}  // namespace bedwise::service
