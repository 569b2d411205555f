// bedwise-server against clients that break HTTP or hold connections: oversized heads, ambiguous
// framing, pipelining, slow and idle connections, a stop while a client trickles. Raw sockets on
// loopback, so the bytes on the wire are exactly the ones a hostile client would send.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "store/CurlTransport.h"
#include "tests/unit/service/ServiceTestSupport.h"

namespace bedwise::servicetest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int portOf(const ServerProcess& s) { return std::stoi(s.address().substr(s.address().rfind(':') + 1)); }

// One TCP connection to the server, from a chosen loopback source address.
class RawConnection {
 public:
  explicit RawConnection(int port, const char* source = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    (void)::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }

  // A send buffer far smaller than a large body, so the body is still on its way when an early
  // answer comes, as over a real network; loopback's default would take a few MiB at once.
  void smallSendBuffer() {
    const int bytes = 64 * 1024;
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  }

  // False once the server has closed its end.
  bool send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Everything that arrives until the server closes the connection, or until `limit` passes.
  std::string readUntilClosed(std::chrono::milliseconds limit = 5000ms) {
    std::string out;
    const auto end = Clock::now() + limit;
    closed_ = false;
    while (Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      const int left =
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (::poll(&p, 1, std::max(left, 1)) <= 0) break;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// The status codes of the answers in a stream of bytes, in order.
std::vector<int> statuses(const std::string& stream) {
  std::vector<int> out;
  static const std::regex statusLine("HTTP/1\\.[01] ([0-9]{3}) ");
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), statusLine); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1]));
  return out;
}

std::string credentialLines() {
  return std::string("X-Parse-Application-Id: ") + kAppId + "\r\nX-Parse-Client-Key: " + kClientKey + "\r\n";
}

std::string healthRequest(const char* connection = "keep-alive") {
  return std::string("GET /1/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: ") + connection + "\r\n\r\n";
}

// One server for the cases that do not stop it.
class ServerConnections : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    server_ = new ServerProcess(dir_->path() + "/data", {"--public-url", "https://records.example:8443/base/"});
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }
  static int port() { return portOf(*server_); }
  static bool stillServes() {
    RawConnection c(port());
    c.send(healthRequest("close"));
    return statuses(c.readUntilClosed()) == std::vector<int>{200};
  }
  static TempDir* dir_;
  static ServerProcess* server_;
};
TempDir* ServerConnections::dir_ = nullptr;
ServerProcess* ServerConnections::server_ = nullptr;

struct BadHeadCase {
  const char* name;
  std::string request;
  std::vector<int> acceptable;  // any of these, or the connection closed without an answer
};

std::string manyHeaders(int n) {
  std::string h;
  for (int i = 0; i < n; ++i) h += "X-Filler-" + std::to_string(i) + ": a\r\n";
  return h;
}

const BadHeadCase kBadHeads[] = {
    {"OneHeaderOf64KiB",
     "GET /1/health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(64 * 1024, 'a') + "\r\n\r\n",
     {431}},
    {"ThousandHeaders", "GET /1/health HTTP/1.1\r\nHost: x\r\n" + manyHeaders(1000) + "\r\n", {431}},
    {"HeadBlockOf20KiB",
     "GET /1/health HTTP/1.1\r\nHost: x\r\n" + manyHeaders(1000).substr(0, 20 * 1024) + "\r\n\r\n",
     {431, 400}},
    {"RequestLineOf64KiB",
     "GET /1/classes/" + std::string(64 * 1024, 'A') + " HTTP/1.1\r\nHost: x\r\n\r\n",
     {414, 431}},
    {"HeaderLineWithoutColon", "GET /1/health HTTP/1.1\r\nHost: x\r\nNoColonHere\r\n\r\n", {400}},
    {"ConflictingContentLength",
     "POST /1/classes/Framing HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
         "Content-Length: 2\r\nContent-Length: 9\r\n\r\n{}",
     {400}},
    {"ContentLengthAndChunked",
     "POST /1/classes/Framing HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
         "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
     {400}},
    // A coding other than chunked leaves the body's end unknown: 501, never a wait for the client.
    {"GzipThenChunked",
     "POST /1/classes/Framing HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
         "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
     {501}},
    {"ChunkedTwice",
     "POST /1/classes/Framing HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
         "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
     {501, 400}},
    {"ContentLengthNotANumber",
     "POST /1/classes/Framing HTTP/1.1\r\nHost: x\r\n" + credentialLines() + "Content-Length: 2x\r\n\r\n{}",
     {400}},
    {"ContentLengthOverflowing",
     "POST /1/classes/Framing HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
         "Content-Length: 99999999999999999999999999\r\n\r\n{}",
     {400, 413}},
};

