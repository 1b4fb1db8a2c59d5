#include "programs/wayland/supervisor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/child_process.h"
#include "platform/linux/end_signals.h"
#include "platform/posix/event_loop.h"
#include "platform/wayland/wayland_backend.h"
#include "programs/wayland/supervisor_plan.h"

namespace supervisor {

namespace {

struct child {
    child(wayland::output_description shown_on, const std::function<void(child*, int)>& ended)
        : output(std::move(shown_on)),
          process(posix_host::main_loop(), [this, ended](int status) { ended(this, status); }) {}

    wayland::output_description output;  // as it was when the child started
    linux_host::child_process process;
};

bool present(const std::vector<wayland::output_description>& outputs, const std::string& name) {
    return std::any_of(outputs.begin(), outputs.end(),
                       [&name](const wayland::output_description& o) { return o.name == name; });
}

// The children, and a source of the loop without a descriptor: added after the compositor's
// connection, it is read after it, and follows the outputs as the compositor's events left them.
class family final : public posix_host::event_source {
public:
    family(mode m, std::string path) : saver_mode(m), program(std::move(path)) {}

    int descriptor() override { return -1; }
    void read() override { follow_outputs(); }

    // Ends every child and waits for them all.
    void end_all() {
        for (auto& [output, c] : by_output) leaving.push_back(std::move(c));
        by_output.clear();
        for (const std::unique_ptr<child>& c : leaving) c->process.ask_to_end();
        for (const std::unique_ptr<child>& c : leaving) c->process.stop();
        leaving.clear();
    }

private:
    // Ends and starts children as follow() decides for the outputs there are now.
    void follow_outputs() {
        running started;
        for (const auto& [name, c] : by_output) started.emplace(name, c->output);
        const changes decided = follow(started, wayland::outputs());
        for (const std::string& name : decided.to_end) {
            const auto going = by_output.find(name);
            going->second->process.ask_to_end();
            leaving.push_back(std::move(going->second));
            by_output.erase(going);
        }
        for (const wayland::output_description& output : decided.to_start) start(output);
    }

    void start(const wayland::output_description& output) {
        auto c = std::make_unique<child>(output, [this](child* which, int status) { ended(which, status); });
        const std::string supervisor_entry = std::string(supervisor_variable) + "=" + std::to_string(getpid());
        if (!c->process.start({program, mode_word(saver_mode), output.name}, {supervisor_entry})) {
            std::fprintf(stderr, "vellomar: cannot start the saver for the output %s: %s\n", output.name.c_str(),
                         std::strerror(errno));
            return;
        }
        by_output.emplace(output.name, std::move(c));
    }

    // On the loop's thread, from the child's own read: the child may be ended here.
    void ended(child* which, int status) {
        const auto was_leaving =
            std::find_if(leaving.begin(), leaving.end(), [which](const auto& c) { return c.get() == which; });
        const bool was_being_ended = was_leaving != leaving.end();
        const auto own = std::find_if(by_output.begin(), by_output.end(),
                                      [which](const auto& entry) { return entry.second.get() == which; });
        std::optional<std::string> own_output;
        if (own != by_output.end()) own_output = own->first;
        // A child whose output has just gone ends too; the compositor told us of the output before
        // it answers this.
        if (!was_being_ended && own_output) wayland::sync();
        const bool still_there = own_output && present(wayland::outputs(), *own_output);
        const verdict v = judge_end(was_being_ended, own_output, still_there);
        if (was_being_ended) leaving.erase(was_leaving);
        if (v == verdict::nothing) return;
        by_output.erase(own);
        if (v == verdict::forget) return;
        if (status != 0) {
            std::fprintf(stderr, "vellomar: the saver on the output %s ended with status %d\n", own_output->c_str(),
                         status);
        }
        end_all();
        posix_host::main_loop().end(status);
    }

    mode saver_mode;
    std::string program;
    std::map<std::string, std::unique_ptr<child>> by_output;  // the children of outputs that are there
    std::vector<std::unique_ptr<child>> leaving;              // children whose output went or changed, being ended
};

family* children = nullptr;

// SIGTERM and SIGINT end the children, and the supervisor with 0.
void end_children() {
    children->end_all();
    posix_host::main_loop().end(0);
}

}  // namespace

const char* mode_word(mode m) { return m == mode::full_screen ? "full-screen" : "background"; }

int supervise(mode m, const std::string& program) {
    static family saver_family(m, program);
    children = &saver_family;
    linux_host::watch_end_signals(end_children);
    posix_host::main_loop().add_source(saver_family);
    return posix_host::main_loop().run();
}

}  // namespace supervisor
