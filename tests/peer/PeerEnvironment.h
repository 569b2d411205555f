#pragma once
// The peer for these tests: parse-server on PostgreSQL, started on loopback by peer.sh. Under ctest
// the peer is started once by a fixture and its settings file is named by BEDWISE_PEER_ENV; a test
// program run by hand starts its own peer and stops it when it ends.
#include <gtest/gtest.h>

#include <string>

namespace bedwise::peer {

struct PeerSettings {
  std::string url;   // http://127.0.0.1:PORT/1
  std::string host;  // 127.0.0.1
  int port = 0;
  std::string appId;
  std::string clientKey;
  std::string masterKey;
  std::string databaseUri;   // the peer's PostgreSQL database, for a second server
  std::string serverScript;  // server.js beside its node_modules
  std::string unavailable;   // why there is no peer (only outside CI); empty when there is one
};

// The settings of the running peer. Valid once the global environment is set up.
const PeerSettings& peer();

// A class name no earlier test or run used: "z" and 32 upper-case hexadecimal digits, like a device's.
std::string freshClassName();

// 40 random letters and digits, the form of an application id or a client key.
std::string randomKey();

class PeerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::string ownSettingsFile_;  // set when this program started the peer itself
};

}  // namespace bedwise::peer

// Skips the current test when the machine cannot run the peer (never under CI: peer.sh fails there).
#define BEDWISE_REQUIRE_PEER()                                                     \
  do {                                                                             \
    if (!::bedwise::peer::peer().unavailable.empty())                              \
      GTEST_SKIP() << "no peer: " << ::bedwise::peer::peer().unavailable;          \
    ASSERT_FALSE(::bedwise::peer::peer().url.empty()) << "the peer did not start"; \
  } while (0)
