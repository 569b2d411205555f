// bedwise-server as a program: acknowledged writes survive SIGKILL, SIGTERM stops it cleanly,
// its log holds no secrets, and its settings come from flags, environment and file in that order.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string_view>
#include <thread>

#include "service/EmbeddedService.h"
#include "service/HttpServer.h"
#include "service/PostgresStorage.h"
#include "service/ServerConfig.h"
#include "service/SqliteStorage.h"
#include "store/CurlTransport.h"
#include "tests/unit/service/ServiceTestSupport.h"

namespace bedwise::servicetest {
namespace {

using wire::Json;

TEST(ServerProcess, AcknowledgedWritesSurviveSigkill) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  const std::string data = dir.path() + "/data";
  store::CurlTransport http;
  std::mt19937 random(std::random_device{}());
  std::string counterId;
  std::vector<std::pair<std::string, int>> acknowledgedCreates;  // objectId, seq
  int acknowledgedCount = -1;

  for (int round = 0; round < 3; ++round) {
    auto server = std::make_unique<ServerProcess>(data);
    const std::string base = server->address();
    if (counterId.empty()) {
      const auto r = call(http, base, "POST", "/1/classes/Crash", R"({"n":0})");
      ASSERT_EQ(r.status, 201);
      counterId = jsonOf(r)["objectId"];
      acknowledgedCount = 0;
    }
    // A stream of updates and creates; only what was answered with success counts as acknowledged.
    std::atomic<bool> killed{false};
    std::thread writer([&] {
      for (int i = acknowledgedCount + 1; !killed; ++i) {
        const auto u = call(http, base, "PUT", "/1/classes/Crash/" + counterId, R"({"n":)" + std::to_string(i) + "}");
        if (u.status != 200) break;
        acknowledgedCount = i;
        const auto c = call(http, base, "POST", "/1/classes/CrashLog", R"({"seq":)" + std::to_string(i) + "}");
        if (c.status != 201) break;
        acknowledgedCreates.emplace_back(jsonOf(c)["objectId"], i);
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(40, 250)(random)));
    server->stop(SIGKILL);
    killed = true;
    writer.join();

    // After a restart every acknowledged write is there.
    server = std::make_unique<ServerProcess>(data);
    const Json counter = jsonOf(call(http, server->address(), "GET", "/1/classes/Crash/" + counterId));
    ASSERT_TRUE(counter.contains("n")) << counter.dump();
    // The update in flight at the kill may or may not have landed; nothing older may be missing.
    EXPECT_GE(counter["n"].get<int>(), acknowledgedCount);
    EXPECT_LE(counter["n"].get<int>(), acknowledgedCount + 1);
    acknowledgedCount = counter["n"].get<int>();
    for (const auto& [id, seq] : acknowledgedCreates) {
      const Json o = jsonOf(call(http, server->address(), "GET", "/1/classes/CrashLog/" + id));
      ASSERT_EQ(o.value("seq", -1), seq) << id;
    }
    server->stop(SIGKILL);
  }
  EXPECT_GT(acknowledgedCreates.size(), 0u);
  if (!kOnPostgres) {
    service::SqliteStorage db(data + "/" + service::EmbeddedService::kDatabaseFileName);
    EXPECT_EQ(db.integrityCheck(), "ok");
  }
}

TEST(ServerProcess, StopsCleanlyOnSigtermAndLogsNoSecrets) {
  BEDWISE_REQUIRE_STORAGE();
  TempDir dir;
  ServerProcess server(dir.path() + "/data");
  {
    store::CurlTransport http;  // closed before the stop; an idle kept-alive connection delays it up to 2 s
    ASSERT_EQ(call(http, server.address(), "POST", "/1/classes/Logged", R"({"note":"body-secret-7731"})").status, 201);
    ASSERT_EQ(call(http, server.address(), "GET", "/1/classes/Logged?limit=1&order=createdAt").status, 200);
    ASSERT_EQ(
        call(http, server.address(), "GET", "/1/classes/Logged", "", credentials(kAppId, "wrong-key-5150")).status,
        403);
  }
  EXPECT_EQ(server.stop(SIGTERM), 0);

  const std::string log = readWholeFile(server.logFile());
  // The class name is the record's secret: the log shows one keyed tag for it, the same each time.
  const auto tagged = log.find("POST /1/classes/~");
  ASSERT_NE(tagged, std::string::npos) << log;
  const std::string tag = log.substr(tagged + 16, 17);
  EXPECT_NE(log.find("POST /1/classes/" + tag + " 201 "), std::string::npos) << log;
  EXPECT_NE(log.find("GET /1/classes/" + tag + " 200 "), std::string::npos) << log;
  EXPECT_NE(log.find("GET /1/classes/" + tag + " 403 "), std::string::npos) << log;
  EXPECT_NE(log.find("stopped"), std::string::npos) << log;
  std::vector<std::string> secrets = {kAppId, kClientKey, "wrong-key-5150", "body-secret-7731", "limit=1", "Logged"};
  const auto args = storageArgs(dir.path() + "/data");
  if (kOnPostgres) {
    // The database address's password: postgresql://user:PASSWORD@host...
    const std::string& uri = args[1];
    const auto colon = uri.find(':', uri.find("://") + 3), at = uri.find('@');
    ASSERT_TRUE(colon < at && at != std::string::npos) << "the test database has no password";
    secrets.push_back(uri.substr(colon + 1, at - colon - 1));
    EXPECT_NE(log.find("records in PostgreSQL"), std::string::npos) << log;
  } else {
    service::SqliteStorage db(dir.path() + "/data/" + service::EmbeddedService::kDatabaseFileName);
    EXPECT_EQ(db.integrityCheck(), "ok");
  }
  for (const auto& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

#ifndef BEDWISE_TEST_POSTGRES  // the rest does not depend on where the records live

// Plain HTTP is served only when the address actually bound is loopback, whatever the name given
// resolved to (a name such as x.localhost may resolve to 0.0.0.0, every interface).
TEST(HttpServerListen, PlainHttpOnlyWhereTheBoundAddressIsLoopback) {
  const struct {
    const char* host;
    bool serves;
  } cases[] = {{"127.0.0.1", true}, {"127.8.9.10", true}, {"localhost", true}, {"0.0.0.0", false}, {"::", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    service::HttpServerSettings settings;
    settings.host = c.host;
    settings.workers = 1;
    service::HttpServer server(settings, [](const wire::HttpRequest&) { return wire::HttpResponse{}; });
    bool started = false;
    std::string why;
    try {
      started = server.start() > 0;
    } catch (const std::runtime_error& e) {
      why = e.what();
    }
    EXPECT_EQ(started, c.serves) << why;
    if (!c.serves) {
      EXPECT_NE(why.find("not a loopback address"), std::string::npos) << why;
    }
  }
}

TEST(ServerProcess, ServesHttpsWithTheGivenCertificate) {
  TempDir dir;
  const std::string cert = dir.path() + "/cert.pem", key = dir.path() + "/key.pem";
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                           " -out " + cert + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl program to make a certificate with";
  ServerProcess server(dir.path() + "/data", {"--tls-cert", cert, "--tls-key", key});
  const std::string port = server.address().substr(server.address().rfind(':') + 1);
  httplib::SSLClient tls("127.0.0.1", std::stoi(port));
  tls.enable_server_certificate_verification(false);  // self-signed for the test
  httplib::Headers headers = {{"X-Parse-Application-Id", kAppId}, {"X-Parse-Client-Key", kClientKey}};
  const auto created = tls.Post("/1/classes/Secure", headers, R"({"a":1})", "application/json");
  ASSERT_TRUE(created) << httplib::to_string(created.error());
  EXPECT_EQ(created->status, 201);
  EXPECT_EQ(created->get_header_value("Location").rfind("https://127.0.0.1:" + port + "/1/classes/Secure/", 0), 0u);
  // Plain HTTP on the same port gets no answer.
  store::CurlTransport plain;
  EXPECT_NE(call(plain, server.address(), "GET", "/1/health").status, 200);
}

// A server that cannot open its database says so in one line of its log, in the form its stderr
// calls for (the journal's priority when stderr is the journal), or not at all when BEDWISE_LOG
// turns it off; a BEDWISE_LOG it cannot read is refused before anything else.
TEST(ServerProcess, LogsOneLineWithLevelAndCategory) {
  struct Case {
    const char* name;
    const char* bedwiseLog;  // nullptr: not set
    bool journal;            // JOURNAL_STREAM names the server's stderr
    int status;
    std::regex log;
  };
  const Case cases[] = {
      {"Plain", nullptr, false, 1,
       std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z critical service: cannot open the database: [^\n]+\n)")},
      {"Journal", "info", true, 1, std::regex(R"(<2>service: cannot open the database: [^\n]+\n)")},
      {"Off", "service=off", false, 1, std::regex("")},
      {"Unreadable", "loud", false, 2, std::regex(R"(bedwise-server: BEDWISE_LOG=loud: [^\n]+\n)")},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string blocker = dir.path() + "/file", log = dir.path() + "/log";
    std::ofstream(blocker) << "not a directory";
    std::vector<std::string> args = {BEDWISE_SERVER_PATH, "--listen", "127.0.0.1:0", "--app-id",       kAppId,
                                     "--client-key",      kClientKey, "--data-dir",  blocker + "/data"};
    const pid_t pid = fork();
    if (pid == 0) {
      if (FILE* f = std::fopen(log.c_str(), "wb")) dup2(fileno(f), STDERR_FILENO);
      unsetenv("JOURNAL_STREAM");
      unsetenv("BEDWISE_LOG");
      unsetenv("BEDWISE_DATABASE");
      setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);  // no settings file of the person running the test
      if (c.bedwiseLog) setenv("BEDWISE_LOG", c.bedwiseLog, 1);
      struct stat st {};
      if (c.journal && fstat(STDERR_FILENO, &st) == 0)
        setenv("JOURNAL_STREAM", (std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)).c_str(), 1);
      execOrExit(args);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;
    const std::string text = readWholeFile(log);
    EXPECT_TRUE(std::regex_match(text, c.log)) << c.name << ": " << text;
  }
}

// ---- settings ----

struct ConfigCase {
  const char* name;
  std::string file;  // content of bedwise.conf; empty = no file
  std::map<std::string, std::string> env;
  std::vector<std::string> args;
  std::string appId;  // expected; empty when an error is expected
  std::string clientKey;
  std::string errorPart;      // a piece of the expected error text
  std::string database = {};  // expected
  std::string warning = {};   // a piece of the one warning expected; empty: none
  int mode = 0600;            // of the file
};

const ConfigCase kConfigCases[] = {
    {"FileOnly",
     "# settings\napp-id = FileApp\nclient-key=FileKey\nserver=https://x\n",
     {},
     {},
     "FileApp",
     "FileKey",
     ""},
    {"EnvironmentOverFile",
     "app-id=FileApp\nclient-key=FileKey\n",
     {{"BEDWISE_APP_ID", "EnvApp"}},
     {},
     "EnvApp",
     "FileKey",
     ""},
    {"FlagsOverEnvironment",
     "app-id=FileApp\n",
     {{"BEDWISE_APP_ID", "EnvApp"}, {"BEDWISE_CLIENT_KEY", "EnvKey"}},
     {"--app-id", "FlagApp", "--client-key=FlagKey"},
     "FlagApp",
     "FlagKey",
     ""},
    {"NoKey", "app-id=FileApp\n", {}, {}, "", "", "no client key"},
    {"NonLoopbackWithoutTls",
     "",
     {},
     {"--app-id", "A", "--client-key", "K", "--listen", "0.0.0.0:1337"},
     "",
     "",
     "without TLS"},
    {"NonLoopbackWithTls",
     "",
     {},
     {"--app-id", "A", "--client-key", "K", "--listen", "192.0.2.1:443", "--tls-cert", "c.pem", "--tls-key", "k.pem"},
     "A",
     "K",
     ""},
    {"LoopbackIpv6", "", {}, {"--app-id", "A", "--client-key", "K", "--listen", "[::1]:8080"}, "A", "K", ""},
    {"BadPort", "", {}, {"--app-id", "A", "--client-key", "K", "--listen", "127.0.0.1:99999"}, "", "", "HOST:PORT"},
    {"PublicUrlWithoutScheme",
     "",
     {},
     {"--app-id", "A", "--client-key", "K", "--public-url", "records.example"},
     "",
     "",
     "--public-url"},
    {"UnknownFlag", "", {}, {"--app-id", "A", "--client-key", "K", "--verbose"}, "", "", "unknown option"},
    {"DatabaseFromEnvironmentOverFile",
     "app-id=A\nclient-key=K\ndatabase=postgresql://file@db1/records\n",
     {{"BEDWISE_DATABASE", "postgresql://env@db2/records"}},
     {},
     "A",
     "K",
     "",
     "postgresql://env@db2/records"},
    {"DatabaseFlag",
     "",
     {},
     {"--app-id", "A", "--client-key", "K", "--database", "postgres://u@db3/r"},
     "A",
     "K",
     "",
     "postgres://u@db3/r"},
    // The refused value may hold a password, so the error does not repeat it.
    {"DatabaseOfAnotherKind",
     "",
     {},
     {"--app-id", "A", "--client-key", "K", "--database", "mysql://u:Pw9@h/r"},
     "",
     "",
     "postgresql://"},
    // The application's names are no surprise in the shared file; a name neither program knows is.
    {"ApplicationNamesInTheFileAreSkipped",
     "server=https://records.example.org\narticle-url=https://a.example.org\ndata-dir=/elsewhere\n",
     {},
     {"--app-id", "A", "--client-key", "K"},
     "A",
     "K",
     ""},
    {"UnknownNameIsAWarning", "app-id=A\nclient-key=K\nthreads=4\n", {}, {}, "A", "K", "", "", "unknown key 'threads'"},
    {"ReadableKeyIsAWarning", "app-id=A\nclient-key=K\n", {}, {}, "A", "K", "", "", "chmod 600", 0644},
    // Said even though a later check refuses the start.
    {"WarningKeptWhenRefused",
     "colour=blue\n",
     {},
     {},
     "",
     "",
     "no application identifier",
     "",
     "unknown key 'colour'"},
    {"WarningKeptWhenAFlagIsRefused",
     "colour=blue\n",
     {},
     {"--colour"},
     "",
     "",
     "unknown option",
     "",
     "unknown key 'colour'"},
    {"LocalhostSubdomainIsLoopback",
     "",
     {},
     {"--app-id", "A", "--client-key", "K", "--listen", "api.localhost:8080"},
     "A",
     "K",
     ""},
    {"LookalikeOfLoopbackNeedsTls",
     "",
     {},
     {"--app-id", "A", "--client-key", "K", "--listen", "127.0.0.1.nip.io:80"},
     "",
     "",
     "without TLS"},
    {"SingleDashOptionIsRefused", "", {}, {"--app-id", "A", "--client-key", "K", "-x"}, "", "", "unknown option: -x"},
};

class ServerSettings : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ServerSettings, ComeFromFlagsThenEnvironmentThenFile) {
  const ConfigCase& c = GetParam();
  TempDir dir;
  if (!c.file.empty()) {
    service::makeDirectories(dir.path() + "/config/bedwise");
    const std::string path = dir.path() + "/config/bedwise/bedwise.conf";
    std::ofstream(path) << c.file;
    ::chmod(path.c_str(), static_cast<mode_t>(c.mode));
  }
  std::map<std::string, std::string> env = c.env;
  env["XDG_CONFIG_HOME"] = dir.path() + "/config";
  env["HOME"] = dir.path();
  const auto result = service::readServerConfig(c.args, [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  if (c.warning.empty()) {
    EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
  } else {
    ASSERT_EQ(result.warnings.size(), 1u) << ::testing::PrintToString(result.warnings);
    EXPECT_NE(result.warnings[0].find(c.warning), std::string::npos) << result.warnings[0];
  }
  if (c.appId.empty()) {
    ASSERT_FALSE(result.error.empty());
    EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("Pw9"), std::string::npos);
    return;
  }
  ASSERT_EQ(result.error, "");
  const auto& config = result.config;
  EXPECT_EQ(config.applicationId, c.appId);
  EXPECT_EQ(config.clientKey, c.clientKey);
  EXPECT_EQ(config.dataDir, dir.path() + "/.local/share/bedwise");
  EXPECT_EQ(config.database, c.database);
}

INSTANTIATE_TEST_SUITE_P(Table, ServerSettings, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file that is there but cannot be read stops the start, naming it; --help and
// --version (the manual page is made from --help at build time) read no file at all.
TEST(ServerSettings, AnUnreadableFileStopsTheStartButNotHelpOrVersion) {
  TempDir dir;
  const std::string path = dir.path() + "/config/bedwise/bedwise.conf";
  service::makeDirectories(path);  // a directory where the file belongs
  const std::string configHome = dir.path() + "/config";
  const auto getenv = [&configHome](const char* name) -> const char* {
    return std::string_view(name) == "XDG_CONFIG_HOME" ? configHome.c_str() : nullptr;
  };
  const auto refused = service::readServerConfig({"--app-id", "A", "--client-key", "K"}, getenv);
  EXPECT_NE(refused.error.find("cannot read the configuration file " + path), std::string::npos) << refused.error;
  for (const char* flag : {"--help", "-h"}) {
    const auto help = service::readServerConfig({flag}, getenv);
    EXPECT_EQ(help.error, "") << flag;
    EXPECT_TRUE(help.config.help) << flag;
  }
  for (const char* flag : {"--version", "-v"}) {
    const auto version = service::readServerConfig({"--colour", flag}, getenv);
    EXPECT_EQ(version.error, "") << flag;
    EXPECT_TRUE(version.config.version) << flag;
  }
}

// What the server may log about its database: where it is, never the password, in any form
// libpq reads.
TEST(ServerSettings, DatabaseIsDescribedWithoutItsPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://bedwise:S3cret@db.example:5433/records", "host=db.example port=5433 dbname=records user=bedwise"},
      {"postgresql://bedwise@db.example/records?password=S3cret&sslmode=require",
       "host=db.example dbname=records user=bedwise"},
      {"postgresql://bedwise:S3cret@%2Fvar%2Frun%2Fpostgresql/records",
       "host=/var/run/postgresql dbname=records user=bedwise"},
      {"postgresql://bedwise:S3cret@[::1", "an unreadable connection string"},
  };
  for (const auto& [connection, shown] : cases) {
    const std::string d = service::describePostgresConnection(connection);
    EXPECT_EQ(d, shown) << connection;
    EXPECT_EQ(d.find("S3cret"), std::string::npos);
  }
}

#endif

}  // namespace
}  // namespace bedwise::servicetest