class BadHeads : public ServerConnections, public ::testing::WithParamInterface<BadHeadCase> {};

TEST_P(BadHeads, AreRefusedAndTheConnectionClosed) {
  const BadHeadCase& c = GetParam();
  RawConnection conn(port());
  conn.send(c.request);
  const std::string answer = conn.readUntilClosed();
  EXPECT_TRUE(conn.closed()) << "the connection stays open after: " << answer.substr(0, 200);
  const auto got = statuses(answer);
  // libmicrohttpd 0.9.75 sends the head of its own answer to a bad Content-Length twice; what
  // counts is that nothing but a refusal comes back.
  for (int status : got)
    EXPECT_NE(std::find(c.acceptable.begin(), c.acceptable.end(), status), c.acceptable.end()) << answer.substr(0, 400);
  EXPECT_TRUE(stillServes());
  // No write slipped through under an ambiguous frame.
  store::CurlTransport http;
  const auto count = jsonOf(call(http, server_->address(), "GET", "/1/classes/Framing?count=1&limit=0"));
  EXPECT_EQ(count["count"], 0) << count.dump();
}

INSTANTIATE_TEST_SUITE_P(Table, BadHeads, ::testing::ValuesIn(kBadHeads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerConnections, AnImpossibleContentLengthIsRefusedBeforeAnyBodyArrives) {
  RawConnection conn(port());
  const auto sent = Clock::now();
  conn.send("POST /1/classes/Big HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
            "Content-Type: application/json\r\nContent-Length: 5000000000\r\n\r\n{\"a\":");
  const std::string answer = conn.readUntilClosed();
  EXPECT_EQ(statuses(answer), std::vector<int>{413}) << answer;
  EXPECT_TRUE(conn.closed());
  EXPECT_LT(Clock::now() - sent, 2s);  // at once, not after a read time-out
}

// A client that sends its whole body before it reads must still read the refusal of that body: the
// server reads and drops what follows its answer instead of resetting the connection under it.
TEST_F(ServerConnections, ARefusalSentBeforeTheBodyIsReadReachesTheClientEveryTime) {
  const std::string body(2 * 1024 * 1024, 'x');
  const struct {
    const char* framing;
    int status;
  } cases[] = {
      {"Content-Length: 2097152\r\n", 413},  // twice the limit
      {"Content-Length: 2097152\r\nContent-Length: 7\r\n", 400},
  };
  for (const auto& c : cases) {
    int answered = 0;
    std::string lastAnswer;
    for (int i = 0; i < 20; ++i) {
      RawConnection conn(port());
      conn.smallSendBuffer();
      // A client such as this one gives up on a reset while it sends, before it reads anything.
      const bool sent = conn.send("POST /1/classes/Big HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
                                  "Content-Type: application/json\r\n" + c.framing + "\r\n" + body);
      lastAnswer = sent ? conn.readUntilClosed() : "(reset while sending)";
      if (statuses(lastAnswer) == std::vector<int>{c.status}) ++answered;
    }
    EXPECT_EQ(answered, 20) << c.status << ", the last answer: " << lastAnswer.substr(0, 200);
  }
  EXPECT_TRUE(stillServes());
}

TEST_F(ServerConnections, PipelinedRequestsAreAnsweredInOrder) {
  RawConnection conn(port());
  const std::string create = "POST /1/classes/Piped HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
                             "Content-Type: application/json\r\nContent-Length: 7\r\n\r\n{\"a\":1}";
  const std::string unknown = "GET /1/classes/Piped/NoSuchId HTTP/1.1\r\nHost: x\r\n" + credentialLines() + "\r\n";
  conn.send(create + unknown + create + healthRequest("close"));
  const std::string answers = conn.readUntilClosed();
  EXPECT_EQ(statuses(answers), (std::vector<int>{201, 404, 201, 200})) << answers;
  store::CurlTransport http;
  EXPECT_EQ(jsonOf(call(http, server_->address(), "GET", "/1/classes/Piped?count=1&limit=0"))["count"], 2);
}

TEST_F(ServerConnections, LocationComesFromThePublicUrlNeverFromTheRequest) {
  RawConnection conn(port());
  conn.send("POST /1/classes/Located HTTP/1.1\r\nHost: attacker.example\r\n" + credentialLines() +
            "Content-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
  const std::string answer = conn.readUntilClosed();
  EXPECT_NE(answer.find("\r\nLocation: https://records.example:8443/base/1/classes/Located/"), std::string::npos)
      << answer;
  EXPECT_EQ(answer.find("attacker"), std::string::npos);
}

// A find of large objects is sent as it is read out of the stored texts: it must still arrive
// whole, exactly as long as its Content-Length says, with every object in order and intact.
TEST_F(ServerConnections, AStreamedFindArrivesWholeAndAsLongAsItsLengthSays) {
  store::CurlTransport http;
  std::vector<std::string> blobs;
  for (char c : std::string("abc")) {
    blobs.push_back(std::string(300 * 1024, c) + "\"\\\u00e9");
    const auto r =
        call(http, server_->address(), "POST", "/1/classes/Streamed", wire::Json{{"blob", blobs.back()}}.dump());
    ASSERT_EQ(r.status, 201) << r.body;
  }
  ASSERT_EQ(call(http, server_->address(), "POST", "/1/classes/Streamed", "{}").status, 201);  // no keys of its own
  RawConnection conn(port());
  conn.send("GET /1/classes/Streamed?count=1 HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
            "Connection: close\r\n\r\n");
  const std::string answer = conn.readUntilClosed(20000ms);
  ASSERT_EQ(statuses(answer), std::vector<int>{200}) << answer.substr(0, 300);
  const std::size_t headEnd = answer.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos);
  std::smatch length;
  const std::string head = answer.substr(0, headEnd);
  ASSERT_TRUE(std::regex_search(head, length, std::regex("Content-Length: ([0-9]+)", std::regex::icase))) << head;
  const std::string body = answer.substr(headEnd + 4);
  EXPECT_EQ(std::to_string(body.size()), length[1].str());
  const auto json = wire::parseJson(body);
  ASSERT_TRUE(json && json->is_object()) << body.substr(0, 200) << " ... " << body.substr(body.size() - 200);
  EXPECT_EQ((*json)["count"], 4);
  const auto& results = (*json)["results"];
  ASSERT_EQ(results.size(), 4u);
  for (std::size_t i = 0; i < blobs.size(); ++i) EXPECT_EQ(results[i]["blob"], blobs[i]) << i;
  EXPECT_EQ(results[3].size(), 3u) << results[3].dump();  // objectId, createdAt, updatedAt
  EXPECT_TRUE(stillServes());
}

// Two hundred connections that never finish their head hold no worker: honest requests are
// answered at once while they stay open.
TEST(ServerSlowClients, DoNotDelayHonestRequests) {
  TempDir dir;
  ServerProcess server(dir.path() + "/data", {"--max-connections-per-ip", "1000"});
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<RawConnection>(portOf(server)));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send(i % 2 ? "GET /1/health HTTP/1.1\r\nHost: x\r\nX-Slow: " : "POST /1/cla");
  }
  store::CurlTransport http;
  for (int i = 0; i < 20; ++i) {
    const auto sent = Clock::now();
    ASSERT_EQ(call(http, server.address(), "POST", "/1/classes/Honest", R"({"i":)" + std::to_string(i) + "}").status,
              201);
    // Generous for a loaded test machine; a starved server makes these wait for the slow ones.
    EXPECT_LT(Clock::now() - sent, 1500ms) << "request " << i;
  }
  for (auto& c : slow) EXPECT_TRUE(c->send("a")) << "a slow connection was dropped early";
}

