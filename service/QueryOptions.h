#pragma once
// The options of a find or count: read from the query string or the body, checked, and turned
// into FindOptions.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "service/Answers.h"
#include "service/Storage.h"
#include "wire/Http.h"
#include "wire/Json.h"

namespace bedwise::service {

inline constexpr std::int64_t kDefaultLimit = 100;

struct FindOptions {
  bool count = false;
  std::int64_t limit = kDefaultLimit;
  std::int64_t skip = 0;
  FindOrder order = FindOrder::Inserted;
};

// Query-string options ("limit=1&where=%7B%7D"), each value read as JSON when it is JSON and as
// text otherwise; a repeated option keeps its last value.
wire::Json queryOptions(std::string_view query);

// A count given as a number or as its decimal text (an empty text is 0); nothing when it is
// neither, negative, fractional or too large.
std::optional<std::int64_t> wholeNumber(const wire::Json& value);

// count, limit, skip, order (createdAt or updatedAt, either with '-') and an empty where; anything
// else is refused with code 102.
std::variant<FindOptions, Refusal> findOptions(const wire::Json& options);

// True for a request that only reads one object, a count, or a find of at most 100 objects:
// work short enough to do without handing the request to another thread. A guess from the method
// and the options alone; the handler checks everything again.
bool isShortRead(const wire::HttpRequest& request);

}  // namespace bedwise::service
