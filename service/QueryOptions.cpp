/*
 * Turns the parameters of a find or count, whether from a query string or a JSON body, into
 * checked FindOptions or a Refusal. queryOptions makes a JSON object of the query text, so both
 * sources have the same form and findOptions judges them by one set of rules. isShortRead uses the
 * same parsing on a request not yet handled, only to tell whether its work is short. No state is
 * kept between calls.
 */
#include "service/QueryOptions.h"

#include <algorithm>
#include <string>

#include "service/Routing.h"

namespace bedwise::service {

using wire::Json;

namespace {

// Follows JavaScript's notion of truth: 0, null and an empty text are false, while arrays and
// objects are true even when empty. The text "false" is therefore true, but count=false in a query
// string has become a JSON boolean by now and is false.
bool truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return v.get<std::int64_t>() != 0;
    case Json::value_t::number_float: return v.get<double>() != 0.0;
    case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
    case Json::value_t::null: return false;
    default: return true;
  }
}

std::optional<FindOrder> parseOrder(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  const auto& s = v.get_ref<const std::string&>();
  if (s == "createdAt") return FindOrder::Inserted;
  if (s == "-createdAt") return FindOrder::InsertedDescending;
  if (s == "updatedAt") return FindOrder::Updated;
  if (s == "-updatedAt") return FindOrder::UpdatedDescending;
  return std::nullopt;
}

}  // namespace

Json queryOptions(std::string_view query) {
  Json out = Json::object();
  std::size_t start = 0;
  while (start < query.size()) {
    // For the last pair find gives npos, and min turns that into the end of the text. Without it
    // end + 1 would wrap to 0 and the loop would start over for ever.
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view pair = query.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string key = percentDecode(pair.substr(0, eq), true);
    // Decoding comes after the split, so an encoded & or = stays part of its value. A name without
    // = gets an empty text.
    const std::string value = eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
    auto parsed = wire::parseJson(value);
    out[key] = parsed ? std::move(*parsed) : Json(value);
  }
  return out;
}

std::optional<std::int64_t> wholeNumber(const Json& v) {
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return n >= 0 ? std::optional(n) : std::nullopt;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // The range is tested before the cast, since casting a double that int64 cannot hold is
    // undefined. Then 5.0 passes as 5, while 5.5 is cast to 5, differs from it and is refused.
    if (d >= 0 && d < 9.0e18 && d == static_cast<double>(static_cast<std::int64_t>(d)))
      return static_cast<std::int64_t>(d);
    return std::nullopt;
  }
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    if (b == std::string::npos) return 0;  // an empty text counts as 0, as Number("") does
    std::int64_t n = 0;
    for (std::size_t i = b; i <= e; ++i) {
      // The bound is tested before the multiplication, so n * 10 + 9 still fits. Signs, points and
      // inner spaces are not digits and refuse the whole text.
      if (s[i] < '0' || s[i] > '9' || n > (INT64_MAX - 9) / 10) return std::nullopt;
      n = n * 10 + (s[i] - '0');
    }
    return n;
  }
  return std::nullopt;
}

std::variant<FindOptions, Refusal> findOptions(const Json& options) {
  FindOptions o;
  for (const auto& [key, value] : options.items()) {
    if (key == "count") {
      o.count = truthy(value);
    } else if (key == "limit" || key == "skip") {
      // A null limit or skip leaves the default in place, as an empty order does below.
      if (value.is_null()) continue;
      const auto n = wholeNumber(value);
      if (!n) return Refusal{kCodeInvalidQuery, "Invalid value for " + key + ": " + echoed(dump(value))};
      (key == "limit" ? o.limit : o.skip) = *n;
    } else if (key == "order") {
      if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) continue;
      const auto order = parseOrder(value);
      if (!order) return Refusal{kCodeInvalidQuery, "Unsupported order: " + echoed(dump(value))};
      o.order = *order;
    } else if (key == "where") {
      // Constraints are not served; an empty one is what a plain find sends.
      const bool empty = value.is_null() || (value.is_object() && value.empty()) ||
                         (value.is_string() &&
                          (value.get_ref<const std::string&>().empty() || value.get_ref<const std::string&>() == "{}"));
      if (!empty) return Refusal{kCodeInvalidQuery, "Query constraints are not supported"};
    } else {
      return Refusal{kCodeInvalidQuery, "Invalid parameter for query: " + echoed(key)};
    }
  }
  return o;
}

bool isShortRead(const wire::HttpRequest& r) {
  Json options;
  if (r.method == "GET") {
    // A larger body is not parsed here, which keeps the guess itself cheap.
    options = queryOptions(splitTarget(r.url).query);
  } else if (r.method == "POST" && r.body.size() <= 4096) {
    auto body = wire::parseJson(r.body);
    if (!body || !body->is_object() || body->value("_method", "") != "GET") return false;
    options = std::move(*body);
  } else {
    return false;
  }
  auto limit = options.find("limit");
  // Without a limit the default of 100 applies, so the read is short; limit=101 or a limit that is
  // no whole number is not.
  if (limit == options.end()) return true;
  const auto n = wholeNumber(*limit);
  return n && *n <= kDefaultLimit;
}

}  // namespace bedwise::service
