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
#include <QMessageBox>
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
#include "app/window/MainWindow.h"
#include "app/window/ServiceBanner.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/ClockText.h"
#include "platform/Theme.h"
#include "platform/Translations.h"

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

  void open(std::initializer_list<std::pair<const char*, wire::Value>> record) {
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

// As the window opens, before anyone resizes it: on the screen, its tab bar in sight.
TEST_F(FitTest, FirstSizeFitsTheScreen) {
  fixture.createRecord({{record::key::isSetUp, wire::Value(1)}});
  window = std::make_unique<MainWindow>(fixture.context);
  window->loadHomeScreen();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QCoreApplication::processEvents();
  const QRect desktop = window->screen()->availableGeometry();
  EXPECT_LE(window->width(), desktop.width());
  EXPECT_LE(window->height() + kDesktopAllowance / 2, desktop.height());
  const auto* tabBar = window->findChild<QWidget*>(QStringLiteral("tabBar"));
  ASSERT_TRUE(tabBar);
  EXPECT_LE(tabBar->mapTo(window.get(), QPoint(0, tabBar->height())).y(), window->height());
}

// Every dialog and banner shows its whole text in the language and scale of the run, also at a
// large desktop font: the message boxes size themselves to their text after the theme reaches them.
TEST_F(FitTest, DialogsAndBannersShowTheirWholeText) {
  open({{record::key::isSetUp, wire::Value(1)}});
  // A large desktop font, put back for the tests after this one.
  struct FontBack {
    QFont font = QApplication::font();
    ~FontBack() { QApplication::setFont(font); }
  } back;
  QFont large = back.font;
  large.setPointSizeF(16);
  QApplication::setFont(large);
  themes.apply(theme());
  auto tr = [](const char* context, const char* text) { return QCoreApplication::translate(context, text); };
  const QString seven = platform::clocktext::timeOfDay(QTime(7, 0));
  struct Dialog {
    QString title, message, cancel, answer;
  };
  const Dialog dialogs[] = {
      {tr("bedwise::app::Shell", "Quit Bedwise?"),
       tr("bedwise::app::Shell", "The alarm at %1 will not ring while Bedwise is not running.").arg(seven),
       tr("bedwise::app::Shell", "Keep Running"), tr("bedwise::app::Shell", "Quit")},
      {tr("bedwise::app::Shell", "Quit Bedwise?"),
       tr("bedwise::app::Shell", "The reminder at %1 will not ring while Bedwise is not running.").arg(seven),
       tr("bedwise::app::Shell", "Keep Running"), tr("bedwise::app::Shell", "Quit")},
      {tr("bedwise::screens::HistoryViewController", "Import backup"),
       tr("bedwise::screens::HistoryViewController",
          "Replace the whole record with this backup?\n\n%1\n\nThe record as it is now is kept in a backup file "
          "first, so this can be undone.")
           .arg(QStringLiteral("/home/person/Documents/bedwise-backup-2026-12-14.json")),
       tr("QPlatformTheme", "Cancel"), tr("bedwise::screens::HistoryViewController", "Import")},
      {tr("bedwise::screens::SettingsViewController", "Use another device's schedule"),
       tr("bedwise::screens::SettingsViewController",
          "From now on this device shows and changes the schedule of the device with the code\n\n%1\n\nThis "
          "device's own schedule stays on the server, and its code is kept in a file, so you can come back to it.")
           .arg(QStringLiteral("0123 4567 89AB CDEF 0123 4567 89AB CDEF")),
       tr("QPlatformTheme", "Cancel"), tr("bedwise::screens::SettingsViewController", "Use this schedule")},
      {tr("bedwise::app::NotificationPresenter", "Alert"), tr("bedwise::app::NotificationPresenter", "Wake Up Time!"),
       tr("bedwise::app::NotificationPresenter", "Stop"),
       QCoreApplication::translate("bedwise::app::NotificationPresenter", "Snooze %n mins", nullptr, 10)},
  };
  const QRect desktop = window->screen()->availableGeometry();
  for (const Dialog& d : dialogs) {
    QPointer<QMessageBox> box = platform::showAlert(window.get(), d.title, d.message, d.cancel, d.answer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    for (const std::string& cut : cutTexts(box)) ADD_FAILURE() << d.title.toStdString() << ": " << cut;
    EXPECT_LE(box->width(), desktop.width()) << d.title.toStdString();
    EXPECT_LE(box->height(), desktop.height()) << d.title.toStdString();
    delete box;
  }

  // The banners, at the window's smallest.
  static platform::SystemClock clock;  // outlives the window that keeps the banner
  auto* banner = new ServiceBanner(serviceDisplayName(QStringLiteral("https://records.example.org:8443")), clock);
  window->setServiceBanner(banner);
  banner->notice({store::ServiceNotice::Kind::SaveFailed, "the service refused the save: field too long"});
  window->addMissedNotification(tr("bedwise::app::NotificationPresenter", "%1 (late: was due %2)")
                                    .arg(tr("bedwise::app::NotificationPresenter", "Wake Up Time!"), seven));
  settle();
  for (QWidget* shown : {static_cast<QWidget*>(banner), window->missedBanner()})
    for (const std::string& cut : cutTexts(shown)) ADD_FAILURE() << "banners: " << cut;
}

TEST_F(FitTest, SetUpView) {
  open({});
  check("setup");
}

TEST_F(FitTest, SleepView) {
  open({{record::key::isSetUp, wire::Value(1)}, {record::key::isSleeping, wire::Value(1)}});
  check("sleep");
}

TEST_F(FitTest, EveryTab) {
  open({{record::key::isSetUp, wire::Value(1)}});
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

QString& language() {
  static QString name = QStringLiteral("en_US");
  return name;
}

// "--lang de_DE": the language and locale (en_US by default). "--scale N": the scale factor, set before Qt starts; the
// screen is a full-HD one. "--theme NAME": the theme the pictures are taken in.
int main(int argc, char** argv) {
  QByteArray scale = "1";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
      scale = argv[++i];
    else if (std::strcmp(argv[i], "--theme") == 0 && i + 1 < argc)
      bedwise::app::themeName() = QString::fromLatin1(argv[++i]);
    else if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc)
      language() = QString::fromLatin1(argv[++i]);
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
  // The language of the run ("--lang de"), its clock too.
  const QLocale locale(language());
  QLocale::setDefault(locale);
  bedwise::platform::installTranslations(app, locale);
  ::testing::InitGoogleTest(&count, args.data());
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
