// The child unit on a real event loop, with real children (/bin/sh): the status each end gives,
// as a shell gives it, the environment and the signals the child starts with, a program that
// cannot run, a stop that reports nothing, and a child that ends with its parent.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/child_process.h"
#include "platform/posix/event_loop.h"
#include "support/far_end.h"

namespace {

using namespace std::chrono_literals;
using steady = posix_host::event_loop::clock;

constexpr const char* shell = "/bin/sh";

// The status the child's end reports on the loop, or nothing by the far moment.
std::optional<int> status_of_run(const std::string& script, const std::vector<std::string>& entries = {}) {
    posix_host::event_loop loop;
    far_end guard(loop, -1);
    loop.add_source(guard);
    std::optional<int> status;
    linux_host::child_process child(loop, [&](int s) {
        status = s;
        loop.end(0);
    });
    if (!child.start({shell, "-c", script}, entries)) return std::nullopt;
    loop.run();
    return status;
}

// The parent blocks SIGTERM and ignores SIGPIPE, as the idle watch and the supervisor do; the
// child must take both as usual, or a shell that signals itself would go on to exit 0.
TEST(child_process, each_end_gives_the_status_a_shell_gives_with_the_signals_at_their_usual_handling) {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &term, &before);
    const auto pipe_before = signal(SIGPIPE, SIG_IGN);
    const struct {
        const char* script;
        std::vector<std::string> entries;
        int status;
    } cases[] = {
        {"exit 0", {}, 0},
        {"exit 3", {}, 3},
        {"exit 255", {}, 255},
        {"exit $CODE", {"CODE=7"}, 7},
        {"kill -TERM $$; exit 0", {}, 128 + SIGTERM},
        {"kill -PIPE $$; exit 0", {}, 128 + SIGPIPE},
        {"kill -KILL $$; exit 0", {}, 128 + SIGKILL},
    };
    for (const auto& c : cases) EXPECT_EQ(status_of_run(c.script, c.entries), c.status) << c.script;
    signal(SIGPIPE, pipe_before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(child_process, a_program_that_cannot_run_is_a_start_that_fails_with_its_reason) {
    posix_host::event_loop loop;
    bool ended = false;
    linux_host::child_process child(loop, [&](int) { ended = true; });
    errno = 0;
    EXPECT_FALSE(child.start({"/nonexistent/vellomar"}));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(ended);
}

// The child names itself in a file, so that the test can see it end.
pid_t started_pid(const std::string& file) {
    const auto end = steady::now() + 60s;
    while (steady::now() < end) {
        std::ifstream in(file);
        pid_t pid = 0;
        if (in >> pid && pid > 0) return pid;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// Gone, or a zombie that no one has reaped yet.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    return line.substr(line.rfind(')') + 2, 1) == "Z";
}

bool ends_within_a_minute(pid_t pid) {
    const auto end = steady::now() + 60s;
    while (steady::now() < end) {
        if (ended(pid)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::string temporary_path(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()))).string();
}

TEST(child_process, stop_ends_and_reaps_the_child_without_reporting_its_end) {
    const std::string file = temporary_path("child_stop_");
    posix_host::event_loop loop;
    bool reported = false;
    linux_host::child_process child(loop, [&](int) { reported = true; });
    ASSERT_TRUE(child.start({shell, "-c", "echo $$ > " + file + "; exec sleep 600"}));
    const pid_t pid = started_pid(file);
    ASSERT_GT(pid, 0);
    child.stop();
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(reported);
    // Reaped: no longer this process's child.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    std::filesystem::remove(file);
}

// A parent killed outright ends no child itself: the child ends with it all the same.
TEST(child_process, a_child_ends_when_its_parent_is_killed) {
    const std::string file = temporary_path("child_orphan_");
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        posix_host::event_loop loop;
        linux_host::child_process child(loop, [](int) {});
        if (!child.start({shell, "-c", "echo $$ > " + file + "; exec sleep 600"})) _exit(1);
        pause();
        _exit(0);
    }
    const pid_t orphan = started_pid(file);
    kill(parent, SIGKILL);
    ASSERT_EQ(waitpid(parent, nullptr, 0), parent);
    ASSERT_GT(orphan, 0);
    EXPECT_TRUE(ends_within_a_minute(orphan)) << "the child " << orphan << " runs on";
    if (!ended(orphan)) kill(orphan, SIGKILL);
    std::filesystem::remove(file);
}

}  // namespace
