// The one loopback rule: plain HTTP for the application, a listener without TLS for the server.
#include <gtest/gtest.h>

#include "config/Loopback.h"

namespace bedwise::config {
namespace {

TEST(Loopback, HostsOnThisMachineAndOnlyThose) {
  const std::pair<const char*, bool> cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"app.localhost", true},
      {"a.b-c.localhost", true},
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"127.1.2.3", true},
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"::ffff:127.0.0.1", true},
      // Not loopback, or not certainly so.
      {"", false},
      {".localhost", false},
      {"a..localhost", false},
      {"-a.localhost", false},
      {"localhost.example.org", false},
      {"notlocalhost", false},
      {"xlocalhost", false},
      {"127.0.0.1.example.org", false},
      {"128.0.0.1", false},
      {"126.255.255.255", false},
      {"0.0.0.0", false},
      {"127.1", false},            // shortened form: another reader may not agree
      {"0177.0.0.1", false},       // octal form
      {"127.000.000.001", false},  // leading zeros
      {"::", false},
      {"::2", false},
      {"::ffff:10.0.0.1", false},
      {"[::1]", false},  // an address, not a URL's bracketed host
      {"192.0.2.1", false},
      {"records.example.org", false},
  };
  for (const auto& [host, loopback] : cases) EXPECT_EQ(isLoopbackHost(host), loopback) << "'" << host << "'";
}

}  // namespace
}  // namespace bedwise::config
