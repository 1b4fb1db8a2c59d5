// GNOME's session manager's inhibitors (gnome_session_inhibitors.h).
#include "programs/idle/inhibits/gnome_session_inhibitors.h"

namespace idle {
namespace {

constexpr const char* inhibitor_interface = "org.gnome.SessionManager.Inhibitor";

}  // namespace

// Releases the GetInhibitors call's slot and, with pending, every per-inhibitor call's slot and
// the waiting callback.
void gnome_session_inhibitors::cancel() {
    asking.reset();
    pending.reset();
}

void gnome_session_inhibitors::list(const std::string& manager, listed done) {
    cancel();
    pending = std::make_unique<in_flight>();
    pending->done = std::move(done);
    asking = bus.call({manager.c_str(), gnome_manager_path, gnome_manager_name, "GetInhibitors"},
                      [this, manager](sd_bus_message* reply, const sd_bus_error* error) {
                          std::vector<std::string> paths;
                          if (error == nullptr && sd_bus_message_enter_container(reply, 'a', "o") >= 0) {
                              const char* path = nullptr;
                              while (sd_bus_message_read(reply, "o", &path) > 0) paths.emplace_back(path);
                          } else {
                              // done is moved out before pending is reset, since the reset
                              // destroys it. pending is cleared before done runs, so listing() is
                              // already false when done runs.
                              const listed unlisted = std::move(pending->done);
                              pending.reset();
                              return unlisted(std::nullopt);
                          }
                          describe(manager, std::move(paths));
                      });
}

void gnome_session_inhibitors::describe(const std::string& manager, std::vector<std::string> paths) {
    in_flight& now = *pending;
    now.found.resize(paths.size());
    // Three calls per inhibitor. For example, two paths give 6, and answered counts one down for
    // every reply, errors included.
    now.unanswered = static_cast<int>(paths.size() * 3);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        now.found[i].path = paths[i];
        const auto ask = [&](const char* member, auto read) {
            now.calls.push_back(bus.call({manager.c_str(), paths[i].c_str(), inhibitor_interface, member},
                                         [this, i, read](sd_bus_message* reply, const sd_bus_error* error) {
                                             // An answer with an error leaves the field at its
                                             // default; flags of 0 keep that inhibitor out of the
                                             // result.
                                             if (error == nullptr) read(reply, pending->found[i]);
                                             answered();
                                         }));
        };
        ask("GetFlags", [](sd_bus_message* reply, inhibitor& in) { sd_bus_message_read(reply, "u", &in.flags); });
        ask("GetAppId", [](sd_bus_message* reply, inhibitor& in) {
            const char* application = nullptr;
            if (sd_bus_message_read(reply, "s", &application) >= 0) in.application = application;
        });
        ask("GetReason", [](sd_bus_message* reply, inhibitor& in) {
            const char* reason = nullptr;
            if (sd_bus_message_read(reply, "s", &reason) >= 0) in.reason = reason;
        });
    }
    // With no paths, one call takes unanswered from 0 to -1, which is not above 0, so done gets an
    // empty map.
    if (paths.empty()) answered();
}

void gnome_session_inhibitors::answered() {
    if (--pending->unanswered > 0) return;
    std::map<std::string, inhibit> idle;
    for (const inhibitor& in : pending->found) {
        // Only inhibitors with the idle bit set are kept, keyed by object path.
        if (in.flags & gnome_inhibit_idle) idle[in.path] = {"gnome-session", in.path, in.application, in.reason};
    }
    const listed done = std::move(pending->done);
    // Reset before done runs, so a new list started from inside done is not destroyed by this
    // reset.
    pending.reset();
    done(std::move(idle));
}

}  // namespace idle
