#pragma once
// The saver the watcher shows: `vellomar /s`, the program beside this one, which decides between
// X11 and Wayland as it does when a user runs it. Its end is one more source of the loop, by a
// pidfd that becomes readable when the child exits.
#include <sys/types.h>

#include <string>

#include "platform/posix/event_loop.h"

namespace idle {

class saver_child final : public posix::event_source {
public:
    // on_end: called on the loop's thread with the child's exit status (128 + n for signal n).
    saver_child(std::string path, void (*on_end)(int status));

    // Starts the saver; false (with the reason on stderr) when it cannot.
    bool start();
    // Ends a running saver and waits for it, without reporting its end.
    void stop();

    int descriptor() override { return pidfd; }
    void read() override;

private:
    std::string program;
    void (*ended)(int);
    pid_t child = -1;
    int pidfd = -1;  // -1 while no saver runs: poll() passes over it
};

}  // namespace idle
