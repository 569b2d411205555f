#pragma once
// The session ending (a logout, a shutdown: SIGTERM), Ctrl+C in a terminal (SIGINT) and a closed
// terminal (SIGHUP) quit Bedwise the way Quit does: the saves under way get their time, and what
// has not reached the record service stays in the journal. The signal handler only writes a byte;
// the quit happens on the UI thread.
#include <QObject>

class QSocketNotifier;

namespace bedwise::app {

class QuitSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; once per process.
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

 signals:
  void received(int signal);

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace bedwise::app
