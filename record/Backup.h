#pragma once
// Backups of the whole record as JSON, and the checks an import passes before anything is written.
//
// A backup file:
//   {
//     "format": "bedwise-record",
//     "version": 1,
//     "record": { the fourteen keys in their creation order, dates as {"__type":"Date","iso":...},
//                 then the log's nights oldest first, "night20261214": "1765771200 ... awake" }
//   }
// It carries no time stamp or object identifier, so exporting what was imported gives the same bytes.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/Message.h"
#include "store/StoredObject.h"
#include "wire/Value.h"

namespace bedwise::record {

inline constexpr const char* kBackupFormat = "bedwise-record";
inline constexpr int kBackupVersion = 1;
// A real backup is a few kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxBackupBytes = 1 << 20;

// The record's keys that it holds, in creation order, as backup text (two-space indent, final
// newline). Keys the record does not hold are left out; the log's nights follow in their canonical
// text (a night key whose value is not of the log's form is not exported).
std::string backupJson(const store::StoredObject& record);

struct ParsedBackup {
  std::vector<std::pair<std::string, wire::Value>> values;  // all fourteen keys, creation order, then nights
  std::string error;                                        // empty when the backup is sound
  Message why;                                              // the same, for wording in any language
  bool ok() const { return error.empty(); }
};

// Checks the text key by key against the record's layout and gives the values to write, or the
// first thing that is wrong as a sentence ("bedtimes holds 13 dates; a set-up record has 14").
// Refused: text that is not JSON or too large, another format or version, a missing or unknown
// key, a value of the wrong type, histories of the wrong length or holding something other than
// dates, alarm strings that do not have the alarm layout, a wanted sleep outside 0 to 24 hours, a
// night key whose value is not of the log's form. Importing writes the backup's nights and removes
// none: a night the record holds and the backup lacks stays.
ParsedBackup parseBackup(std::string_view text);

// Writes every value on the record (one change set: the next save sends them together).
void applyBackup(store::StoredObject& record, const ParsedBackup& backup);

// True when the record holds exactly the backup's values.
bool recordMatches(const store::StoredObject& record, const ParsedBackup& backup);

}  // namespace bedwise::record
