// The journal's text (what survives a torn or damaged file) and the merge of a change with what
// the service holds now, as tables.
#include <gtest/gtest.h>

#include "store/ChangeJournal.h"
#include "store/Merge.h"
#include "wire/Json.h"

namespace bedwise::testing {
namespace {

using store::JournalEntry;

// Builds one update and one create. The second entry starts as a copy of the first, so both share
// className and localId, and clearing its objectId is what makes it a create. The values are JSON
// text with nested quotes, a date, escapes and non-ASCII letters, so writing and reading back has
// to preserve awkward characters too.
std::vector<JournalEntry> twoEntries() {
  JournalEntry a;
  a.sequence = 3;
  a.requestId = "5f0c7f1e-4b1d-4c53-9a57-3e1b2d8c0a11";
  a.className = "zABC";
  a.objectId = "obj1";
  a.localId = "local";
  a.values = {{"bedtimes", R"([{"__type":"Date","iso":"2026-12-17T22:30:00.000Z"}])"}, {"wantHrs", "7"}};
  a.bases = {{"wantHrs", "8"}};
  JournalEntry b = a;
  b.sequence = 4;
  b.requestId = "0b8f8d9a-2c3e-4f5a-8b6c-7d8e9f0a1b2c";
  b.objectId.clear();  // a create
  b.values = {{"note", R"("ünïcode, \"quoted\"")"}};
  b.bases.clear();
  return {a, b};
}

TEST(JournalText, WhatIsWrittenIsReadBackAndADamagedLineCostsOnlyItself) {
  const auto entries = twoEntries();
  const std::string text = store::journalText(entries);
  // Both offsets point one past a newline. The first entry starts at firstLineEnd, after the
  // heading line, and the second at secondLineEnd.
  const auto firstLineEnd = text.find('\n') + 1, secondLineEnd = text.find('\n', firstLineEnd) + 1;
  struct Case {
    const char* name;
    std::string text;
    std::vector<JournalEntry> expected;
    std::size_t warnings;
  };
  std::string flipped = text;
  // XOR with 1 changes one character and keeps the length, so the line breaks stay where they were
  // and the second entry can still be found.
  flipped[firstLineEnd + 20] ^= 1;  // a bit of the first entry's JSON
  // Cutting five characters removes the final newline and the end of the second entry, so the
  // first survives with one warning. A wrong heading rejects the whole text, again with a single
  // warning, although both entry lines are intact.
  const Case cases[] = {
      {"whole", text, entries, 0},
      {"empty file", "", {}, 0},
      {"the last line cut short", text.substr(0, text.size() - 5), {entries[0]}, 1},
      {"a changed byte in the first entry", flipped, {entries[1]}, 1},
      {"not a journal", "something else\n" + text.substr(firstLineEnd), {}, 1},
      {"a line with no checksum", text.substr(0, secondLineEnd) + "{\"seq\":9}\n", {entries[0]}, 1},
      {"a line whose JSON is no change set", text.substr(0, firstLineEnd) + "8f3c1a2b {}\n" + text.substr(firstLineEnd),
       entries, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    EXPECT_EQ(store::readJournalText(c.text, &warnings), c.expected);
    EXPECT_EQ(warnings.size(), c.warnings);
  }
}

TEST(MergeWithService, EachKeyAndEachArrayElementGoesToWhoeverChangedIt) {
  struct Case {
    const char* name;
    std::string mine, base, theirs;  // one key "k"; theirs empty: the service lacks it
    std::string sent;                // empty: not sent (left to theirs)
    bool overwrote;
  };
  // In "different elements changed", mine turned 3 into 30 and theirs turned 1 into 10, so
  // [10,2,30] keeps both and nothing is overwritten. With lengths that differ there is no merging
  // by element: mine goes out whole and counts as an overwrite. Without a base, mine is sent and
  // no overwrite is reported.
  const Case cases[] = {
      {"nobody else changed it", "7", "8", "8", "7", false},
      {"no base known", "7", "", "9", "7", false},
      {"unchanged here, changed there", "8", "8", "9", "", false},
      {"changed on both: the later (this) wins", "7", "8", "9", "7", true},
      {"different elements changed", R"([1,2,30])", R"([1,2,3])", R"([10,2,3])", R"([10,2,30])", false},
      {"the same element changed on both", R"([1,5,3])", R"([1,2,3])", R"([1,6,3])", R"([1,5,3])", true},
      {"the same element changed alike", R"([1,5,3])", R"([1,2,3])", R"([1,5,3])", R"([1,5,3])", false},
      {"arrays of another length", R"([1,2,30])", R"([1,2,3])", R"([1,2])", R"([1,2,30])", true},
      {"removed there, changed here", "7", "8", "", "7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire::Dictionary theirs;
    if (!c.theirs.empty()) theirs["k"] = *wire::parseValue(c.theirs);
    // A missing base is expressed by leaving the key out of the map, not by storing an empty text
    // under it.
    std::map<std::string, std::string> bases;
    if (!c.base.empty()) bases["k"] = c.base;
    const auto outcome = store::mergeWithService({{"k", c.mine}}, bases, theirs);
    if (c.sent.empty()) {
      EXPECT_TRUE(outcome.send.empty());
      EXPECT_EQ(outcome.leftToTheirs, std::vector<std::string>{"k"});
    } else {
      // This has to stop the test on failure, because at() throws for a missing key.
      ASSERT_EQ(outcome.send.count("k"), 1u);
      EXPECT_EQ(outcome.send.at("k"), c.sent);
    }
    EXPECT_EQ(!outcome.overwrote.empty(), c.overwrote);
  }
}

}  // namespace
}  // namespace bedwise::testing