TEST(ServerSlowClients, OneAddressCannotTakeEveryConnection) {
  TempDir dir;
  ServerProcess server(dir.path() + "/data", {"--max-connections-per-ip", "4"});
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawConnection>(portOf(server)));
    held.back()->send("GET /1/health HTTP/1.1\r\n");
  }
  RawConnection fifth(portOf(server));
  fifth.send(healthRequest("close"));
  const std::string refused = fifth.readUntilClosed();
  EXPECT_TRUE(statuses(refused).empty()) << refused;
  EXPECT_TRUE(fifth.closed());
  RawConnection other(portOf(server), "127.0.0.2");
  ASSERT_TRUE(other.connected());
  other.send(healthRequest("close"));
  EXPECT_EQ(statuses(other.readUntilClosed()), std::vector<int>{200});
}

// A refused request is an open request until its answer is sent, like any other: a stop right
// after one neither waits out the grace period nor cuts an answer short.
TEST(ServerStop, ARefusedRequestLeavesNothingOpenBehind) {
  TempDir dir;
  auto server = std::make_unique<ServerProcess>(dir.path() + "/data");
  for (int i = 0; i < 3; ++i) {
    RawConnection refused(portOf(*server));
    refused.send("POST /1/classes/Framing HTTP/1.1\r\nHost: x\r\n" + credentialLines() +
                 "Content-Length: 2\r\nContent-Length: 9\r\n\r\n{}");
    EXPECT_EQ(statuses(refused.readUntilClosed()), std::vector<int>{400});
  }
  // Each refusal used to take one off the count of open requests and none on: the stop then waited
  // the whole grace period for a count that never came back to zero.
  store::CurlTransport http;
  ASSERT_EQ(call(http, server->address(), "POST", "/1/classes/Kept", R"({"a":1})").status, 201);
  const auto signalled = Clock::now();
  EXPECT_EQ(server->stop(SIGTERM), 0);
  EXPECT_LT(Clock::now() - signalled, 2500ms);  // well inside the 3 s grace period
}

