#pragma once
// The programs that the end-to-end tests start: each under `timeout`, so that none outlives a
// test that failed, and some as a system user of the tests' own, for the daemons and compositors
// that will not run as root.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

struct process {
    pid_t pid = -1;
};

// Starts argv[0] found on PATH, under `timeout` with the given limit, with extra environment
// entries ("NAME=value") over the test's own. stdout and stderr go to the files given, if any
// (both into one when the names are the same).
process spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
              std::chrono::seconds limit = 120s, const std::string& out_file = {}, const std::string& err_file = {});

// The exit status once the process has ended within the limit (128 + n after signal n), or
// nothing while it still runs.
std::optional<int> wait_for_exit(process& p, std::chrono::milliseconds limit);

// Ends the process if it still runs (SIGTERM, then SIGKILL) and reaps it.
void stop(process& p);

// The program that `timeout` runs for a process of spawn(), or -1 when there is none (yet).
pid_t program_pid(const process& p);

// Stops a process with SIGSTOP and returns once every thread of it has stopped, or after ten
// seconds. The kernel hands a process's SIGSTOP to one of its threads, which stops the others only
// when it next runs; on a loaded machine the others go on for milliseconds meanwhile, long enough
// to answer a request that the test meant to go unanswered.
void pause_process(pid_t pid);

// The processes that one started, in the order /proc lists them.
std::vector<pid_t> children_of(pid_t parent);

// The CPU time (user and system) a running process has used so far, or nothing once it is gone.
std::optional<std::chrono::milliseconds> cpu_time(pid_t pid);

// The file's bytes; empty when it cannot be read.
std::string file_bytes(const std::string& path);

// A new file below the temporary folder, its name starting with the stem given.
std::string temporary_file(const std::string& stem);

struct command_result {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs a command to its end, under `timeout`.
command_result run(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                   std::chrono::seconds limit = 30s);

// Makes the system user of that name when it does not exist yet; returns why it cannot run
// programs, or nothing when it can (a build root closed to others, mode 0700, lets no such user
// start one).
std::optional<std::string> make_saver_user(const std::string& user);

}  // namespace e2e
