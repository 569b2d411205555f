// The alarm tests run against a session bus of their own, started before the QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "SessionBus.h"

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
  bedwise::testing::SessionBus bus;
  if (!listing && !bus.start()) {
    std::fprintf(stderr, "cannot start dbus-daemon --session\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
#ifdef BEDWISE_TEST_MODULE_DIR
  if (qgetenv("BEDWISE_MODULE_DIR").isEmpty()) qputenv("BEDWISE_MODULE_DIR", BEDWISE_TEST_MODULE_DIR);
#endif
  // What a test writes into the person's configuration (the autostart entry) goes to a folder of
  // its own, removed at the end.
  char configHome[] = "/tmp/bedwise-test-config-XXXXXX";
  const bool ownConfig = ::mkdtemp(configHome) != nullptr;
  if (ownConfig) qputenv("XDG_CONFIG_HOME", configHome);
  QApplication app(argc, argv);
  // Times read as in en_US, as in the other window tests.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  bus.stop();
  // As in the other GUI tests: Qt Multimedia 6.4's static destructors can deadlock.
  std::error_code ignored;
  if (ownConfig) std::filesystem::remove_all(configHome, ignored);
  std::fflush(nullptr);
  std::_Exit(result);
}
