#pragma once
// A non-modal notice across the top of the window while the record service cannot be reached,
// keeps failing, does not answer, or has refused a save for good. It names the service, says that
// changes are kept, and goes away when a request succeeds.
#include <QFrame>
#include <QString>

#include "platform/Clock.h"

class QLabel;

namespace bedwise::store {
struct ServiceNotice;
}

namespace bedwise::app {

// The banner's words; `service` names the service ("the record service at example.com").
enum class ServiceProblem { None, Unreachable, NotAnswering, SaveFailed, Overwrote, Untrusted };
QString serviceProblemText(ServiceProblem problem, const QString& service, const QString& detail = {});

// How the record service is named to the person: "the record service at HOST[:PORT]", or the
// built-in one.
QString serviceDisplayName(const QString& serverAddress);

class ServiceBanner : public QFrame {
  Q_OBJECT

 public:
  // A request under way for this long with no answer counts as the service not answering.
  static constexpr platform::Millis kNotAnsweringAfter{10000};
  // How long the word that a change here replaced another device's stays up.
  static constexpr platform::Millis kOverwroteShownFor{15000};

  ServiceBanner(QString service, platform::Clock& clock, QWidget* parent = nullptr);
  ~ServiceBanner() override;

  // Both on the UI thread.
  void notice(const store::ServiceNotice& notice);
  void activityChanged(bool requestsUnderWay);

  ServiceProblem problem() const { return problem_; }
  QString text() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void show(ServiceProblem problem, const QString& detail = {});

  const QString service_;
  platform::Clock& clock_;
  QLabel* label_ = nullptr;
  ServiceProblem problem_ = ServiceProblem::None;
  platform::Clock::TimerId waiting_ = 0;
  platform::Clock::TimerId told_ = 0;
};

}  // namespace bedwise::app
