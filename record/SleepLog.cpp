/*
 * Keeps one line of text for an evening in the record, under a key made from the date, and turns
 * it to and from a night's planned and actual times. Logging goes through a merge that holds on to
 * what is already known, whereas marking, correcting and seeding write the night directly. Readers
 * treat text they cannot decode as no night. A snapshot taken before a change keeps the raw stored
 * value, so putting it back needs no decoding. Evenings are local calendar days, so the keys
 * depend on the time zone.
 */
#include "record/SleepLog.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "time/TimeOfDay.h"

namespace bedwise::record {
namespace {

using namespace std::chrono;

constexpr std::string_view kPrefix = "night";
constexpr std::size_t kKeyLength = 13;  // "night" + YYYYMMDD

struct EndWord {
  NightEnd end;
  std::string_view word;
};
// These words are stored in records: changing one makes nights written earlier unreadable, as
// decodeNight refuses an unknown word.
constexpr EndWord kEndWords[] = {{NightEnd::WakeTimePassed, "passed"},
                                 {NightEnd::AlarmStopped, "alarm"},
                                 {NightEnd::Awake, "awake"},
                                 {NightEnd::Seeded, "seeded"}};

std::optional<Evening> localEvening(Date d) {
  const auto tm = timeofday::localCalendar(d);
  if (!tm) return std::nullopt;
  const Evening e{year{tm->tm_year + 1900}, month{static_cast<unsigned>(tm->tm_mon + 1)},
                  day{static_cast<unsigned>(tm->tm_mday)}};
  return e.ok() ? std::optional<Evening>(e) : std::nullopt;
}

void appendInstant(std::string& out, const std::optional<Date>& d) {
  if (!d) {
    out += '-';
    return;
  }
  char buf[24];
  // floor goes to the earlier second before 1970 too, where a plain cast would go to the later
  // one.
  const auto secs = floor<seconds>(*d).time_since_epoch().count();
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(secs));
  out.append(buf, r.ptr);
}

// Whole seconds, a '-' sign allowed, no '+', no spaces, within what a Date can hold.
bool parseInstant(std::string_view token, std::optional<Date>& out) {
  if (token == "-") {
    out.reset();
    return true;
  }
  if (token.empty() || token.size() > 13) return false;  // +-9999999999999 s is far beyond any night
  std::int64_t secs = 0;
  const auto r = std::from_chars(token.data(), token.data() + token.size(), secs);
  if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return false;
  // At most 13 characters were let through, so the product stays within 64 bits.
  out = dateFromMillis(secs * 1000);
  return true;
}

std::optional<NightEnd> endOf(std::string_view word) {
  for (const EndWord& e : kEndWords)
    if (e.word == word) return e.end;
  return std::nullopt;
}

std::string_view wordOf(NightEnd end) {
  for (const EndWord& e : kEndWords)
    if (e.end == end) return e.word;
  return kEndWords[0].word;
}

wire::Value textValue(std::string text) { return wire::Value(std::move(text)); }

void write(store::StoredObject& record, const LoggedNight& night) {
  record.writeKey(nightKey(night.evening), textValue(encodeNight(night)));
}

LoggedNight emptyNight(Evening evening) {
  LoggedNight n;
  n.evening = evening;
  return n;
}

}  // namespace

std::optional<Evening> eveningOfTimes(std::optional<Date> bedtime, std::optional<Date> wakeTime) {
  // Noon is the border: a bedtime of 01:00 on the 15th goes back to 13:00 on the 14th, one of
  // 12:00 to 00:00 on the 15th itself. With no bedtime, a wake time of 07:00 goes back to 13:00
  // the day before.
  if (bedtime) return localEvening(addSeconds(*bedtime, -12 * 3600.0));
  if (wakeTime) return localEvening(addSeconds(*wakeTime, -18 * 3600.0));
  return std::nullopt;
}

