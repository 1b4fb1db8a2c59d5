/*
 * Runs python3-dbusmock's logind template on a private bus and waits until org.freedesktop.login1
 * has an owner there. The test then drives the mock through its org.freedesktop.DBus.Mock
 * interface and reads back its log. The constructor builds the bus, the client connection and the
 * mock in that order, and every later call uses that client and the escaped session path. The
 * mock's output goes to one temporary file, which logged() and idle_hints() scan as text and the
 * destructor removes.
 */
#include "support/logind_mock.h"

#include <signal.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "support/wait_until.h"

namespace e2e {
namespace {

constexpr const char* logind = "org.freedesktop.login1";
constexpr const char* mock_interface = "org.freedesktop.DBus.Mock";

// The session's path as logind makes it (sd_bus_path_encode): each character other than a letter,
// or a digit after the first, as _ and its hex code.
std::string escaped_path(const std::string& id) {
    std::string out = "/org/freedesktop/login1/session/";
    for (std::size_t i = 0; i < id.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        // A digit is kept only after the first character: "2" becomes _32 because '2' is 0x32,
        // while "c2" stays c2.
        if (std::isalpha(c) || (std::isdigit(c) && i > 0)) {
            out += static_cast<char>(c);
        } else {
            char code[4];
            // An unsigned char always prints as two hex digits, so the underscore, two digits and
            // the terminating null fill code exactly.
            std::snprintf(code, sizeof code, "_%02x", c);
            out += code;
        }
    }
    return out;
}

}  // namespace

logind_mock::logind_mock(const settings& given) : session_path(escaped_path(given.session)) {
    // With no bus, client stays null and ready stays false, so running() reports the failure and
    // the destructor has no log to remove.
    if (bus.address().empty()) return;
    client = bus.connect();
    if (client == nullptr) return;
    log = temporary_file("logind-mock");
    // Passed to the template as JSON, for example {"session": "2", "active": true, "by_pid":
    // true}.
    const std::string parameters = std::string("{\"session\": \"") + given.session +
                                   "\", \"active\": " + (given.active ? "true" : "false") +
                                   ", \"by_pid\": " + (given.by_pid ? "true" : "false") + "}";
    // Debian's python3-dbusmock is the system Python's, whatever python3 PATH finds first.
    mock =
        spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", LOGIND_MOCK_TEMPLATE, "-p", parameters},
              {system_variable()}, 600s, log, log);
    // GetNameOwner fails until the mock owns the name. The poll also ends if the mock exits, so
    // the exit is checked again afterwards, and ready is true only when the name appeared while
    // the mock still runs.
    ready = support::wait_until([this] {
                return sd_bus_call_method(client, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", "GetNameOwner", nullptr, nullptr, "s", logind) >= 0 ||
                       wait_for_exit(mock, 0ms).has_value();
            }) &&
            !wait_for_exit(mock, 0ms).has_value();
}

// A stopped mock takes SIGTERM only once it runs again.
logind_mock::~logind_mock() {
    if (paused) ::kill(program_pid(mock), SIGCONT);
    stop(mock);
    sd_bus_flush_close_unref(client);
    if (!log.empty()) std::filesystem::remove(log);
}

bool logind_mock::prepare_for_sleep(bool start) {
    // For "sssav", EmitSignal takes the interface, the signal name, the signal's signature, and
    // then one variant per argument; here that is a single boolean.
    return sd_bus_call_method(client, logind, "/org/freedesktop/login1", mock_interface, "EmitSignal", nullptr, nullptr,
                              "sssav", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", 1, "b",
                              static_cast<int>(start)) >= 0;
}

bool logind_mock::set_active(bool active) {
    sd_bus_message* call = nullptr;
    // The && chain stops at the first failing step, and call is released below whichever step
    // failed.
    bool sent = sd_bus_message_new_method_call(client, &call, logind, session_path.c_str(), mock_interface,
                                               "UpdateProperties") >= 0 &&
                sd_bus_message_append(call, "sa{sv}", "org.freedesktop.login1.Session", 1, "Active", "b",
                                      static_cast<int>(active)) >= 0 &&
                sd_bus_call(client, call, 0, nullptr, nullptr) >= 0;
    sd_bus_message_unref(call);
    return sent;
}

void logind_mock::pause() {
    // Setting paused makes the destructor send SIGCONT before stop().
    pause_process(program_pid(mock));
    paused = true;
}

// Reads the whole log again on each call, so it also sees lines written since the last check.
bool logind_mock::logged(const std::string& text) const { return file_bytes(log).find(text) != std::string::npos; }

std::vector<bool> logind_mock::idle_hints() const {
    std::istringstream lines(file_bytes(log));
    std::vector<bool> hints;
    for (std::string line; std::getline(lines, line);) {
        // Each matching line adds one value in log order: a True line followed by a False line
        // gives {true, false}.
        if (line.find(" SetIdleHint True") != std::string::npos) hints.push_back(true);
        if (line.find(" SetIdleHint False") != std::string::npos) hints.push_back(false);
    }
    return hints;
}

}  // namespace e2e
