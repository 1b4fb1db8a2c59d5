// logind's idle block (logind_inhibits.h).
#include "programs/idle/inhibits/logind_inhibits.h"

#include <cstdint>
#include <cstring>

#include "programs/idle/shared/logind_properties.h"

namespace idle {
namespace {

constexpr const char* source_name = "logind";

// Whether a colon-separated list of inhibit kinds ("sleep:idle") names idle.
bool names_idle(const char* kinds) {
    // A null or empty list names nothing. For example, "sleep:idle" gives "sleep" (length 5), then
    // "idle" (length 4), which matches; "idler" does not.
    for (const char* at = kinds; at != nullptr && *at != '\0';) {
        const char* end = std::strchr(at, ':');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - at) : std::strlen(at);
        if (length == 4 && std::strncmp(at, "idle", 4) == 0) return true;
        at = end != nullptr ? end + 1 : nullptr;
    }
    return false;
}

// ListInhibitors' entries that block idle, by key: (what, who, why, mode, uid, pid) each.
std::map<std::string, inhibit> idle_blocks(sd_bus_message* list) {
    std::map<std::string, inhibit> blocks;
    // A reply that is not such an array, or an empty one, gives no blocks.
    if (sd_bus_message_enter_container(list, SD_BUS_TYPE_ARRAY, "(ssssuu)") <= 0) return blocks;
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    std::uint32_t uid = 0, pid = 0;
    // Only entries in block mode count; delay entries are skipped. Keys are by pid, so a second
    // entry from the same pid is dropped by emplace.
    while (sd_bus_message_read(list, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0)
        if (names_idle(what) && std::strcmp(mode, "block") == 0) {
            const std::string key = "pid " + std::to_string(pid);
            blocks.emplace(key, inhibit{source_name, key, who, why});
        }
    return blocks;
}

}  // namespace

// The match is added before the first read, so no change falls between them.
logind_inhibits::logind_inhibits(dbus_connection& on, listener& reports) : bus(on), to(reports) {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal_async(bus.get(), &slot, logind, manager_path, "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged", manager_changed, nullptr, this) >= 0)
        changes.reset(slot);
    // After the match: the answer is the block as it was after any change already signalled.
    read_block();
}

void logind_inhibits::read_block() {
    reading = bus.get_property(logind, manager_path, manager_interface, "BlockInhibited",
                               [this](sd_bus_message* reply, const sd_bus_error* error) {
                                   const char* blocked = nullptr;
                                   if (error == nullptr && sd_bus_message_read(reply, "v", "s", &blocked) >= 0)
                                       follow(blocked);
                               });
}

int logind_inhibits::manager_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& inhibits = *static_cast<logind_inhibits*>(self);
    const char* blocked = nullptr;
    // A new value is followed directly, and an invalidated one is read again. Signals about other
    // properties change nothing.
    switch (changed_property(signal, manager_interface, "BlockInhibited", 's', &blocked)) {
    case property_news::value:
        inhibits.follow(blocked);
        break;
    case property_news::invalidated:
        inhibits.read_block();
        break;
    case property_news::none:
        break;
    }
    return 0;
}

// A list asked for an older block is no longer wanted.
void logind_inhibits::follow(const char* blocked) {
    // Drops any list still in flight for an older value.
    listing.reset();
    if (names_idle(blocked))
        list();
    else
        settle({});
}

// Where the list names no inhibitor of idle, the block is still one.
void logind_inhibits::list() {
    listing = bus.call({logind, manager_path, manager_interface, "ListInhibitors"},
                       [this](sd_bus_message* reply, const sd_bus_error* error) {
                           std::map<std::string, inhibit> now;
                           if (error == nullptr) now = idle_blocks(reply);
                           // A failed call, or a list with no idle blockers, still yields one
                           // keyless inhibit, so the block itself is held.
                           if (now.empty()) now.emplace("", inhibit{source_name, {}, {}, {}});
                           settle(std::move(now));
                       });
}

// Ended holds are told before new ones. For example, with pid 10 held and a list of pid 10 and pid
// 20, only pid 20 is told as held.
void logind_inhibits::settle(std::map<std::string, inhibit> now) {
    for (const auto& [key, was] : held)
        if (now.find(key) == now.end()) to.inhibit_changed(was, false);
    for (const auto& [key, is] : now)
        if (held.find(key) == held.end()) to.inhibit_changed(is, true);
    held = std::move(now);
}

}  // namespace idle
