#pragma once
// The window's side of the record service. It owns the connection (the embedded service, the
// client, the store), hands each screen's fetch back on the UI thread, shows the client's activity
// and notices in the indicator and the banner, and at quitting waits for the saves and says, in
// the person's words, what has not reached the service.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/record/RecordConnection.h"
#include "screens/ScreenContext.h"

namespace bedwise::platform {
class ActivityIndicator;
}

namespace bedwise::app {

class ServiceBanner;

class RecordLink : public QObject {
  Q_OBJECT

 public:
  // `serviceName`: the service as the person reads it, "the record service at example.org".
  RecordLink(RecordConnection connection, QString serviceName, QObject* parent = nullptr);
  ~RecordLink() override;

  store::RecordStore& store() const { return *store_; }

  // Fetches the record of `className` off the UI thread and shows it with `show` on it, while
  // `screen` lives. `holdTaps`: the screen takes no taps until its last fetch is answered (a
  // choice made on it meanwhile would be overwritten). `hold` may keep the showing for later
  // (until the first frame is on screen) by taking it and answering true.
  using Hold = std::function<bool(std::function<void()>& display)>;
  void fetch(const std::string& className, QObject* screen, const screens::ScreenContext::RecordHandler& show,
             bool holdTaps, Hold hold = {});

  // The activity indicator and the banner follow the client's activity and notices.
  void showActivityIn(platform::ActivityIndicator* indicator, ServiceBanner* banner);

  // Record keys in the words of the screens that set them ("sleep history", "settings").
  static QStringList keysInWords(const std::set<std::string>& keys);
  // What the saves still queued or under way would have stored; empty when nothing is pending.
  QString unsavedChangesText() const;
  // Waits up to `limitMs` for the saves still running, so the last change reaches the service;
  // what is not acknowledged stays in the journal for the next start. False when some were still
  // running at the limit; lostChanges() then says what is lost (nothing when the journal kept it).
  bool finishSaves(int limitMs);
  const QString& lostChanges() const { return lostChanges_; }

 private:
  QString serviceName_;
  std::unique_ptr<service::EmbeddedService> service_;
  std::shared_ptr<store::BackendClient> client_;
  std::unique_ptr<store::RecordStore> store_;
  QString lostChanges_;
};

}  // namespace bedwise::app
