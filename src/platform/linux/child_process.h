#pragma once
// A child process of a Linux program, started, watched and reaped in one unit: the idle watch's
// saver and the Wayland supervisor's saver of each output are each one. Its end is a source of
// the event loop, by a pidfd that becomes readable when the child exits; nothing else waits for
// children, so no SIGCHLD handling and no waitpid(-1) are needed.
//  [x] real: fork and exec, the child's pidfd, its reaping; the child takes the signals as usual
//      (none blocked, SIGPIPE, SIGTERM, SIGINT and SIGCHLD at their defaults) and ends with its
//      parent (SIGTERM), even one killed outright
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/posix/event_loop.h"

namespace linux_host {

class child_process final : public posix_host::event_source {
public:
    // on_end: called on the loop's thread with the child's exit status, an exit code or 128 + n for
    // signal n (as a shell gives it), once for each child that ends by itself or on ask_to_end.
    // It may destroy this object.
    child_process(posix_host::event_loop& events, std::function<void(int status)> on_end);
    ~child_process() override;
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    // Runs arguments[0] (a path) with the arguments, in this process's environment with the
    // entries ("NAME=value") set; false, with errno, when it cannot be run or watched.
    bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& entries = {});
    // SIGTERM to a running child; its end comes to ended as any other.
    void ask_to_end();
    // Ends a running child and waits for it, without calling ended.
    void stop();
    bool running() const { return pid > 0; }

    int descriptor() override { return pidfd; }
    void read() override;

private:
    void forget();

    posix_host::event_loop& loop;
    std::function<void(int)> ended;
    pid_t pid = -1;
    int pidfd = -1;
};

// A raw wait status as an exit status: the exit code, or 128 + n for signal n (255 for neither).
int status_of(int raw);

}  // namespace linux_host
