/*
 * Turns SIGTERM, SIGHUP and SIGINT into a quit of the Qt event loop through a self-pipe: the
 * handler writes one byte, and a socket notifier on the read end drains the pipe and calls quit().
 */
#include "ui/app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace ravelin {
namespace {

int g_wake_fds[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe wakes the loop.
extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_wake_fds[1], &byte, 1);
  errno = saved;
}

}  // namespace

void QuitOnTerminationSignals() {
  // A later call finds the pipe already open and does nothing.
  if (g_wake_fds[0] >= 0) return;
  if (::pipe2(g_wake_fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_wake_fds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    // The read end is non-blocking, so this loop drains every byte left by repeated signals and
    // then stops.
    while (::read(g_wake_fds[0], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace ravelin
