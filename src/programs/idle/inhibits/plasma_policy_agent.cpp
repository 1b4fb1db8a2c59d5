// Plasma's power management's inhibits (plasma_policy_agent.h).
#include "programs/idle/inhibits/plasma_policy_agent.h"

namespace idle {
namespace {

// The agent's well-known name, which is also the interface its methods and InhibitionsChanged are
// on, and the source given to every inhibit this agent tells.
constexpr const char* agent_name = "org.kde.Solid.PowerManagement.PolicyAgent";
constexpr const char* agent_path = "/org/kde/Solid/PowerManagement/PolicyAgent";
// PowerDevil's PolicyAgent::RequiredPolicy: InterruptSession = 1, ChangeProfile = 2,
// ChangeScreenSettings = 4; only the last keeps the screen on.
constexpr std::uint32_t change_screen_settings = 4;

}  // namespace

// The owner watch and the InhibitionsChanged match are set before asking who owns the name, so an
// owner that comes or goes after the question is sent still reaches follow through owner_changed.
plasma_policy_agent::plasma_policy_agent(dbus_connection& on, listener& reports) : bus(on), to(reports) {
    owners = bus.watch_owners(std::string("arg0='") + agent_name + "'", owner_changed, this);
    sd_bus_slot* slot = nullptr;
    // No sender is given, so the match takes InhibitionsChanged from any sender on that path and
    // interface; inhibitions_changed keeps only the agent's own. If the match fails, changes stays
    // empty and the state is read only when the owner changes.
    if (sd_bus_match_signal_async(bus.get(), &slot, nullptr, agent_path, agent_name, "InhibitionsChanged",
                                  inhibitions_changed, nullptr, this) >= 0)
        changes.reset(slot);
    // After the matches, as the session manager's source does.
    asking_owner = bus.owner_of(agent_name, [this](const std::string& unique) { follow(unique); });
}

int plasma_policy_agent::owner_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    owner_change change;
    // An empty new owner means the agent left; follow then ends every inhibit it held.
    if (read_owner_change(signal, change)) static_cast<plasma_policy_agent*>(self)->follow(change.new_owner);
    return 0;
}

// The signal says what was added and which applications' went; the agent's answers that follow
// say what holds now.
int plasma_policy_agent::inhibitions_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& agent = *static_cast<plasma_policy_agent*>(self);
    const char* sender = sd_bus_message_get_sender(signal);
    // While no owner is known, every signal is ignored. A signal from any other sender cannot
    // cause a read either.
    if (!agent.owner.empty() && sender != nullptr && agent.owner == sender) agent.read_state();
    return 0;
}

// Resetting both call slots first lets go of the questions still out to the previous owner, so
// only answers from the owner now are acted on.
void plasma_policy_agent::follow(const std::string& unique) {
    owner = unique;
    asking_held.reset();
    listing.reset();
    if (owner.empty())
        report({});
    else
        read_state();
}

// Two steps: HasInhibition for ChangeScreenSettings first, and ListInhibitions only when it
// answers true. Dropping a listing still in flight, and replacing asking_held, keeps only the
// newest read alive.
void plasma_policy_agent::read_state() {
    listing.reset();
    const bus_method has{owner.c_str(), agent_path, agent_name, "HasInhibition"};
    asking_held = bus.call(
        has,
        [this](sd_bus_message* reply, const sd_bus_error* error) {
            int screen_kept_on = 0;
            // A failed call or a reply that is not one boolean changes nothing: the inhibits held
            // stay as they were.
            if (error != nullptr || sd_bus_message_read(reply, "b", &screen_kept_on) < 0) return;
            if (!screen_kept_on) return report({});
            // The listing's slot is kept in a member, so a later read_state or follow that resets
            // it drops this list before it reports.
            listing = bus.call({owner.c_str(), agent_path, agent_name, "ListInhibitions"},
                               [this](sd_bus_message* list, const sd_bus_error* failed) {
                                   // A failed list also leaves the held inhibits untouched, even
                                   // though HasInhibition said true.
                                   if (failed != nullptr || sd_bus_message_enter_container(list, 'a', "(ss)") < 0)
                                       return;
                                   std::map<std::string, inhibit> now;
                                   const char* application = nullptr;
                                   const char* reason = nullptr;
                                   // The read returns 0 at the end of the array, which ends the
                                   // loop.
                                   while (sd_bus_message_read(list, "(ss)", &application, &reason) > 0) {
                                       // The same application may hold several for the same reason.
                                       std::string key = std::string(application) + ": " + reason;
                                       // Example: three entries of "firefox" with reason "video"
                                       // become the keys "firefox: video", "firefox: video 2" and
                                       // "firefox: video 3".
                                       for (int n = 2; now.contains(key); ++n)
                                           key = std::string(application) + ": " + reason + " " + std::to_string(n);
                                       now[key] = {agent_name, key, application, reason};
                                   }
                                   report(std::move(now));
                               });
        },
        "u", change_screen_settings);
}

// Only keys are compared. With held {a, b} and now {b, c}, a is told ended, then c is told
// started, and b is not told again. Endings are always told before beginnings.
void plasma_policy_agent::report(std::map<std::string, inhibit> now) {
    for (const auto& [key, was] : held) {
        if (!now.contains(key)) to.inhibit_changed(was, false);
    }
    for (const auto& [key, is] : now) {
        if (!held.contains(key)) to.inhibit_changed(is, true);
    }
    held = std::move(now);
}

}  // namespace idle
