// Renders the home screen's views under the night theme into PNG files for the README:
//   home_screenshots <output directory>
// Uses the same real store, manual clock and scheduler as the tests, so the figures are real.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include <cstdio>

#include "HomeHarness.h"

using namespace bedwise;
using namespace bedwise::testing;

namespace {

void save(QWidget& screen, const QString& dir, const char* name) {
  QApplication::processEvents();  // let the layouts settle as the event loop would
  const QString path = dir + "/" + name;
  if (!screen.grab().save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: home_screenshots <output directory>\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QFile theme(":/theme/theme.qss");
  if (theme.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(theme.readAll()));

  HomeHarness home(onMonday(21, 0));
  home.storeRecord();
  home.open();
  save(*home.screen, dir, "setup.png");

  home.stepTo(home.ui().wantStepper, 8.0);
  home.stepTo(home.ui().getStepper, 7.0);
  home.ui().calculateButton->click();
  home.advance(5);  // let the bed graphic settle
  save(*home.screen, dir, "home.png");

  home.confirmBedtime(23, 0);
  home.confirmWakeTime(7, 0);
  home.advance(4);
  save(*home.screen, dir, "home-times-set.png");

  home.fixture.clock.set(onMonday(23, 30, 20));
  home.ui().sleepNowButton->click();
  home.advance(2);
  save(*home.screen, dir, "sleep.png");
  home.screen->userRecord() ? home.screen->userRecord()->waitForSaves() : void();
  return 0;
}
