#pragma once
// The saver the watcher shows: `vellomar /s`, the program beside this one, which decides between
// X11 and Wayland as it does when a user runs it. It runs as a child process of the shared unit
// (platform/linux/child_process.h), whose end is one more source of the loop.
#include <string>

#include "platform/linux/child_process.h"

namespace idle {

class saver_child {
public:
    // on_end: called on the loop's thread with the child's exit status (128 + n for signal n).
    saver_child(std::string path, void (*on_end)(int status));

    // Starts the saver; false (with the reason on stderr) when it cannot.
    bool start();
    // Ends a running saver and waits for it, without reporting its end.
    void stop() { child.stop(); }

private:
    std::string program;
    linux_host::child_process child;
};

}  // namespace idle
