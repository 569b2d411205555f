/*
 * Makes one HTTP exchange through cpp-httplib and returns its outcome as plain data, with the body
 * also parsed when it is JSON. Callers pass rawRequest the headers, usually built by
 * protocolHeaders.
 */
#include "RawHttp.h"

#include <httplib.h>

namespace bedwise::peer {

RawResponse rawRequest(const std::string& host, int port, const std::string& method, const std::string& path,
                       const RawHeaders& headers, const std::string& body) {
  httplib::Client client(host, port);
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  httplib::Request request;
  request.method = method;
  request.path = path;
  for (const auto& [name, value] : headers) request.headers.emplace(name, value);
  request.body = body;
  httplib::Response response;
  httplib::Error error = httplib::Error::Success;
  RawResponse out;
  // Fails only when no response arrived, and status then stays 0. A refusal such as 403 is a
  // response and goes on below.
  if (!client.send(request, response, error)) {
    out.error = httplib::to_string(error);
    return out;
  }
  out.status = response.status;
  out.body = response.body;
  // With exceptions off, a body that is not JSON, an empty one included, is discarded and json
  // stays unset.
  auto parsed = nlohmann::json::parse(out.body, nullptr, false);
  if (!parsed.is_discarded()) out.json = std::move(parsed);
  return out;
}

RawHeaders protocolHeaders(const std::string& appId, const std::string& clientKey) {
  return {{"X-Parse-Application-Id", appId},
          {"X-Parse-Client-Key", clientKey},
          {"X-Parse-Client-Version", "i1.9.1"},
          {"X-Parse-Installation-Id", "5d1c7a64-6a2e-4d3f-9c1b-2f6f4f0e9a11"},
          {"Content-Type", "application/json; charset=utf-8"}};
}

}  // namespace bedwise::peer
