// Every screen in the window at its smallest: no label or button shows less than its whole text, no
// text reaches past the window's side, and the smallest window fits a full-HD screen whatever the
// scale. Run at scale 1 and 2 (QT_SCALE_FACTOR); leaves a picture of each screen at the smallest
// size in the test artefacts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTest>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "LocalTime.h"
#include "ScreenFixture.h"
#include "app/MainWindow.h"
#include "platform/Theme.h"

namespace bedwise::app {
namespace {

// The theme the screens are shown in ("--theme day"); the night design by default. The colours do
// not change the sizes; the other themes are for the pictures.
QString& themeName() {
  static QString name = QStringLiteral("night");
  return name;
}
platform::ThemeKind theme() { return platform::themeKindNamed(themeName()).value_or(platform::ThemeKind::Night); }

// Room a desktop takes around a window: its title bar and a panel.
constexpr int kDesktopAllowance = 80;

QString plainText(const QLabel* label) {
  if (!Qt::mightBeRichText(label->text()) && label->textFormat() != Qt::RichText) return label->text();
  QTextDocument doc;
  doc.setHtml(label->text());
  return doc.toPlainText();
}

// "what: why" for each text the window does not show whole.
std::vector<std::string> cutTexts(QWidget* window) {
  std::vector<std::string> out;
  auto name = [](const QWidget* w, const QString& text) {
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
               .toStdString() +
           " '" + text.toStdString() + "'";
  };
  auto beyondSide = [window](const QWidget* w) {
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    return r.left() < 0 || r.right() >= window->width();
  };
  for (QLabel* label : window->findChildren<QLabel*>()) {
    const QString text = plainText(label);
    if (!label->isVisible() || text.trimmed().isEmpty()) continue;
    const int m = label->margin();
    const QRect area = label->contentsRect().adjusted(m, m, -m, -m);
    if (label->wordWrap()) {
      if (label->height() < label->heightForWidth(label->width()))
        out.push_back(name(label, text) + ": wrapped lines cut off");
    } else {
      const QSize need = label->fontMetrics().size(0, text);
      if (area.width() < need.width() || area.height() < need.height())
        out.push_back(name(label, text) + ": " + std::to_string(area.width()) + "x" + std::to_string(area.height()) +
                      " for " + std::to_string(need.width()) + "x" + std::to_string(need.height()));
    }
    if (beyondSide(label)) out.push_back(name(label, text) + ": past the window's side");
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().trimmed().isEmpty()) continue;
    const QSize need = button->minimumSizeHint();
    if (button->width() < need.width() || button->height() < need.height())
      out.push_back(name(button, button->text()) + ": " + std::to_string(button->width()) + " wide for " +
                    std::to_string(need.width()));
    if (beyondSide(button)) out.push_back(name(button, button->text()) + ": past the window's side");
  }
  return out;
}

class FitTest : public ::testing::Test {
 protected:
  static Date start() {
    testing::pinTimeZone("America/New_York");
    return testing::localDate(2024, 3, 4, 21, 0);
  }
  FitTest() : fixture(start()), themes(platform::bundledStyleSheet()) { themes.apply(theme()); }
  ~FitTest() override { qApp->setStyleSheet(QString()); }

  void open(std::initializer_list<std::pair<const char*, store::Value>> record) {
    fixture.createRecord(record);
    window = std::make_unique<MainWindow>(fixture.context);
    window->loadHomeScreen();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      if (window->layout()) window->layout()->activate();
      window->resize(1, 1);  // as small as the window lets itself be
      QCoreApplication::processEvents();
    }
  }
  // Checks the screen on show and leaves its picture, e.g. "min-1x/home.png".
  void check(const char* screen) {
    settle();
    const QSize min = window->minimumSize();
    for (const std::string& cut : cutTexts(window.get())) ADD_FAILURE() << screen << ": " << cut;

    const QRect desktop = window->screen()->availableGeometry();
    EXPECT_LE(min.width(), desktop.width()) << screen;
    EXPECT_LE(min.height() + kDesktopAllowance, desktop.height()) << screen << " is too tall for the screen";

    const qreal scale = window->devicePixelRatioF();
    QString dir = QStringLiteral(BEDWISE_ARTIFACT_DIR "/min-%1x").arg(qRound(scale));
    if (theme() != platform::ThemeKind::Night) dir += QLatin1Char('-') + themeName();
    QDir().mkpath(dir);
    window->grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(screen)));
  }

  testing::ScreenFixture fixture;
  platform::ThemeManager themes;
  std::unique_ptr<MainWindow> window;
};

TEST_F(FitTest, SetUpView) {
  open({});
  check("setup");
}

TEST_F(FitTest, SleepView) {
  open({{record::key::isSetUp, store::Value(1)}, {record::key::isSleeping, store::Value(1)}});
  check("sleep");
}

TEST_F(FitTest, EveryTab) {
  open({{record::key::isSetUp, store::Value(1)}});
  check("home");
  window->showTab(MainWindow::Week);
  check("week");
  window->openNightEditor();
  check("night-editor");
  window->showTab(MainWindow::Goals);
  check("goals");
  window->showTab(MainWindow::Learn);
  check("learn");
  window->showTab(MainWindow::Settings);
  check("settings");
  window->showTab(MainWindow::History);
  check("history");
}

}  // namespace
}  // namespace bedwise::app

// "--scale N": the scale factor, set before Qt starts; the screen is a full-HD one. "--theme NAME":
// the theme the pictures are taken in.
int main(int argc, char** argv) {
  QByteArray scale = "1";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
      scale = argv[++i];
    else if (std::strcmp(argv[i], "--theme") == 0 && i + 1 < argc)
      bedwise::app::themeName() = QString::fromLatin1(argv[++i]);
    else
      args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  qputenv("QT_SCALE_FACTOR", scale);
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" BEDWISE_SCREEN_CONFIG);
#ifdef BEDWISE_TEST_MODULE_DIR
  qputenv("BEDWISE_MODULE_DIR", BEDWISE_TEST_MODULE_DIR);
#endif
  QApplication app(count, args.data());
  ::testing::InitGoogleTest(&count, args.data());
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
