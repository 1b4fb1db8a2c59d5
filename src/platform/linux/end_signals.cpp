// SIGTERM and SIGINT as a source of the event loop (end_signals.h).
#include "platform/linux/end_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/posix/event_loop.h"

namespace {

class end_signal_source final : public posix_host::event_source {
public:
    int descriptor() override { return signals; }

    void read() override {
        signalfd_siginfo signal{};
        // Only a whole siginfo counts; a failed or short read, such as EAGAIN on this nonblocking
        // descriptor, calls nothing.
        if (::read(signals, &signal, sizeof signal) == static_cast<ssize_t>(sizeof signal)) end();
    }

    int signals = -1;
    void (*end)() = nullptr;
};

end_signal_source source;

}  // namespace

namespace linux_host {

void watch_end_signals(void (*end)()) {
    // Stored before the early return, so a second call only replaces the callback and keeps the
    // one descriptor.
    source.end = end;
    if (source.signals >= 0) return;
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    // Blocked, the signals are queued for the signalfd instead of taking their default action.
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    source.signals = signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC);
    if (source.signals < 0) return;
    posix_host::main_loop().add_source(source);
}

}  // namespace linux_host
