// The session-end signals, seen only by the loop.
#include "platform/loop/session_signals.h"

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Main thread only.
int signal_fd = -1;
bool signals_blocked = false;
// Holds a mask only while signals_blocked is true.
sigset_t previous_signal_mask;
bool signal_ready = false;

} // namespace

bool session_signals_open() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGINT);
    signals_blocked = pthread_sigmask(SIG_BLOCK, &signals, &previous_signal_mask) == 0;
    // Blocking comes first, since a signalfd delivers only blocked signals; unblocked, they would
    // take their usual action. If this fails, the signals stay blocked until
    // session_signals_close.
    signal_fd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    return signal_fd >= 0;
}

void session_signals_close() {
    if (signal_fd >= 0)
        close(signal_fd);
    signal_fd = -1;
    // A signal still pending when the mask is restored takes its usual action then.
    if (signals_blocked)
        pthread_sigmask(SIG_SETMASK, &previous_signal_mask, nullptr);
    signals_blocked = false;
    signal_ready = false;
}

int session_signal_fd() {
    return signal_fd;
}

void mark_session_signal_ready() {
    signal_ready = true;
}

bool session_signal_ready() {
    return signal_ready;
}

bool take_session_signal(int& signal_number) {
    signal_ready = false;
    signalfd_siginfo info;
    bool got = false;
    // Several waiting signals are used up by one call. signal_number is left untouched when there
    // is none.
    while (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        got = true;
        signal_number = static_cast<int>(info.ssi_signo);
    }
    return got;
}
