// A child process watched through a pidfd (child_process.h).
#include "platform/linux/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

extern char** environ;

namespace linux_host {

namespace {

// What the child resets before it runs the program: its parent may block these to read them
// from a descriptor, or ignore SIGPIPE.
constexpr int defaults[] = {SIGPIPE, SIGTERM, SIGINT, SIGCHLD};

// This process's environment with the entries set, replacing those of the same names.
std::vector<std::string> environment_with(const std::vector<std::string>& entries) {
    std::vector<std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : entries) replaced = replaced || x.starts_with(name);
        if (!replaced) all.emplace_back(entry);
    }
    all.insert(all.end(), entries.begin(), entries.end());
    return all;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, between fork and exec, where a parent with threads allows only calls that are
// safe in a signal handler: everything it needs was made before the fork. An exec that fails
// writes its errno to report.
[[noreturn]] void become(char* const* argv, char* const* envp, pid_t parent, int report) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    for (const int s : defaults) sigaction(s, &usual, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent died before the line above: no one is left to watch this child.
    if (getppid() != parent) _exit(0);
    execve(argv[0], argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(255);
}

}  // namespace

child_process::child_process(posix_host::event_loop& events, std::function<void(int)> on_end)
    : loop(events), ended(std::move(on_end)) {}

child_process::~child_process() { stop(); }

bool child_process::start(const std::vector<std::string>& arguments, const std::vector<std::string>& entries) {
    if (running() || arguments.empty()) {
        errno = EINVAL;
        return false;
    }
    std::vector<std::string> argument_strings = arguments;
    std::vector<std::string> environment = environment_with(entries);
    const std::vector<char*> argv = pointers_to(argument_strings);
    const std::vector<char*> envp = pointers_to(environment);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) become(argv.data(), envp.data(), parent, report[1]);
    const int fork_error = errno;
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        errno = fork_error;
        return false;
    }
    // The exec closes the pipe; a failed one says why first.
    int exec_error = 0;
    ssize_t got = 0;
    while ((got = ::read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {}
    close(report[0]);
    pid = child;
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        stop();
        errno = exec_error;
        return false;
    }
    pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidfd < 0) {
        const int error = errno;
        stop();
        errno = error;
        return false;
    }
    loop.add_source(*this);
    return true;
}

void child_process::ask_to_end() {
    if (running()) kill(pid, SIGTERM);
}

void child_process::stop() {
    if (!running()) return;
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    forget();
}

void child_process::forget() {
    if (pidfd >= 0) {
        loop.remove_source(*this);
        close(pidfd);
    }
    pid = -1;
    pidfd = -1;
}

void child_process::read() {
    int raw = 0;
    if (!running() || waitpid(pid, &raw, WNOHANG) != pid) return;
    forget();
    // The call may end this object: nothing of it is touched after.
    const std::function<void(int)> call = ended;
    call(status_of(raw));
}

int status_of(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return 255;
}

}  // namespace linux_host
