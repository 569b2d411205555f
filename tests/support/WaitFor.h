#pragma once
// Runs the event loop until a condition holds (a D-Bus answer, another process), up to a limit.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <functional>

namespace bedwise::testing {

inline bool waitFor(const std::function<bool()>& condition, int limitMs = 10000) {
  QDeadlineTimer deadline(limitMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

}  // namespace bedwise::testing
