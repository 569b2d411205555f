#pragma once
// A hidden walk through the screens that saves a PNG of each, for the README's pictures.
// Started by BEDWISE_SCREENSHOT_DIR; BEDWISE_SCREENSHOT_TOUR chooses the walk:
//   "all" (default)   home.png, week.png, night-editor.png, goals.png, learn.png, settings.png, alert.png
//   "home:<file>"     only the home screen, saved as <file> (the set-up or the sleep view)
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace bedwise::app {

class Shell;

// The tour BEDWISE_SCREENSHOT_DIR asks for, if it does, started once the window is built.
void startScreenshotTourIfAsked(Shell& shell, QObject* parent);

class ScreenshotTour : public QObject {
  Q_OBJECT

 public:
  ScreenshotTour(Shell& shell, QString directory, const QString& tour, QObject* parent = nullptr);
  void start();  // after the window is shown; quits the application at the end

 private:
  void step();
  void save(const QString& file, bool withAlert = false);

  Shell& shell_;
  QString directory_;
  std::vector<std::pair<int, std::function<void()>>> steps_;  // delay before, action
  std::size_t next_ = 0;
};

}  // namespace bedwise::app