Evening eveningAt(Date now) {
  // The evening changes at 06:00: at 05:00 it is still yesterday's. If the local calendar fails,
  // the UTC day stands in.
  return localEvening(addSeconds(now, -6 * 3600.0)).value_or(Evening{floor<days>(now - hours{6})});
}

std::string nightKey(const Evening& e) {
  char buf[24];
  // Zero padding gives the key the length that eveningOfKey checks, and makes keys sort by date.
  std::snprintf(buf, sizeof buf, "night%04d%02u%02u", static_cast<int>(e.year()), static_cast<unsigned>(e.month()),
                static_cast<unsigned>(e.day()));
  return buf;
}

std::optional<Evening> eveningOfKey(std::string_view key) {
  if (key.size() != kKeyLength || key.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  int digits[8];
  for (std::size_t i = 0; i < 8; ++i) {
    const char c = key[kPrefix.size() + i];
    if (c < '0' || c > '9') return std::nullopt;
    digits[i] = c - '0';
  }
  const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const unsigned m = static_cast<unsigned>(digits[4] * 10 + digits[5]);
  const unsigned d = static_cast<unsigned>(digits[6] * 10 + digits[7]);
  const Evening e{year{y}, month{m}, day{d}};
  // Eight digits are not enough: "night20260230" names no day and is refused.
  return e.ok() ? std::optional<Evening>(e) : std::nullopt;
}

std::string encodeNight(const LoggedNight& n) {
  std::string out;
  out.reserve(64);
  // The order is fixed, as decodeNight tells the times apart by position. A night with planned
  // times alone can read "82800 111600 - - passed".
  for (const auto* d : {&n.plannedBedtime, &n.plannedWakeTime, &n.actualBedtime, &n.actualWakeTime}) {
    appendInstant(out, *d);
    out += ' ';
  }
  out += wordOf(n.end);
  if (n.notSlept) out += " notslept";
  return out;
}

std::optional<LoggedNight> decodeNight(const Evening& evening, std::string_view text) {
  std::string_view tokens[7];
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = text.find(' ', start);
    // Checked before the store, so at most six tokens are kept. Two spaces in a row make an empty
    // token, which the checks below refuse.
    if (count == 6) return std::nullopt;  // too many fields
    tokens[count++] = text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  if (count != 5 && count != 6) return std::nullopt;
  LoggedNight n;
  n.evening = evening;
  if (!parseInstant(tokens[0], n.plannedBedtime) || !parseInstant(tokens[1], n.plannedWakeTime) ||
      !parseInstant(tokens[2], n.actualBedtime) || !parseInstant(tokens[3], n.actualWakeTime))
    return std::nullopt;
  const auto end = endOf(tokens[4]);
  if (!end) return std::nullopt;
  n.end = *end;
  if (count == 6) {
    if (tokens[5] != "notslept") return std::nullopt;
    n.notSlept = true;
  }
  return n;
}

std::optional<LoggedNight> readNight(const store::StoredObject* record, Evening evening) {
  if (!record || !evening.ok()) return std::nullopt;
  const wire::Value v = record->readKey(nightKey(evening));
  const std::string* text = v.asText();
  if (!text) return std::nullopt;
  return decodeNight(evening, *text);
}

void logNight(store::StoredObject& record, const LoggedNight& night) {
  LoggedNight n = night;
  // An evening not set is worked out from the times; with no times either, nothing is written.
  if (!n.evening.ok()) {
    const auto e = eveningOfTimes(n.bedtime(), n.wakeTime());
    if (!e) return;
    n.evening = *e;
  }
  // The first plan stays, new actual times win over old ones, and a not-slept mark is kept. If
  // 23:00 was planned first and a second call brings a plan of 23:30 and an actual wake time of
  // 06:50, the entry holds 23:00 and 06:50. The end is the new night's.
  if (const auto before = readNight(&record, n.evening)) {
    if (before->plannedBedtime) n.plannedBedtime = before->plannedBedtime;
    if (before->plannedWakeTime) n.plannedWakeTime = before->plannedWakeTime;
    if (!n.actualBedtime) n.actualBedtime = before->actualBedtime;
    if (!n.actualWakeTime) n.actualWakeTime = before->actualWakeTime;
    n.notSlept = n.notSlept || before->notSlept;
  }
  write(record, n);
}

std::vector<std::string> nightKeys(const store::StoredObject& record) {
  std::vector<std::string> out;
  for (std::string& k : record.keys())
    if (eveningOfKey(k)) out.push_back(std::move(k));
  return out;
}

std::vector<LoggedNight> readLog(const store::StoredObject* record) {
  std::vector<LoggedNight> out;
  if (!record) return out;
  const std::vector<std::string> keys = record->keys();
  // Keys come in ascending order: the night keys are together, and YYYYMMDD sorts by date.
  auto it = std::lower_bound(keys.begin(), keys.end(), kPrefix);
  for (; it != keys.end() && std::string_view(*it).substr(0, kPrefix.size()) == kPrefix; ++it) {
    const auto evening = eveningOfKey(*it);
    // Other keys may share the prefix, so one that is no date is passed over, not taken as the
    // end.
    if (!evening) continue;
    const wire::Value v = record->readKey(*it);
    if (const std::string* text = v.asText())
      if (auto n = decodeNight(*evening, *text)) out.push_back(*n);
  }
  return out;
}

std::vector<LoggedNight> readLog(const store::StoredObject* record, Evening first, Evening last) {
  std::vector<LoggedNight> out;
  if (!record || !first.ok() || !last.ok()) return out;
  // Looks up day by day without listing the keys; a reversed range gives an empty result.
  for (sys_days d = sys_days(first); d <= sys_days(last); d += days{1})
    if (auto n = readNight(record, Evening{d})) out.push_back(*n);
  return out;
}

void markNotSlept(store::StoredObject& record, Evening evening, bool notSlept) {
  if (!evening.ok()) return;
  LoggedNight n = readNight(&record, evening).value_or(emptyNight(evening));
  // Written directly, as logNight would keep an old mark and so could not clear it.
  n.notSlept = notSlept;
  write(record, n);
}

void correctNight(store::StoredObject& record, Evening evening, std::optional<Date> bedtime,
                  std::optional<Date> wakeTime) {
  if (!evening.ok()) return;
  LoggedNight n = readNight(&record, evening).value_or(emptyNight(evening));
  // Both are replaced, also by nothing: an empty argument clears the stored time, which logNight
  // would have kept.
  n.actualBedtime = bedtime;
  n.actualWakeTime = wakeTime;
  write(record, n);
}

NightSnapshot snapshotNight(const store::StoredObject* record, Evening evening) {
  NightSnapshot s;
  s.evening = evening;
  if (record && evening.ok()) s.previous = record->readKey(nightKey(evening));
  return s;
}

void restoreNight(store::StoredObject& record, const NightSnapshot& snapshot) {
  if (!snapshot.evening.ok()) return;
  // A night that was not there goes back as empty text, which decodeNight refuses, so readNight
  // finds no night again.
  record.writeKey(nightKey(snapshot.evening),
                  snapshot.previous.isNull() ? textValue(std::string()) : snapshot.previous);
}

void seedLog(store::StoredObject& record, const Histories& histories) {
  const std::size_t n = std::min(histories.bedtimes.size(), histories.waketimes.size());
  for (std::size_t i = 0; i < n; ++i) {
    LoggedNight night;
    night.plannedBedtime = histories.bedtimes[i];
    night.plannedWakeTime = histories.waketimes[i];
    night.end = NightEnd::Seeded;
    const auto e = eveningOfTimes(night.plannedBedtime, night.plannedWakeTime);
    // Entries already there are left alone. As a night is written at once, the first of two pairs
    // with one evening wins.
    if (!e || readNight(&record, *e)) continue;
    night.evening = *e;
    write(record, night);
  }
}

}  // namespace bedwise::record
