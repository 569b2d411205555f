// The handler's answers, in-process and over loopback HTTP from a child bedwise-server: error
// answers and hostile requests as tables run against both, so the two paths cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "service/EmbeddedService.h"
#include "store/CurlTransport.h"
#include "tests/unit/service/ServiceTestSupport.h"

namespace bedwise::servicetest {
namespace {

using wire::Json;

enum class Backend { Embedded, Server };

// The embedded service and the child server, each made (and seeded) on first use: ctest runs every
// case in a process of its own, which then needs only one of them.
class Backends {
 public:
  wire::Transport& transport(Backend b) {
    if (b == Backend::Embedded) {
      if (!embedded_) {
        embedded_ = std::make_unique<service::EmbeddedService>(openStorage(dataDir(b)), kAppId, kClientKey);
        embeddedTransport_ = embedded_->transport();
        seed(b);
      }
      return *embeddedTransport_;
    }
    if (!server_) {
      server_ = std::make_unique<ServerProcess>(dataDir(b));
      seed(b);
    }
    return curl_;
  }
  std::string base(Backend b) {
    transport(b);
    return b == Backend::Embedded ? "http://embedded.invalid" : server_->address();
  }
  std::string dataDir(Backend b) const { return dir_.path() + (b == Backend::Embedded ? "/embedded" : "/server"); }

 private:
  // A class whose keys have known types, for the type checks.
  void seed(Backend b) {
    const auto r = call(transport(b), base(b), "POST", "/1/classes/Errs",
                        R"({"n":1,"s":"text","d":{"__type":"Date","iso":"2026-01-02T03:04:05.678Z"},"arr":[1],)"
                        R"("o":{"k":1}})");
    if (r.status != 201) throw std::runtime_error("seeding failed: " + r.body);
  }

