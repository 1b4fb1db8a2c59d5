#include "programs/idle/idle_sources.h"

#include <cstdio>

#include "programs/idle/idle_time/gnome_idle_monitor.h"
#include "programs/idle/idle_time/wayland_idle_source.h"
#include "programs/idle/idle_time/x11_idle_source.h"
#include "programs/idle/inhibits/session_bus_inhibits.h"
#include "programs/idle/logind_sources.h"

namespace idle {

namespace {

using opener = std::unique_ptr<idle_source> (*)(listener&, std::uint32_t, std::string&);

// ext_idle_notifier_v1 and org_kde_kwin_idle share the Wayland connection, whose source prefers
// the first; GNOME's idle monitor comes before IDLETIME, which GNOME on Xorg has too.
constexpr opener idle_openers[] = {
    open_wayland_idle,
    open_gnome_idle,
    open_x11_idle,
};

}  // namespace

opened_sources open_sources(posix::event_loop& loop, listener& to, std::uint32_t milliseconds) {
    opened_sources opened;
    std::string reasons;
    for (const opener open : idle_openers) {
        std::string why_not;
        if (auto source = open(to, milliseconds, why_not)) {
            opened.idle = source.get();
            opened.sources.push_back(std::move(source));
            break;
        }
        reasons += (reasons.empty() ? "" : ", ") + why_not;
    }
    if (opened.sources.empty()) {
        opened.missing = "vellomar: no source of idle time: " + reasons;
        return opened;
    }
    // Before the inhibit sources, which may tell of inhibits held already.
    std::fprintf(stderr, "vellomar: idle source %s, idle time %u s\n", opened.idle->name(), milliseconds / 1000);
    if (auto inhibits = open_session_bus_inhibits(to)) opened.sources.push_back(std::move(inhibits));
    if (auto logind = open_logind(to)) opened.sources.push_back(std::move(logind));
    for (const auto& source : opened.sources) loop.add_source(*source);
    return opened;
}

}  // namespace idle
