// The yardstick for bench/startup.sh: a bare Qt Widgets window that shows and quits at its first
// event-loop turn, printing, like bedwise, the milliseconds since main() and the
// wall-clock moment of its first frame.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  QApplication app(argc, argv);
  QWidget window;
  window.resize(390, 844);
  window.show();
  QTimer::singleShot(0, &app, [started] {
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const auto epoch =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::printf("first-paint-ms %.1f\nfirst-paint-epoch-us %lld\n", ms, static_cast<long long>(epoch));
    QApplication::quit();
  });
  return QApplication::exec();
}
