#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/CommaLocale.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
#ifdef BEDWISE_TEST_SCREEN_CONFIG
  // A full-HD screen where the window's first size is its whole design size.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" BEDWISE_TEST_SCREEN_CONFIG);
#endif
#ifdef BEDWISE_TEST_MODULE_DIR
  if (qgetenv("BEDWISE_MODULE_DIR").isEmpty()) qputenv("BEDWISE_MODULE_DIR", BEDWISE_TEST_MODULE_DIR);
#endif
  // With BEDWISE_TEST_DECIMAL_COMMA set, the tests run where the decimal separator is a comma: the
  // environment names the locale and QApplication takes it from there, as on such a desktop.
  const bool comma = std::getenv("BEDWISE_TEST_DECIMAL_COMMA") != nullptr;
  if (comma && !bedwise::testing::useCommaLocale(/*apply=*/false)) {
    std::fprintf(stderr, "could not make a comma-decimal locale with localedef\n");
    return 1;
  }
  // What a test writes into the person's configuration (the autostart entry) goes to a folder of
  // its own, removed at the end.
  char configHome[] = "/tmp/bedwise-test-config-XXXXXX";
  const bool ownConfig = ::mkdtemp(configHome) != nullptr;
  if (ownConfig) qputenv("XDG_CONFIG_HOME", configHome);
  QApplication app(argc, argv);
  if (comma && std::localeconv()->decimal_point[0] != ',') {
    std::fprintf(stderr, "the application did not take the comma-decimal locale\n");
    return 1;
  }
  // Times are worded on the clock of the person's locale; the tests read them as in en_US unless a
  // test names another locale (QLocale's default, not the C library's, so the comma test still holds).
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Qt Multimedia 6.4's sample cache can deadlock in its static destructor while a sound is still
  // being decoded; the results are in, so leave without running static destructors.
  std::error_code ignored;
  if (ownConfig) std::filesystem::remove_all(configHome, ignored);
  std::fflush(nullptr);
  std::_Exit(result);
}
