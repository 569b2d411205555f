#pragma once
// The settings screen's card on this computer and the alarm: whether the alarm can wake the machine
// from sleep, which sound device it plays on (a warning when there is none, so it is known before
// the night), whether Bedwise runs at login, and the switch "Ring alarms when Bedwise is closed",
// which writes or removes the person's own autostart entry at once (it is this machine's, not the
// record's, so it is not part of the screen's Save).
#include <QFrame>
#include <QPointer>

class QCheckBox;
class QLabel;

namespace bedwise::screens {

class AlarmSituation;

class ThisComputerPanel : public QFrame {
  Q_OBJECT

 public:
  // `situation` may be null (a screen tested alone): the card then stays hidden.
  explicit ThisComputerPanel(AlarmSituation* situation, QWidget* parent = nullptr);

  QLabel* wakeLabel() const { return wake_; }
  QLabel* soundLabel() const { return sound_; }
  QLabel* loginLabel() const { return login_; }
  QCheckBox* ringWhenClosed() const { return ringWhenClosed_; }
  QLabel* statusLabel() const { return status_; }

  // Reads the situation again.
  void refresh();

 private:
  void ringWhenClosedToggled(bool on);

  QPointer<AlarmSituation> situation_;
  QLabel* wake_ = nullptr;
  QLabel* sound_ = nullptr;
  QLabel* login_ = nullptr;
  QCheckBox* ringWhenClosed_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace bedwise::screens
