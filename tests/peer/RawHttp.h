#pragma once
// Raw HTTP exchanges on loopback for the peer tests, through cpp-httplib rather than our own
// client, so the tests see exactly what a server answers to exactly what was sent.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace bedwise::peer {

struct RawResponse {
  int status = 0;     // 0 when no response arrived
  std::string error;  // the transport failure, when there was no response
  std::string body;
  std::optional<nlohmann::json> json;  // the body, when it is JSON
};

using RawHeaders = std::vector<std::pair<std::string, std::string>>;

RawResponse rawRequest(const std::string& host, int port, const std::string& method, const std::string& path,
                       const RawHeaders& headers, const std::string& body);

// The headers our client sends, with these credentials and a JSON content type.
RawHeaders protocolHeaders(const std::string& appId, const std::string& clientKey);

}  // namespace bedwise::peer
