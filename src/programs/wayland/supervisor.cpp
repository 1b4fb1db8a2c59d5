#include "programs/wayland/supervisor.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/wayland/wayland_backend.h"
#include "programs/wayland/supervisor_plan.h"

extern char** environ;

namespace supervisor {

namespace {

pid_t start_child(const std::string& program, mode m, const std::string& output) {
    std::string argv0 = program;
    std::string word = mode_word(m);
    std::string name = output;
    char* argv[] = {argv0.data(), word.data(), name.data(), nullptr};
    // The child gets the signals' usual handling and no blocked ones.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    if (pid < 0) std::fprintf(stderr, "vellomar: cannot start the saver for the output %s\n", output.c_str());
    return pid;
}

struct child {
    pid_t pid;
    wayland::output_description output;  // as it was when the child started
};

struct family {
    std::map<std::string, child> by_output;  // the children of outputs that are there
    std::set<pid_t> leaving;                 // children whose output went or changed, being ended

    void end_all() {
        for (const auto& [output, c] : by_output) {
            kill(c.pid, SIGTERM);
            leaving.insert(c.pid);
        }
        by_output.clear();
        for (const pid_t pid : leaving) waitpid(pid, nullptr, 0);
        leaving.clear();
    }
};

bool present(const std::vector<wayland::output_description>& outputs, const std::string& name) {
    return std::any_of(outputs.begin(), outputs.end(),
                       [&name](const wayland::output_description& o) { return o.name == name; });
}

// Ends and starts children as follow() decides for the outputs there are now.
void follow_outputs(family& children, mode m, const std::string& program) {
    running started;
    for (const auto& [name, c] : children.by_output) started.emplace(name, c.output);
    const changes decided = follow(started, wayland::outputs());
    for (const std::string& name : decided.to_end) {
        const pid_t pid = children.by_output.at(name).pid;
        kill(pid, SIGTERM);
        children.leaving.insert(pid);
        children.by_output.erase(name);
    }
    for (const wayland::output_description& output : decided.to_start) {
        const pid_t pid = start_child(program, m, output.name);
        if (pid > 0) children.by_output.emplace(output.name, child{pid, output});
    }
}

}  // namespace

const char* mode_word(mode m) { return m == mode::full_screen ? "full-screen" : "background"; }

int supervise(mode m, const std::string& program) {
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, SIGTERM);
    sigaddset(&watched, SIGINT);
    sigprocmask(SIG_BLOCK, &watched, nullptr);
    const int signals = signalfd(-1, &watched, SFD_CLOEXEC);
    // The children compare it with their parent, to end at once when it has died already.
    setenv(supervisor_variable, std::to_string(getpid()).c_str(), 1);

    family children;
    for (;;) {
        follow_outputs(children, m, program);
        pollfd ready[] = {{wayland::connection_descriptor(), POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) continue;
        // A lost compositor ends the process here with 255; the children see it too.
        wayland::dispatch();
        if ((ready[1].revents & POLLIN) == 0) continue;
        signalfd_siginfo signal{};
        if (read(signals, &signal, sizeof signal) != static_cast<ssize_t>(sizeof signal)) continue;
        if (signal.ssi_signo == SIGTERM || signal.ssi_signo == SIGINT) {
            children.end_all();
            return 0;
        }
        int raw = 0;
        for (pid_t ended; (ended = waitpid(-1, &raw, WNOHANG)) > 0;) {
            const bool was_being_ended = children.leaving.erase(ended) > 0;
            const auto own = std::find_if(children.by_output.begin(), children.by_output.end(),
                                          [ended](const auto& entry) { return entry.second.pid == ended; });
            std::optional<std::string> own_output;
            if (own != children.by_output.end()) own_output = own->first;
            // A child whose output has just gone ends too; the compositor told us of the output
            // before it answers this.
            if (!was_being_ended && own_output) wayland::sync();
            const verdict v =
                judge_end(was_being_ended, own_output, own_output && present(wayland::outputs(), *own_output));
            if (v == verdict::nothing) continue;
            if (v == verdict::forget) {
                children.by_output.erase(own);
                continue;
            }
            const int status = status_of(raw);
            if (status != 0) {
                std::fprintf(stderr, "vellomar: the saver on the output %s ended with status %d\n", own->first.c_str(),
                             status);
            }
            children.by_output.erase(own);
            children.end_all();
            return status;
        }
    }
}

}  // namespace supervisor
