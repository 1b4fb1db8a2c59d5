#include "programs/idle/saver_child.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/common/loss_reporter.h"
#include "programs/idle/watch_plan.h"

namespace idle {

saver_child::saver_child(std::string path, void (*on_end)(int)) : program(std::move(path)), ended(on_end) {}

bool saver_child::start() {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "vellomar: cannot start the saver: %s\n", std::strerror(errno));
        return false;
    }
    if (pid == 0) {
        // The watcher blocks its ending signals to read them from a descriptor and ignores
        // SIGPIPE; the saver takes them as usual, and ends with the watcher even when the watcher
        // is killed outright.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(0);
        // The watcher says in one line that the display is gone; the saver need not too.
        setenv(programs::loss_reporter_variable, std::to_string(parent).c_str(), 1);
        execl(program.c_str(), program.c_str(), "/s", static_cast<char*>(nullptr));
        std::fprintf(stderr, "vellomar: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
        _exit(255);
    }
    child = pid;
    pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        std::fprintf(stderr, "vellomar: cannot watch the saver: %s\n", std::strerror(errno));
        stop();
        return false;
    }
    return true;
}

void saver_child::stop() {
    if (child < 0) return;
    kill(child, SIGTERM);
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {}
    if (pidfd >= 0) close(pidfd);
    child = -1;
    pidfd = -1;
}

void saver_child::read() {
    if (child < 0) return;
    int raw = 0;
    if (waitpid(child, &raw, WNOHANG) != child) return;
    close(pidfd);
    child = -1;
    pidfd = -1;
    ended(status_of(raw));
}

}  // namespace idle
