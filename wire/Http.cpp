#include "wire/Http.h"

#include <strings.h>

namespace bedwise::wire {

const std::string* findHeader(const Headers& headers, std::string_view name) {
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0) return &v;
  return nullptr;
}

}  // namespace bedwise::wire
