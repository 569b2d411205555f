#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
#ifdef BEDWISE_TEST_MODULE_DIR
  if (qgetenv("BEDWISE_MODULE_DIR").isEmpty()) qputenv("BEDWISE_MODULE_DIR", BEDWISE_TEST_MODULE_DIR);
#endif
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Qt Multimedia 6.4's sample cache can deadlock in its static destructor while a sound is still
  // being decoded; the results are in, so leave without running static destructors.
  std::fflush(nullptr);
  std::_Exit(result);
}
