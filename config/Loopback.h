#pragma once
// The one rule for "this address stays on this machine", used where plain HTTP is allowed (the
// application's server address) and where a listener needs no TLS (bedwise-server's --listen).
#include <string_view>

namespace bedwise::config {

// localhost and names under .localhost (RFC 6761), without regard to case; 127.0.0.0/8 in the
// dotted form with four decimal parts; ::1 in any IPv6 spelling, and the IPv4-mapped ::ffff:127.x.y.z.
// Anything else, a name that merely starts with 127 or localhost included, is not loopback.
bool isLoopbackHost(std::string_view host);

}  // namespace bedwise::config
