/*
 * Writes a sleep record as JSON text, and reads such text back into checked pairs of key and value
 * that can be written onto a record. parseBackup stops at the first problem, going from size and
 * syntax through the outer entries and key names to each value, and last to the relations between
 * keys, which rely on the types proved before. A refused text gives a message and no values, so
 * applying it writes nothing. applyBackup does no checking of its own, and recordMatches tells
 * whether a record holds what the backup does.
 */
#include "record/Backup.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "record/AlarmSettings.h"
#include "record/SleepLog.h"
#include "record/SleepRecord.h"
#include "record/WeekPlan.h"
#include "wire/Json.h"

namespace bedwise::record {
namespace {

using wire::Json;
using wire::Value;
using OrderedJson = nlohmann::ordered_json;

using Layout = KeyLayout;

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool isWholeInt32(const Json& j) {
  // The parser keeps non-negative integers as unsigned, and they are compared as such:
  // 18446744073709551615 read as a signed 64-bit number would become -1 and pass. A value written
  // as 8.0 is a floating-point number and fails both tests.
  if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
  if (!j.is_number_integer()) return false;
  const auto v = j.get<std::int64_t>();
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

bool isFiniteNumber(const Json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

bool isDate(const Json& j) {
  // An object with a third entry is refused even if the other two are right. Below, is_string must
  // come before get_ref, which throws on another type.
  if (!j.is_object() || j.size() != 2) return false;
  const auto type = j.find("__type");
  const auto iso = j.find("iso");
  return type != j.end() && *type == "Date" && iso != j.end() && iso->is_string() &&
         wire::parseIsoDate(iso->get_ref<const std::string&>()).has_value();
}

// Positions 0-1, 2-3, 5-6 and 7-8 are two digits each, a twelve-hour hour (00 for 12) and a
// minute; the fillers (4, 9 and 10) are "0" or a blank. 10 characters as made, 11 after an edit.
bool hasAlarmLayout(const std::string& s) {
  if (s.size() != 10 && s.size() != 11) return false;
  for (std::size_t pos : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u})
    if (!std::isdigit(static_cast<unsigned char>(s[pos]))) return false;
  // The step is 5 from position 4 and 1 after that, so the loop visits 4 and 9, and also 10 in a
  // text of 11 characters. In "1130007300" the figures are 11:30 and 07:30, and both fillers are
  // "0".
  for (std::size_t pos = 4; pos < s.size(); pos += pos == 4 ? 5 : 1)
    if (s[pos] != '0' && s[pos] != ' ') return false;
  // The loops see only digits and fillers; whether the figures make usable times is left to
  // readPlanTimes.
  return readPlanTimes(s).has_value();
}

// A key's own range, beyond its layout; empty when within it.
Message checkRange(const RecordKey& k, const Json& v) {
  const std::string name = k.name;
  if (name == key::snooze &&
      (v.get<std::int64_t>() < AlarmSettings::kShortestSnooze || v.get<std::int64_t>() > AlarmSettings::kLongestSnooze))
    return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "snooze must lie from 1 to 60 minutes"));
  // The size is compared without its sign, so -336 and 336 both pass. Put as a negated "at most",
  // the test would also refuse a value that is not a number.
  if (name == key::sleepDebt && !(std::abs(v.get<double>()) <= kMostDebtHours))
    return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "sleepDebt must lie within 336 hours either way"));
  // Exactly 24 passes here, as the minutes are not known yet; parseBackup refuses it once the two
  // are added up.
  if (name == key::wantHrs && (v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 24))
    return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "the wanted sleep must lie between 0 and 24 hours"));
  return {};
}

