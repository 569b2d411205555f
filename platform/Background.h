#pragma once
// The one way from another thread back to the UI thread, and from the UI thread to work that may
// block (the network, the disk) and back.
//
//   runInBackground(this, [store] { return store->countRecords(name); },
//                   [this](std::int64_t count) { showCount(count); });
//
// `then` runs on the UI thread, queued through the application object (which outlives every
// request), and only while `owner` still lives: a screen closed meanwhile is not called.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <thread>
#include <type_traits>
#include <utility>

namespace bedwise::platform {

// Runs `then` on the UI thread while `owner` lives; callable from any thread. A null owner is
// none to wait on: `then` always runs.
template <class Then>
void onUiThread(QPointer<QObject> owner, Then then) {
  const bool owned = !owner.isNull();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [owner = std::move(owner), owned, then = std::move(then)]() mutable {
        if (owned && !owner) return;
        then();
      },
      Qt::QueuedConnection);
}

// `work()` on a thread of its own, then `then(result)` (or `then()` for work without a result) on
// the UI thread while `owner` lives. Call from the UI thread.
template <class Work, class Then>
void runInBackground(QObject* owner, Work work, Then then) {
  std::thread([owner = QPointer<QObject>(owner), work = std::move(work), then = std::move(then)]() mutable {
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
      work();
      onUiThread(std::move(owner), std::move(then));
    } else {
      onUiThread(std::move(owner), [then = std::move(then), result = work()]() mutable { then(std::move(result)); });
    }
  }).detach();
}

}  // namespace bedwise::platform
