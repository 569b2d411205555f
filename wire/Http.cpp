/*
 * Finds headers, checks ids, escapes paths for use in a URL, and turns a streamed response body
 * into a plain one.
 */
#include "wire/Http.h"

#include <strings.h>

namespace bedwise::wire {

const std::string* findHeader(const Headers& headers, std::string_view name) {
  // The sizes are compared first, so strncasecmp stays within both texts though name need not end
  // in a zero byte. The first match wins.
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0) return &v;
  return nullptr;
}

bool isObjectIdText(std::string_view id) {
  if (id.empty() || id.size() > kMostObjectIdLength) return false;
  for (const char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

std::string encodePathSegments(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    // Unsigned, so that a byte such as 0xC3 splits into 12 and 3 and gives %C3 instead of a
    // negative index.
    const auto u = static_cast<unsigned char>(c);
    const bool kept = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                      c == '_' || c == '~' || c == '/';
    if (kept) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

void collectBody(HttpResponse& response) {
  if (!response.stream) return;
  std::string& out = response.body;
  out.assign(response.stream->size(), '\0');
  std::size_t at = 0;
  while (at < out.size()) {
    // A read may return less than asked, so the loop goes on; 0 ends it early and the resize below
    // drops the unfilled zeros.
    const std::size_t n = response.stream->read(out.data() + at, out.size() - at);
    if (n == 0) break;
    at += n;
  }
  out.resize(at);
  response.stream.reset();
}

}  // namespace bedwise::wire