// Empty when the value fits its key's layout; otherwise why not.
Message checkValue(const RecordKey& k, const Json& v) {
  const std::string name = k.name;
  switch (k.layout) {
    case Layout::Integer:
      return isWholeInt32(v) ? Message()
                             : Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 must be a whole number"),
                                       {Message::of(name)});
    case Layout::Number:
      return isFiniteNumber(v)
                 ? Message()
                 : Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 must be a number"), {Message::of(name)});
    case Layout::WantMinutes:
      if (!isFiniteNumber(v))
        return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 must be a number"), {Message::of(name)});
      // Fractions are allowed: 59.5 passes, 60 does not, since it would be a whole hour.
      if (v.get<double>() < 0.0 || v.get<double>() >= 60.0)
        return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 must lie from 0 to under 60 minutes"),
                       {Message::of(name)});
      return {};
    case Layout::Dates:
      if (!v.is_array())
        return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 must be a list of dates"),
                       {Message::of(name)});
      // The first entry that fails ends the check, and its number in the message counts from 0.
      for (std::size_t i = 0; i < v.size(); ++i)
        if (!isDate(v[i]))
          return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 entry %2 is not a date"),
                         {Message::of(name), Message::of(std::to_string(i))});
      return {};
    case Layout::Switches:
      if (!v.is_array() || v.size() != kAlarmCount)
        return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 must be a list of 7 whole numbers"),
                       {Message::of(name)});
      for (const Json& entry : v)
        if (!isWholeInt32(entry))
          return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 must be a list of 7 whole numbers"),
                         {Message::of(name)});
      return {};
    case Layout::Date:
      return isDate(v)
                 ? Message()
                 : Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 must be a date"), {Message::of(name)});
    case Layout::Alarms:
      if (!v.is_array() || v.size() != kAlarmCount)
        return Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 must be a list of 7 alarm texts"),
                       {Message::of(name)});
      for (std::size_t i = 0; i < v.size(); ++i)
        if (!v[i].is_string() || !hasAlarmLayout(v[i].get_ref<const std::string&>()))
          return Message(
              QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 entry %2 is not an alarm text like \"1130007300\""),
              {Message::of(name), Message::of(std::to_string(i))});
      return {};
  }
  return {};
}

ParsedBackup refuse(Message why) {
  ParsedBackup p;
  // The English text is taken before why is moved from, as its content cannot be relied on
  // afterwards.
  p.error = why.english();
  p.why = std::move(why);
  return p;
}

}  // namespace

