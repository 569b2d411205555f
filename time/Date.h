#pragma once
#include <chrono>
#include <cstdint>

namespace bedwise {

// An absolute instant with millisecond precision, as dates travel on the wire.
using Date = std::chrono::sys_time<std::chrono::milliseconds>;

inline Date dateFromMillis(std::int64_t ms) { return Date{std::chrono::milliseconds{ms}}; }
inline std::int64_t millisOf(Date d) { return d.time_since_epoch().count(); }
// Adds whole seconds; negative moves back.
inline Date addSeconds(Date d, double seconds) {
  return d + std::chrono::milliseconds{static_cast<std::int64_t>(seconds * 1000.0)};
}
// b - a in seconds, fractional.
inline double secondsBetween(Date a, Date b) { return static_cast<double>(millisOf(b) - millisOf(a)) / 1000.0; }

}  // namespace bedwise
