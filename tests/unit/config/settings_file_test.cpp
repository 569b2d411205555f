// bedwise.conf as both programs read it: its lines, its warnings, and the files it cannot be.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "TempDir.h"
#include "config/SettingsFile.h"

namespace bedwise::config {
namespace {

// One text and the exact outcome wanted from it: the whole map of values, and as many warnings as
// warningParts has entries, so an empty list demands that no warning appears.
struct LinesCase {
  const char* name;
  std::string text;
  std::map<std::string, std::string> values;
  std::vector<std::string> warningParts;  // one piece of each warning, in order
};

const LinesCase kLinesCases[] = {
    {"Empty", "", {}, {}},
    {"CommentsBlankLinesAndSpaces",
     "# settings\n\n   \n  # indented comment\n  server =  https://records.example.org  \n\tapp-id\t=\tId\t\n",
     {{"server", "https://records.example.org"}, {"app-id", "Id"}},
     {}},
    {"NamesWithoutCaseAndUnderscores", "APP_ID=Id\nClient_Key=Key\n", {{"app-id", "Id"}, {"client-key", "Key"}}, {}},
    {"CarriageReturnsAndNoFinalNewline",
     "app-id=Id\r\ndatabase=postgresql://db/r",
     {{"app-id", "Id"}, {"database", "postgresql://db/r"}},
     {}},
    {"LaterLineWins", "app-id=First\napp-id=Second\n", {{"app-id", "Second"}}, {}},
    {"EqualsInTheValueStays",
     "article-url=https://example.org/a?b=c\n",
     {{"article-url", "https://example.org/a?b=c"}},
     {}},
    {"EmptyValueIsAValue", "server=\n", {{"server", ""}}, {}},
    {"EveryNameOfBothPrograms",
     "server=s\napp-id=a\nclient-key=k\narticle-url=u\ndata-dir=d\ndatabase=b\n",
     {{"server", "s"},
      {"app-id", "a"},
      {"client-key", "k"},
      {"article-url", "u"},
      {"data-dir", "d"},
      {"database", "b"}},
     {}},
    {"UnknownNameAndLineWithoutEquals",
     "colour = blue\nno equals sign\napp-id=Id\n=orphan value\n",
     {{"app-id", "Id"}},
     {"line 1: unknown key 'colour'", "line 2: expected name=value", "line 4: expected name=value"}},
    {"ControlCharactersInAnUnknownNameAreNotEchoed", "\x1b[31mx=1\n", {}, {"unknown key '?[31mx'"}},
};

// Holds no state of its own; it lets GoogleTest run every row as a separate test.
class SettingsLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(SettingsLines, AreReadIntoValuesAndWarnings) {
  const LinesCase& c = GetParam();
  testing::TempDir dir;
  const std::string path = dir.path() + "/bedwise.conf";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // read. The mode then becomes 0600 because a row with a client-key in a file open to others
  // would gain a permission warning and upset the count.
  std::ofstream(path) << c.text;
  ::chmod(path.c_str(), 0600);
  const SettingsFile file = readSettingsFile(path);
  EXPECT_TRUE(file.present);
  EXPECT_EQ(file.error, "");
  // Comparing whole maps also catches a name that should have been dropped, such as colour, not
  // just a missing one.
  EXPECT_EQ(file.values, c.values);
  // Must stop the test on a mismatch, since the loop below indexes the warnings by the expected
  // count.
  ASSERT_EQ(file.warnings.size(), c.warningParts.size()) << ::testing::PrintToString(file.warnings);
  for (std::size_t i = 0; i < c.warningParts.size(); ++i) {
    EXPECT_NE(file.warnings[i].find(c.warningParts[i]), std::string::npos) << file.warnings[i];
    // The path is wanted in each warning too, because the text alone would not tell which file to
    // mend.
    EXPECT_NE(file.warnings[i].find(path), std::string::npos) << file.warnings[i];
  }
}

// GoogleTest builds the test names from the name field, so a new row needs a unique one without
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Table, SettingsLines, ::testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A secret in a file others may read is said, never shown.
TEST(SettingsFile, ASecretOthersMayReadIsAWarningThatDoesNotShowIt) {
  // A readable bit for the group (0640) or for others (0604) is enough to warn, but only when the
  // text holds a secret. A database URL counts when it carries a password, before the @ or as a
  // query parameter; a user name alone does not count, nor does an app-id.
  const struct {
    const char* text;
    mode_t mode;
    bool warned;
  } cases[] = {
      {"client-key=Sekret0123\n", 0644, true},
      {"client-key=Sekret0123\n", 0640, true},
      {"client-key=Sekret0123\n", 0600, false},
      {"database=postgresql://u:Sekret0123@db/r\n", 0644, true},
      {"database=postgresql://u@db/r?password=Sekret0123\n", 0604, true},
      {"database=postgresql://u@db/r\n", 0644, false},
      {"app-id=NotSecret\n", 0644, false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string path = dir.path() + "/bedwise.conf";
    std::ofstream(path) << c.text;
    ::chmod(path.c_str(), c.mode);
    const SettingsFile file = readSettingsFile(path);
    // Stops before warnings[0] is touched when there is none, and prints the mode in octal to
    // match the table.
    ASSERT_EQ(file.warnings.size(), c.warned ? 1u : 0u) << c.text << " " << std::oct << c.mode;
    if (c.warned) {
      // The warning hands the reader the complete command, path included.
      EXPECT_NE(file.warnings[0].find("chmod 600 " + path), std::string::npos) << file.warnings[0];
    }
    for (const auto& w : file.warnings) EXPECT_EQ(w.find("Sekret0123"), std::string::npos) << w;
  }
}

TEST(SettingsFile, AMissingFileIsNoFileAndNoError) {
  testing::TempDir dir;
  // In the second path even the directory is absent; both must look the same to the caller.
  for (const std::string& path : {dir.path() + "/bedwise.conf", dir.path() + "/no-such-dir/bedwise.conf"}) {
    const SettingsFile file = readSettingsFile(path);
    EXPECT_FALSE(file.present) << path;
    EXPECT_EQ(file.error, "") << path;
    EXPECT_TRUE(file.values.empty());
  }
  // A file where a directory belongs on the way: there is no such settings file either.
  std::ofstream(dir.path() + "/plain") << "x";
  // The system answers ENOTDIR here instead of ENOENT, so a reader that excused ENOENT alone would
  // report an error.
  EXPECT_EQ(readSettingsFile(dir.path() + "/plain/bedwise.conf").error, "");
}

// Each is refused, naming the file, and never waits (a pipe would block a plain read).
TEST(SettingsFile, AFileThatIsThereButCannotBeReadIsAnErrorNamingIt) {
  testing::TempDir dir;
  const std::string& base = dir.path();
  std::filesystem::create_directory(base + "/directory");
  ::symlink((base + "/nowhere").c_str(), (base + "/dangling").c_str());
  ::mkfifo((base + "/pipe").c_str(), 0600);
  {
    // One byte over the limit, 1048577 in all. It is a single comment line, so nothing but its
    // size can be the reason for refusal. The block closes the stream before the file is read.
    std::ofstream big(base + "/big");
    big << std::string(1024 * 1024 + 1, '#');
  }
  const std::pair<std::string, const char*> cases[] = {
      {base + "/directory", "it is a directory"},
      {base + "/dangling", "link to a file that is not there"},
      {base + "/pipe", "not a regular file"},
      {base + "/big", "larger than 1 MiB"},
  };
  for (const auto& [path, why] : cases) {
    const SettingsFile file = readSettingsFile(path);
    // present stays true beside an error; that is how a caller tells an unusable file from a
    // missing one.
    EXPECT_TRUE(file.present) << path;
    EXPECT_NE(file.error.find("cannot read the configuration file " + path + ": "), std::string::npos) << file.error;
    EXPECT_NE(file.error.find(why), std::string::npos) << file.error;
  }
}

TEST(SettingsFile, NoPermissionToTheFileOrItsDirectoryIsAnError) {
  // Root passes permission bits by, so the reads below would succeed and the test would fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  testing::TempDir dir;
  const std::string closedFile = dir.path() + "/closed.conf";
  std::ofstream(closedFile) << "app-id=Id\n";
  ::chmod(closedFile.c_str(), 0);
  // The file inside is readable in itself, but without search permission on the directory it
  // cannot be reached. That must be an error, not a missing file. The file is written before the
  // directory is closed, and the mode is restored at the end so that its contents can be removed
  // again.
  const std::string closedDir = dir.path() + "/closed";
  std::filesystem::create_directory(closedDir);
  std::ofstream(closedDir + "/bedwise.conf") << "app-id=Id\n";
  ::chmod(closedDir.c_str(), 0);
  for (const std::string& path : {closedFile, closedDir + "/bedwise.conf"}) {
    const SettingsFile file = readSettingsFile(path);
    EXPECT_NE(file.error.find(path), std::string::npos) << path << ": " << file.error;
    EXPECT_NE(file.error.find("Permission denied"), std::string::npos) << file.error;
  }
  ::chmod(closedDir.c_str(), 0700);
}

TEST(SettingsFile, PathFollowsTheBaseDirectoryRule) {
  // An absolute xdg wins, even without a home. An empty or relative one is ignored in favour of
  // .config under home, and with neither there is no path at all, which shows as an empty string.
  const struct {
    const char *xdg, *home, *path;
  } cases[] = {
      {"/xdg", "/home/u", "/xdg/bedwise/bedwise.conf"},
      {"", "/home/u", "/home/u/.config/bedwise/bedwise.conf"},
      {"relative/dir", "/home/u", "/home/u/.config/bedwise/bedwise.conf"},
      {"/xdg", "", "/xdg/bedwise/bedwise.conf"},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(settingsFilePath(c.xdg, c.home), c.path) << c.xdg << " " << c.home;
  // The same fallback serves other base directories: the last argument takes the place that
  // .config has above.
  EXPECT_EQ(xdgBaseDirectory("", "/home/u", ".local/share"), "/home/u/.local/share");
}

// Guards the table behind settingNames(): an entry added with neither flag set fails here.
TEST(SettingsFile, EveryNameIsReadBySomeProgram) {
  for (const SettingName& s : settingNames()) EXPECT_TRUE(s.application || s.server) << s.name;
}

}  // namespace
}  // namespace bedwise::config
