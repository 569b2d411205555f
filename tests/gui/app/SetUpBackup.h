/*
 * Builds the backup of one complete record as JSON text in memory, so a test can hand a command
 * valid input without keeping a data file.
 */
#pragma once
// A whole backup for the record commands' tests.
#include <QByteArray>

#include "wire/IsoDate.h"
#include "wire/Json.h"

namespace bedwise::app {

// A set-up record of fourteen 7.5-hour nights from 23:00 on 1 December 2026 (Berlin).
inline QByteArray setUpBackup() {
  wire::Json beds = wire::Json::array(), wakes = wire::Json::array();
  for (int i = 0; i < 14; ++i) {
    // The nights are 86400000 ms (24 hours) apart in UTC. All fourteen fall in winter time, so
    // each begins at 23:00 in Berlin.
    const long long bed = 1796162400000LL + i * 86400000LL;  // 2026-12-01T22:00:00Z
    beds.push_back({{"__type", "Date"}, {"iso", wire::formatIsoDate(dateFromMillis(bed))}});
    // 27000000 ms is 7.5 hours: the first wake time is 05:30Z, 06:30 in Berlin.
    wakes.push_back({{"__type", "Date"}, {"iso", wire::formatIsoDate(dateFromMillis(bed + 27000000))}});
  }
  nlohmann::ordered_json record = {
      {"autoSleep", 0},
      {"bedtimeAlerts", 1},
      {"snooze", 9},
      {"sleepDebt", -7.5},
      {"wantHrs", 8},
      {"wantMins", 0},
      {"isSetUp", 1},
      {"isSleeping", 0},
      {"bedtimeSet", 0},
      {"waketimeSet", 0},
      {"bedtimes", beds},
      {"waketimes", wakes},
      {"alarms", {"1130007300", "1130007300", "1045 0615 0", "1130007300", "1130007300", "1130007300", "1130007300"}},
      {"alarmNo", 0}};
  nlohmann::ordered_json root = {{"format", "bedwise-record"}, {"version", 1}, {"record", record}};
  return QByteArray::fromStdString(root.dump(2) + "\n");
}

}  // namespace bedwise::app