  TempDir dir_;
  std::unique_ptr<service::EmbeddedService> embedded_;
  std::shared_ptr<wire::Transport> embeddedTransport_;
  std::unique_ptr<ServerProcess> server_;
  store::CurlTransport curl_;
};

Backends& backends() {
  static Backends b;  // ended at exit, the child server with it
  return b;
}

std::string name(Backend b) { return b == Backend::Embedded ? "Embedded" : "Server"; }

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// ---- error answers ----

struct ErrorCase {
  const char* name;
  const char* method;
  std::string path;
  std::string body;
  int status;
  int code;  // 0: the answer has no code, only {"error": ...}
  bool wrongCredentials = false;
};

const ErrorCase kErrorCases[] = {
    {"GetMissingObject", "GET", "/1/classes/Errs/abcdefghij", "", 404, 101},
    {"UpdateMissingObject", "PUT", "/1/classes/Errs/abcdefghij", R"({"n":2})", 404, 101},
    {"DeleteMissingObject", "DELETE", "/1/classes/Errs/abcdefghij", "", 404, 101},
    {"UnknownQueryOption", "POST", "/1/classes/Errs", R"({"_method":"GET","bogus":"1"})", 400, 102},
    {"UnknownQueryOptionInQueryString", "GET", "/1/classes/Errs?bogus=1", "", 400, 102},
    {"LimitNotANumber", "POST", "/1/classes/Errs", R"({"_method":"GET","limit":"many"})", 400, 102},
    {"NegativeSkip", "POST", "/1/classes/Errs", R"({"_method":"GET","skip":-1})", 400, 102},
    {"OrderByOtherKey", "POST", "/1/classes/Errs", R"({"_method":"GET","order":"n"})", 400, 102},
    {"BodyNotJson", "POST", "/1/classes/Errs", "count=1", 400, 107},
    {"BodyJsonButNotObject", "POST", "/1/classes/Errs", "[1,2]", 400, 107},
    {"NumberKeyGivenText", "POST", "/1/classes/Errs", R"({"n":"1"})", 400, 111},
    {"TextKeyGivenNumberOnCreate", "POST", "/1/classes/Errs", R"({"s":1})", 400, 111},
    {"DateKeyGivenText", "POST", "/1/classes/Errs", R"({"d":"2026-01-02T03:04:05.678Z"})", 400, 111},
    {"ArrayKeyGivenObject", "POST", "/1/classes/Errs", R"({"arr":{"a":1}})", 400, 111},
    {"ObjectKeyGivenArray", "POST", "/1/classes/Errs", R"({"o":[1]})", 400, 111},
    {"UnreadableDate", "POST", "/1/classes/Errs", R"({"d2":{"__type":"Date","iso":"yesterday"}})", 400, 111},
    {"PointerValue", "POST", "/1/classes/Errs", R"({"p":{"__type":"Pointer","className":"X","objectId":"y"}})", 400,
     111},
    {"IncrementOperation", "POST", "/1/classes/Errs", R"({"n":{"__op":"Increment","amount":1}})", 400, 111},
    {"KeyObjectId", "POST", "/1/classes/Errs", R"({"objectId":"abcdefghij"})", 400, 105},
    {"KeyCreatedAt", "POST", "/1/classes/Errs", R"({"createdAt":"2026-01-02T03:04:05.678Z"})", 400, 105},
    {"KeyWithDash", "POST", "/1/classes/Errs", R"({"a-b":1})", 400, 105},
    {"KeyStartingWithUnderscore", "POST", "/1/classes/Errs", R"({"_p":1})", 400, 105},
    {"KeyWithDollar", "POST", "/1/classes/Errs", R"({"$where":1})", 400, 105},
    {"NestedKeyWithDot", "POST", "/1/classes/Errs", R"({"o2":{"a.b":1}})", 400, 105},
    {"ClassStartingWithDigit", "POST", "/1/classes/1Errs", "{}", 400, 103},
    {"ClassWithSpace", "POST", "/1/classes/Er%20rs", "{}", 400, 103},
    {"ClassOf129Characters", "GET", "/1/classes/" + repeat("a", 129), "", 400, 103},
    {"WrongApplicationId", "POST", "/1/classes/Errs", "{}", 403, 0, true},
    {"UnknownRoute", "GET", "/1/functions/hello", "", 404, 0},
    {"OtherVersion", "GET", "/2/classes/Errs", "", 404, 0},
};

class ErrorAnswers : public ::testing::TestWithParam<std::tuple<Backend, ErrorCase>> {};

TEST_P(ErrorAnswers, HaveTheProtocolsStatusAndCode) {
  BEDWISE_REQUIRE_STORAGE();
  const auto& [backend, c] = GetParam();
  auto& env = backends();
  const auto headers = c.wrongCredentials ? credentials("SomeOtherApp", kClientKey) : credentials();
  const auto before = jsonOf(call(env.transport(backend), env.base(backend), "POST", "/1/classes/Errs",
                                  R"({"_method":"GET","count":1,"limit":0})"));
  const auto r = call(env.transport(backend), env.base(backend), c.method, c.path, c.body, headers);
  EXPECT_EQ(r.status, c.status) << r.body;
  const Json j = jsonOf(r);
  ASSERT_TRUE(j.is_object()) << r.body;
  ASSERT_TRUE(j.contains("error") && j["error"].is_string()) << r.body;
  if (c.code) {
    EXPECT_EQ(j.value("code", 0), c.code) << r.body;
  } else {
    EXPECT_FALSE(j.contains("code")) << r.body;
  }
  if (c.wrongCredentials) {
    EXPECT_EQ(r.body, R"({"error":"unauthorized"})");
  }
  const auto after = jsonOf(call(env.transport(backend), env.base(backend), "POST", "/1/classes/Errs",
                                 R"({"_method":"GET","count":1,"limit":0})"));
  EXPECT_EQ(after["count"], before["count"]) << "a refused request stored something";
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorAnswers,
                         ::testing::Combine(::testing::Values(Backend::Embedded, Backend::Server),
                                            ::testing::ValuesIn(kErrorCases)),
                         [](const auto& info) {
                           return name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// ---- hostile requests ----

struct HostileCase {
  const char* name;
  const char* method;
  std::string path;
  std::string body;
  int status;
  int httpStatus;  // when bedwise-server's HTTP layer answers before the handler (0: same as status)
  wire::Headers headers = credentials();
};

const HostileCase kHostileCases[] = {
    {"ClassNameWithDoubleQuote", "POST", "/1/classes/Hostile%22%3B%20DROP%20TABLE%20objects%3B--", "{}", 400, 0},
    {"ClassNameWithSingleQuote", "POST", "/1/classes/Hostile'%20OR%20'1'='1", "{}", 400, 0},
    {"ClassNameWithEncodedSlashes", "POST", "/1/classes/..%2F..%2F..%2Fetc%2Fpasswd", "{}", 400, 0},
    {"ClassNameDotDot", "POST", "/1/classes/%2E%2E", "{}", 400, 0},
    {"PathClimbingOut", "GET", "/1/classes/../../../etc/passwd", "", 404, 0},
    {"ClassNameOf10000Characters", "POST", "/1/classes/" + repeat("H", 10000), "{}", 400, 0},
    {"BodyOf2MiB", "POST", "/1/classes/Hostile", R"({"big":")" + repeat("x", 2 * 1024 * 1024) + R"("})", 413, 0},
    {"JsonNested100000Deep", "POST", "/1/classes/Hostile",
     R"({"deep":)" + repeat("[", 100000) + repeat("]", 100000) + "}", 400, 0},
    {"WrongClientKey", "POST", "/1/classes/Hostile", R"({"a":1})", 403, 0, credentials(kAppId, "wrong")},
    {"NoCredentials", "POST", "/1/classes/Hostile", R"({"a":1})", 403, 0, {}},
    {"KeyNamedObjectId", "POST", "/1/classes/Hostile", R"({"objectId":"AAAAAAAAAA"})", 400, 0},
    {"InvalidUtf8", "POST", "/1/classes/Hostile", "{\"a\":\"\xff\xfe\"}", 400, 0},
    // A compressed body could unpack far beyond the size limit; multipart is not JSON.
    {"CompressedBody", "POST", "/1/classes/Hostile", std::string("\x1f\x8b\x08\x00", 4), 415, 0,
     [] {
       auto h = credentials();
       h.emplace_back("Content-Encoding", "gzip");
       return h;
     }()},
    {"MultipartBody", "POST", "/1/classes/Hostile",
     "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--\r\n", 400, 0,
     [] {
       auto h = credentials();
       h.emplace_back("Content-Type", "multipart/form-data; boundary=b");
       return h;
     }()},
};

class HostileRequests : public ::testing::TestWithParam<std::tuple<Backend, HostileCase>> {};

TEST_P(HostileRequests, AreRefusedAndChangeNothing) {
  BEDWISE_REQUIRE_STORAGE();
  const auto& [backend, c] = GetParam();
  auto& env = backends();
  auto& t = env.transport(backend);
  const std::string base = env.base(backend);
  const auto r = call(t, base, c.method, c.path, c.body, c.headers);
  const int expected = backend == Backend::Server && c.httpStatus ? c.httpStatus : c.status;
  EXPECT_EQ(r.status, expected) << r.body.substr(0, 300);
  // Still serving, and nothing reached the class the requests aimed at.
  EXPECT_EQ(call(t, base, "GET", "/1/health").status, 200);
  const auto count = jsonOf(call(t, base, "POST", "/1/classes/Hostile", R"({"_method":"GET","count":1,"limit":0})"));
  EXPECT_EQ(count["count"], 0);
  // Nothing in a path reaches the file system: the data directory holds the database alone.
  if (kOnPostgres) return;
  for (const auto& entry : std::filesystem::directory_iterator(env.dataDir(backend)))
    EXPECT_EQ(entry.path().filename().string().rfind(service::EmbeddedService::kDatabaseFileName, 0), 0u)
        << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Table, HostileRequests,
                         ::testing::Combine(::testing::Values(Backend::Embedded, Backend::Server),
                                            ::testing::ValuesIn(kHostileCases)),
                         [](const auto& info) {
                           return name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace bedwise::servicetest
