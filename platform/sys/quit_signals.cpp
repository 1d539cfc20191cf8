#include "platform/sys/quit_signals.h"

#include <signal.h>

#include <csignal>

namespace engine {

namespace {

volatile std::sig_atomic_t g_signalled = 0;
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onQuitSignal(int signal) {
    if (g_signalled) {
        // Asked twice: the first request did not get through, so the default
        // action (ending the process) takes over.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_signalled = 1;
}

}  // namespace

void catchQuitSignals() {
    for (int signal : kQuitSignals) {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        // Slow system calls go on after the handler, so that no read or write
        // fails half-way for the sake of a request to stop.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

bool quitSignalled() { return g_signalled != 0; }

}  // namespace engine