std::string backupJson(const store::StoredObject& record) {
  OrderedJson values = OrderedJson::object();
  for (const RecordKey& k : kRecordKeys) {
    const Value v = record.readKey(k.name);
    // A key without a value is left out, because a null in the file would fail checkValue when it
    // is read back.
    if (v.isNull()) continue;
    values[k.name] = OrderedJson::parse(wire::encodeValue(v).dump());
  }
  // The log, oldest first, each night in its canonical text; values not of the log's form (and
  // emptied evenings) stay on the record only.
  for (const LoggedNight& n : readLog(&record)) values[nightKey(n.evening)] = encodeNight(n);
  // This JSON type keeps the order of insertion, so the format and version stand ahead of the
  // record in the file.
  OrderedJson root = OrderedJson::object();
  root["format"] = kBackupFormat;
  root["version"] = kBackupVersion;
  root["record"] = std::move(values);
  // Invalid UTF-8 in a string becomes the replacement character here; with the default handler
  // dump would throw.
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

ParsedBackup parseBackup(std::string_view text) {
  if (text.size() > kMaxBackupBytes)
    return refuse(
        Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "the file is too large to be a Bedwise backup")));
  std::string parseError;
  const auto root = wire::parseJson(text, wire::kMaxJsonDepth, &parseError);
  if (!root) {
    // nlohmann's messages start with their own tag: "[json.exception.parse_error.101] parse error at ..."
    if (const auto tag = parseError.find("] "); parseError.rfind("[json.", 0) == 0 && tag != std::string::npos)
      parseError.erase(0, tag + 2);
    if (parseError.empty())
      return refuse(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "the file is not JSON")));
    return refuse(
        Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "the file is not JSON: %1"), {Message::of(parseError)}));
  }
  // is_object has to come first, since value() throws on anything but an object. A missing format
  // reads as null and is refused like a wrong one.
  if (!root->is_object() || root->value("format", Json()) != kBackupFormat)
    return refuse(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "the file is not a Bedwise backup")));
  const Json version = root->value("version", Json());
  // A missing version is null as well, and the message then shows it as "null".
  if (version != kBackupVersion)
    return refuse(Message(
        QT_TRANSLATE_NOOP("bedwise::record::Message", "the backup is of version %1; this Bedwise reads version %2"),
        {Message::of(version.dump()), Message::of(std::to_string(kBackupVersion))}));
  for (const auto& [name, v] : root->items())
    if (name != "format" && name != "version" && name != "record")
      return refuse(
          Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "unknown entry %1"), {Message::of(inQuotes(name))}));
  const auto record = root->find("record");
  if (record == root->end() || !record->is_object())
    return refuse(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "the backup holds no record")));

  // A name must be a fixed key or stand for an evening of the log. Without this pass a misspelt
  // optional key would go unnoticed, as the loop over kRecordKeys would take it for absent.
  std::set<std::string> known;
  for (const RecordKey& k : kRecordKeys) known.insert(k.name);
  for (const auto& [name, v] : record->items())
    if (!known.count(name) && !eveningOfKey(name))
      return refuse(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "the record holds an unknown key %1"),
                            {Message::of(inQuotes(name))}));

  ParsedBackup out;
  for (const RecordKey& k : kRecordKeys) {
    const auto v = record->find(k.name);
    // Only the keys marked atCreation are required. Another one may be missing, and applyBackup
    // then leaves what the record holds under it.
    if (v == record->end() && !k.atCreation) continue;
    if (v == record->end())
      return refuse(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "the record lacks the key %1"),
                            {Message::of(inQuotes(k.name))}));
    if (Message why = checkValue(k, *v); !why.empty()) return refuse(std::move(why));
    // Must follow checkValue: the get calls in checkRange throw on a value that is not a number.
    if (Message why = checkRange(k, *v); !why.empty()) return refuse(std::move(why));
    out.values.emplace_back(k.name, wire::parseValue(v->dump()).value_or(Value()));
  }
  // The log's nights: each a text of the log's form.
  for (const auto& [name, v] : record->items()) {
    const auto evening = eveningOfKey(name);
    if (!evening) continue;
    // decodeNight serves as the test only; the text itself is stored, not a fresh encoding of the
    // night.
    if (!v.is_string() || !decodeNight(*evening, v.get_ref<const std::string&>()))
      return refuse(Message(
          QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 is not a night like \"1765771200 1765800000 - - passed\""),
          {Message::of(name)}));
    out.values.emplace_back(name, Value(v.get<std::string>()));
  }

  // Relations between keys: the debt arithmetic divides by 24 - wanted, and the histories are
  // fourteen parallel nights once the set-up is done (empty before it).
  const double want = (*record)[key::wantHrs].get<double>() + (*record)[key::wantMins].get<double>() / 60.0;
  // 7 hours and 30 minutes give 7.5. Both 0 with 0 and 24 with 0 are refused here, though each
  // figure passes its own range.
  if (!(want > 0.0 && want < 24.0))
    return refuse(
        Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "the wanted sleep must lie between 0 and 24 hours")));
  // Looking up a missing key with [] on a constant JSON object is undefined, so the keys read in
  // these last checks must be ones the loop above requires.
  const bool setUp = (*record)[key::isSetUp].get<std::int64_t>() != 0;
  for (const char* history : {key::bedtimes, key::waketimes}) {
    const std::size_t n = (*record)[history].size();
    // Fourteen dates pass in either state, none only before the set-up. Thirteen are refused in
    // both, with the message that fits the state.
    if (n == kHistoryLength) continue;
    if (n == 0 && !setUp) continue;
    if (setUp)
      return refuse(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 holds %2 dates; a set-up record has 14"),
                            {Message::of(history), Message::of(std::to_string(n))}));
    return refuse(Message(
        QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 holds %2 dates; a record has none before its set-up, or 14"),
        {Message::of(history), Message::of(std::to_string(n))}));
  }
  // Before the set-up one list may be empty and the other hold 14, each passing the loop alone,
  // yet they would not pair up night by night.
  if ((*record)[key::bedtimes].size() != (*record)[key::waketimes].size())
    return refuse(Message(
        QT_TRANSLATE_NOOP("bedwise::record::Message", "bedtimes and waketimes must hold the same number of dates")));
  return out;
}

void applyBackup(store::StoredObject& record, const ParsedBackup& backup) {
  // Only the backup's keys are written, so a night logged on the record and absent from the backup
  // stays there.
  for (const auto& [name, value] : backup.values) {
    // Fresh containers: the record must not share arrays with the parsed backup.
    record.writeKey(name, wire::parseValue(wire::encodeText(value)).value_or(Value()));
  }
}

namespace {
// Numbers by value: a service may give back 8.0 as 8.
bool sameValue(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return a.asReal() == b.asReal();
  // Arrays are walked entry by entry so that the rule for numbers reaches inside them: a switch
  // list with 1.0 equals one with 1. Lists of different length differ.
  const auto x = a.asArray();
  const auto y = b.asArray();
  if (x && y) {
    if (x->size() != y->size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (!sameValue((*x)[i], (*y)[i])) return false;
    return true;
  }
  return a == b;
}
}  // namespace

bool recordMatches(const store::StoredObject& record, const ParsedBackup& backup) {
  // Further keys on the record do not count against the match, and a backup without values matches
  // any record.
  for (const auto& [name, value] : backup.values)
    if (!sameValue(record.readKey(name), value)) return false;
  return true;
}

}  // namespace bedwise::record
