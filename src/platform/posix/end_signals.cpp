// SIGTERM and SIGINT as a source of the message loop (end_signals.h).
#include "platform/posix/end_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/posix/event_loop.h"

namespace {

class end_signal_source final : public posix::event_source {
public:
    int descriptor() override { return signals; }

    void read() override {
        signalfd_siginfo signal{};
        // Only a whole siginfo counts; a failed or short read on this nonblocking descriptor ends
        // no window.
        if (::read(signals, &signal, sizeof signal) == static_cast<ssize_t>(sizeof signal)) end_windows();
    }

    int signals = -1;
    void (*end_windows)() = nullptr;
};

end_signal_source source;

}  // namespace

namespace posix {

void watch_end_signals(void (*end_windows)()) {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    // Blocking keeps the signals pending for the signalfd instead of their default action ending
    // the process.
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    source.signals = signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC);
    if (source.signals < 0) return;
    // Set only once the signalfd exists; if it cannot be made, the signals stay blocked and no
    // source is added.
    source.end_windows = end_windows;
    main_loop().add_source(source);
}

}  // namespace posix
