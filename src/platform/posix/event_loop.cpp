// The event loop of every Linux program (event_loop.h).
//  [~] emulated: the wait, one poll() over the sources' descriptors, or over none, for a moment
//      alone, while no source is added
#include "platform/posix/event_loop.h"

#include <algorithm>

namespace posix_host {

void event_loop::add_source(event_source& source) { sources.push_back(&source); }

// In the middle of a pass the slot is emptied, not erased, so that the sources after it keep
// their places and are not passed over.
void event_loop::remove_source(event_source& source) {
    if (passes > 0) {
        std::replace(sources.begin(), sources.end(), &source, static_cast<event_source*>(nullptr));
    } else {
        std::erase(sources, &source);
    }
}

void event_loop::read_sources() {
    ++passes;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] != nullptr) sources[i]->read();
    }
    if (--passes == 0) std::erase(sources, nullptr);
}

// Until a source's descriptor has something or the moment has come.
void event_loop::wait(std::optional<clock::time_point> until) {
    ++passes;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] != nullptr) sources[i]->before_wait();
    }
    watched.clear();
    for (event_source* source : sources) {
        if (source == nullptr) {
            watched.push_back({-1, 0, 0});
            continue;
        }
        watched.push_back({source->descriptor(), source->events(), 0});
        if (const std::optional<clock::time_point> wake = source->wake_at(); wake && (!until || *wake < *until))
            until = wake;
    }
    const int milliseconds = !until
                                 ? -1
                                 : static_cast<int>(std::max<std::chrono::milliseconds::rep>(
                                       0, std::chrono::ceil<std::chrono::milliseconds>(*until - clock_now()).count()));
    const int ready = poll(watched.data(), watched.size(), milliseconds);
    for (std::size_t i = 0; i < watched.size(); ++i) {
        if (sources[i] != nullptr) sources[i]->after_wait(ready > 0 && watched[i].revents != 0);
    }
    if (--passes == 0) std::erase(sources, nullptr);
}

int event_loop::run() {
    for (;;) {
        read_sources();
        if (ended) {
            const int code = *ended;
            ended.reset();
            return code;
        }
        wait(std::nullopt);
    }
}

event_loop& main_loop() {
    static event_loop loop;
    return loop;
}

}  // namespace posix_host