// A stop finishes within seconds whatever the clients do; writes under way are either answered
// and stored or not stored at all.
TEST(ServerStop, FinishesWhileAClientTricklesAndWritesAreUnderWay) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  auto server = std::make_unique<ServerProcess>(data);
  const std::string base = server->address();
  const int port = portOf(*server);

  RawConnection idle(port);
  idle.send(healthRequest());
  RawConnection trickler(port);
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    const std::string head = "POST /1/classes/Slow HTTP/1.1\r\nHost: x\r\n" + credentialLines() + "X-Pad: ";
    for (std::size_t i = 0; !done && i < head.size() + 100000; ++i) {
      if (!trickler.send(std::string(1, i < head.size() ? head[i] : 'p'))) break;
      std::this_thread::sleep_for(20ms);
    }
  });
  std::vector<std::string> acknowledged;
  std::thread writer([&] {
    store::CurlTransport http;
    while (!done) {
      const auto r = call(http, base, "POST", "/1/classes/Stopping", R"({"a":1})");
      if (r.status != 201) break;
      acknowledged.push_back(jsonOf(r)["objectId"]);
    }
  });
  std::this_thread::sleep_for(300ms);
  const auto signalled = Clock::now();
  const int status = server->stop(SIGTERM);
  const auto took = Clock::now() - signalled;
  done = true;
  trickle.join();
  writer.join();
  EXPECT_EQ(status, 0);
  EXPECT_LT(took, 5s);
  EXPECT_FALSE(acknowledged.empty());

  server = std::make_unique<ServerProcess>(data);
  store::CurlTransport http;
  for (const auto& id : acknowledged)
    EXPECT_EQ(call(http, server->address(), "GET", "/1/classes/Stopping/" + id).status, 200) << id;
}

}  // namespace
}  // namespace bedwise::servicetest
