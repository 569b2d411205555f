#include "wire/Http.h"

#include <strings.h>

namespace bedwise::wire {

const std::string* findHeader(const Headers& headers, std::string_view name) {
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0) return &v;
  return nullptr;
}

void collectBody(HttpResponse& response) {
  if (!response.stream) return;
  std::string& out = response.body;
  out.assign(response.stream->size(), '\0');
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t n = response.stream->read(out.data() + at, out.size() - at);
    if (n == 0) break;
    at += n;
  }
  out.resize(at);
  response.stream.reset();
}

}  // namespace bedwise::wire
