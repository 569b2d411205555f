/*
 * Passes record data and service notices from the store and client to the window, and settles
 * unsaved changes at quitting. Answers and notices are posted to the UI thread and reach widgets
 * through guarded pointers, since a screen may be gone by then. At the end, the journal is flushed
 * and the remaining record keys are put into words for the log or the person. If saves outlast the
 * limit, the store and the service are given up to the thread still waiting on them.
 */
#include "app/record/RecordLink.h"

#include <QWidget>

#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <utility>

#include "app/window/ServiceBanner.h"
#include "platform/ActivityIndicator.h"
#include "platform/Background.h"
#include "platform/LogCategories.h"
#include "service/EmbeddedService.h"
#include "store/BackendClient.h"
#include "store/NetworkActivity.h"
#include "store/RecordStore.h"

namespace bedwise::app {

// Takes over the service, client and store; the connection's vendorIdentifier is not kept, so a
// caller that needs it must copy it before moving the connection in.
RecordLink::RecordLink(RecordConnection connection, QString serviceName, QObject* parent)
    : QObject(parent),
      serviceName_(std::move(serviceName)),
      service_(std::move(connection.service)),
      client_(std::move(connection.client)),
      store_(std::move(connection.store)) {}

RecordLink::~RecordLink() = default;

void RecordLink::fetch(const std::string& className, QObject* screen, const screens::ScreenContext::RecordHandler& show,
                       bool holdTaps, Hold hold) {
  // A screen may ask again before an earlier answer is in (a save's fresh copy, a switch of
  // device): it takes taps again when the last of its fetches has been answered.
  static constexpr char kPending[] = "bedwiseFetchesUnderWay";
  // Stays null when taps are not held or the screen is not a widget, and then all the counting
  // below is skipped.
  QPointer<QWidget> widget(holdTaps ? qobject_cast<QWidget*>(screen) : nullptr);
  if (widget) {
    // The count lives on the widget, so overlapping fetches share it. Two fetches take it from 0
    // to 2; the first answer brings it to 1 and the screen stays disabled, the second brings it to
    // 0 and enables it.
    widget->setProperty(kPending, widget->property(kPending).toInt() + 1);
    widget->setEnabled(false);
  }
  store_->fetchFirstRecordInBackground(className,
                                       [guard = QPointer<QObject>(screen), widget, show,
                                        hold = std::move(hold)](const std::shared_ptr<store::StoredObject>& record) {
                                         platform::onUiThread(guard, [guard, widget, show, hold, record] {
                                           // The guard is tested again inside because a hold can
                                           // run this much later, when the screen may have been
                                           // destroyed. The count is lowered here and not on
                                           // arrival, so a held answer keeps the screen disabled
                                           // until it is shown.
                                           std::function<void()> display = [guard, widget, show, record] {
                                             if (!guard) return;
                                             if (widget) {
                                               const int pending = widget->property(kPending).toInt() - 1;
                                               widget->setProperty(kPending, pending);
                                               if (pending <= 0) widget->setEnabled(true);
                                             }
                                             show(record);
                                           };
                                           // Answering true means that hold has taken display over
                                           // and must run it later; if it never did, the screen
                                           // would stay disabled. On false, or without a hold, the
                                           // record is shown at once.
                                           if (hold && hold(display)) return;
                                           display();
                                         });
                                       });
}

void RecordLink::showActivityIn(platform::ActivityIndicator* indicator, ServiceBanner* banner) {
  QPointer<ServiceBanner> shownIn(banner);
  QPointer<platform::ActivityIndicator> spinning(indicator);
  // The observers outlive this call and hold guarded pointers, so a notice that comes after the
  // indicator or banner is deleted does nothing.
  client_->activity().setObserver([shownIn, spinning](bool visible) {
    platform::onUiThread(nullptr, [shownIn, spinning, visible] {
      if (spinning) spinning->setActive(visible);
      if (shownIn) shownIn->activityChanged(visible);
    });
  });
  client_->setServiceObserver([shownIn](store::ServiceNotice notice) {
    platform::onUiThread(nullptr, [shownIn, notice = std::move(notice)]() mutable {
      if (!shownIn) return;
      if (notice.kind == store::ServiceNotice::Kind::Overwrote) {
        // The keys, "wantHrs, snooze", in the words of the screens that set them.
        std::set<std::string> keys;
        // Going through a set sorts the keys, so the words may change order: "wantHrs, snooze"
        // becomes "settings, wanted sleep".
        for (const auto& key : QString::fromStdString(notice.detail).split(QStringLiteral(", ")))
          keys.insert(key.toStdString());
        notice.detail = keysInWords(keys).join(QStringLiteral(", ")).toStdString();
      }
      shownIn->notice(notice);
    });
  });
}

QStringList RecordLink::keysInWords(const std::set<std::string>& keys) {
  // QT_TR_NOOP only marks the words for translation; tr() below translates them at each call,
  // because this table is built once and would otherwise keep the language of its first use.
  static const std::map<std::string, const char*> names{
      {"wantHrs", QT_TR_NOOP("wanted sleep")},
      {"wantMins", QT_TR_NOOP("wanted sleep")},
      {"sleepDebt", QT_TR_NOOP("sleep debt")},
      {"bedtimes", QT_TR_NOOP("sleep history")},
      {"waketimes", QT_TR_NOOP("sleep history")},
      {"bedtimeSet", QT_TR_NOOP("tonight's times")},
      {"waketimeSet", QT_TR_NOOP("tonight's times")},
      {"isSleeping", QT_TR_NOOP("sleep mode")},
      {"isSetUp", QT_TR_NOOP("set-up")},
      {"alarms", QT_TR_NOOP("week alarms")},
      {"alarmNo", QT_TR_NOOP("week alarms")},
      {"autoSleep", QT_TR_NOOP("settings")},
      {"bedtimeAlerts", QT_TR_NOOP("settings")},
      {"snooze", QT_TR_NOOP("settings")},
      {"alarmSound", QT_TR_NOOP("settings")},
      {"alarmRise", QT_TR_NOOP("settings")},
  };
  QStringList what;
  for (const std::string& key : keys) {
    auto it = names.find(key);
    // A key that is not in the table appears under its own name, so a new one is still reported.
    // Keys sharing a phrase give it once: wantHrs and wantMins together yield a single "wanted
    // sleep".
    const QString name = it == names.end() ? QString::fromStdString(key) : tr(it->second);
    if (!what.contains(name)) what << name;
  }
  return what;
}

QString RecordLink::unsavedChangesText() const {
  if (!store_) return {};
  // Whether the journal could be written decides between the two messages below: the changes are
  // kept for later, or they are lost.
  const bool kept = store_->flushJournal();
  std::set<std::string> keys = store_->unsavedKeys();
  // A key that is both unsaved and journaled is counted once, since both go into one set.
  keys.merge(store_->journaledKeys());
  const QStringList what = keysInWords(keys);
  if (what.isEmpty()) return {};
  if (kept) {
    //: %1 is the record service ("the record service at example.org"), %2 a list: "wanted sleep, settings"
    return tr("These changes have not reached %1 yet: %2. They are kept on this device and saved when Bedwise next "
              "reaches it.")
        .arg(serviceName_, what.join(QStringLiteral(", ")));
  }
  //: %1 is the record service ("the record service at example.org"), %2 a list: "wanted sleep, settings"
  return tr("Bedwise quit before these changes reached %1, so they are lost: %2.")
      .arg(serviceName_, what.join(QStringLiteral(", ")));
}

bool RecordLink::finishSaves(int limitMs) {
  if (!store_) return true;
  // Shared with the thread, which may still have to set it after this function has timed out and
  // returned.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // The thread gets the plain pointer and not this object, because store_ is emptied below if the
  // wait runs out.
  store::RecordStore* store = store_.get();
  // Detached because waitForAllSaves() has no limit of its own, and joining the thread would make
  // the quit wait as long as the slowest save.
  std::thread([store, done] {
    store->waitForAllSaves();
    done->set_value();
  }).detach();
  const bool allSaved = finished.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready;
  // What the service has not acknowledged (a save that failed, one still under way) is in the
  // journal, written out before the process leaves; it goes out at the next start.
  const bool journaled = store_->flushJournal();
  const QString unsent = unsavedChangesText();
  if (allSaved && unsent.isEmpty()) return true;
  if (journaled && !unsent.isEmpty()) {
    qCInfo(lcStore).noquote() << unsent;
  } else if (!journaled) {
    lostChanges_ = unsent;
    qCWarning(lcStore).noquote() << "a save had not finished after" << limitMs << "ms."
                                 << (lostChanges_.isEmpty() ? QStringLiteral("Quitting without it.") : lostChanges_);
  }
  if (allSaved) return true;
  // A save is stuck (a slow network): the waiting thread still uses the store, which must outlive it.
  (void)store_.release();
  (void)service_.release();
  // From here on store_ is null: store() must not be called again, while unsavedChangesText()
  // returns nothing and another finishSaves() returns true at once. That is why lostChanges_ was
  // filled before the release.
  return false;
}

}  // namespace bedwise::app
