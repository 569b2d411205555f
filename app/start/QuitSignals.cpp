/*
 * Carries a Unix signal into the Qt event loop: the handler writes the signal's number as one byte
 * into a socket pair, and a notifier reads it back and emits received().
 */
#include "app/start/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

#include "platform/LogCategories.h"

namespace bedwise::app {

namespace {

int signalPipe[2] = {-1, -1};  // [0] read on the UI thread, [1] written by the handler

void onSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<char>(signal);
  // Async-signal-safe: one write; a full pipe already holds a quit.
  (void)!::write(signalPipe[1], &byte, 1);
  // The interrupted code may be about to read errno, which the write can change.
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  // Non-blocking at both ends: the handler can't hang on a full buffer, and the read loop ends
  // once the bytes are drained.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
    qCWarning(lcUi) << "cannot watch for SIGTERM and SIGINT:" << strerror(errno);
    return;
  }
  notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) emit received(static_cast<unsigned char>(byte));
  });
  // Installed last, so the handler never runs without a pair to write to.
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace bedwise::app
