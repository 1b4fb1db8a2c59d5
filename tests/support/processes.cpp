/*
 * Starts, watches and ends the tests' child processes on Linux. spawn runs each program below
 * `timeout` through posix_spawnp and returns the pid of `timeout`. wait_for_exit and stop reap
 * that pid and set it to -1, so nothing acts on it twice. The /proc readers reach the real program
 * below `timeout`, and run joins spawn, wait_for_exit and stop around two temporary files.
 */
#include "support/processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

namespace fs = std::filesystem;

// Drops each inherited entry whose name, up to and including '=', begins an extra entry, then
// appends extra in its order: PATH=/bin inherited and PATH=/x given leave only PATH=/x.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra) replaced = replaced || x.rfind(name, 0) == 0;
        if (!replaced) entries.push_back(entry);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// Shell style: exit code 3 gives 3, death by signal 9 gives 137, and any other state gives -1.
int status_of(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// mkstemp fills in the X's and creates the file, which is closed at once so spawn can reopen it
// with O_TRUNC; on failure the name keeps its XXXXXX.
std::string temporary_file(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / ("vellomar-e2e-" + stem + "-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
}

process spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
              std::chrono::seconds limit, const std::string& out_file, const std::string& err_file) {
    // `timeout` sends SIGTERM at the limit and SIGKILL 5 s later; it passes on a SIGTERM of its own.
    std::vector<std::string> full = {"timeout", "-k", "5", std::to_string(limit.count())};
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    args.reserve(full.size() + 1);
    for (std::string& a : full) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = merged_environment(environment);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out_file.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // With the same name, stderr shares stdout's open file and offset, so the two streams
    // interleave instead of overwriting each other.
    if (!err_file.empty() && err_file == out_file) {
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else if (!err_file.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    process p;
    // posix_spawnp reports failure by its return value; pid -1 then means "no process" to every
    // function here.
    if (posix_spawnp(&p.pid, "timeout", &actions, nullptr, args.data(), envp.data()) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

std::optional<int> wait_for_exit(process& p, std::chrono::milliseconds limit) {
    if (p.pid <= 0) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int raw = 0;
        const pid_t done = ::waitpid(p.pid, &raw, WNOHANG);
        if (done == p.pid) {
            p.pid = -1;
            return status_of(raw);
        }
        // A waitpid error, such as a child already reaped, gives nothing at once and leaves pid
        // unchanged.
        if (done < 0 || std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child = 0; in >> child;) children.push_back(child);
    }
    return children;
}

void pause_process(pid_t pid) {
    if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) return;
    const auto all_stopped = [pid] {
        std::error_code error;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            const std::string stat = file_bytes((task.path() / "stat").string());
            // The state letter sits two places after the last ')', past the name and a blank. A
            // thread whose stat reads empty counts as stopped, and so does a process that has no
            // tasks left.
            const std::size_t state = stat.rfind(')');
            if (state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'T') return false;
        }
        return true;
    };
    for (const auto end = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < end && !all_stopped();)
        std::this_thread::sleep_for(1ms);
}

pid_t program_pid(const process& p) {
    if (p.pid <= 0) return -1;
    const std::vector<pid_t> children = children_of(p.pid);
    return children.empty() ? -1 : children.front();
}

std::optional<std::chrono::milliseconds> cpu_time(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (pid <= 0 || !std::getline(in, text)) return std::nullopt;
    // The name in parentheses may hold blanks; the fields after it count from the state, the
    // third field: utime and stime are the 14th and 15th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string v; fields >> v;) values.push_back(v);
    // values[0] is field 3, so utime is values[11] and stime is values[12]; 230 + 20 ticks at 100
    // per second give 2500 ms.
    if (values.size() < 13) return std::nullopt;
    const double ticks = std::stod(values[11]) + std::stod(values[12]);
    return std::chrono::milliseconds(
        static_cast<long long>(ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK))));
}

void stop(process& p) {
    if (p.pid <= 0) return;
    ::kill(p.pid, SIGTERM);
    if (wait_for_exit(p, 10s)) return;
    ::kill(p.pid, SIGKILL);
    int raw = 0;
    ::waitpid(p.pid, &raw, 0);
    p.pid = -1;
}

command_result run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   std::chrono::seconds limit) {
    const std::string out = temporary_file("out");
    const std::string err = temporary_file("err");
    process p = spawn(argv, environment, limit, out, err);
    // Waiting 10 s beyond limit covers the 5 s that `timeout` waits before SIGKILL; only after
    // that does stop end the process, and the status becomes -1.
    std::optional<int> status = wait_for_exit(p, limit + 10s);
    if (!status) {
        stop(p);
        status = -1;
    }
    command_result result{*status, file_bytes(out), file_bytes(err)};
    fs::remove(out);
    fs::remove(err);
    return result;
}

std::optional<std::string> make_saver_user(const std::string& user) {
    // A non-zero status from id -u is taken as a missing user. The runuser check follows either
    // way, since an existing user may still be unable to start programs.
    if (run({"id", "-u", user}).status != 0) {
        const command_result added = run({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                                          "--shell", "/usr/sbin/nologin", user});
        if (added.status != 0) return "useradd " + user + " failed: " + added.err;
    }
    const command_result can_run = run({"runuser", "-u", user, "--", "true"});
    if (can_run.status != 0) return "the user " + user + " cannot run programs on this machine: " + can_run.err;
    return std::nullopt;
}

}  // namespace e2e
