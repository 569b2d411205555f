#pragma once
// Where a request goes: its address split into origin, path and query, the path into decoded
// segments, and the address a created object is found at.
#include <string>
#include <string_view>
#include <vector>

namespace bedwise::service {

struct Target {
  std::string origin;  // "http://host:port" of an absolute address; empty for a path
  std::string path;    // without the query and fragment; "/" when an absolute address has none
  std::string query;   // without the '?'
};

// An absolute address ("https://host/1/classes/A?limit=1") or a path with its query.
Target splitTarget(std::string_view url);

// %XX escapes decoded (a malformed one is kept as it is); '+' as a space where plusIsSpace.
std::string percentDecode(std::string_view text, bool plusIsSpace);

// "classes/A/id" -> {"classes", "A", "id"}, each segment percent-decoded; a trailing slash is dropped.
std::vector<std::string> splitPath(std::string_view path);

// The Location of a created object: the public address when one is set, else the origin the request
// was sent to when that is a plain http(s) host, else the relative path alone.
std::string locationOf(const std::string& publicUrl, const std::string& origin, const std::string& relativePath);

}  // namespace bedwise::service
