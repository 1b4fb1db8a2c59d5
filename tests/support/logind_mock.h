#pragma once
// logind of the test's own: python3-dbusmock's logind template with what the watch needs of the
// real one (logind_mock.py) on a private bus that stands in for the system bus. The test points
// DBUS_SYSTEM_BUS_ADDRESS at it, plays logind's part through the mock's own interface
// (org.freedesktop.DBus.Mock), and reads what the watch asked of logind in the mock's log.
#include <systemd/sd-bus.h>

#include <string>
#include <vector>

#include "support/private_bus.h"
#include "support/processes.h"

namespace e2e {

class logind_mock {
public:
    // The session's id ("2" by default, whose path logind escapes to .../session/_32), whether it
    // is active at the start, and whether GetSessionByPID finds it. Returns once logind is on the
    // bus; running() says whether it got there.
    struct settings {
        std::string session = "2";
        bool active = true;
        bool by_pid = true;
    };
    explicit logind_mock(const settings& given);
    ~logind_mock();
    logind_mock(const logind_mock&) = delete;
    logind_mock& operator=(const logind_mock&) = delete;

    bool running() const { return ready; }
    // DBUS_SYSTEM_BUS_ADDRESS=..., for the programs the test starts.
    std::string system_variable() const { return "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(); }

    // The Manager's PrepareForSleep(start), as logind sends it before sleep (true) and after resume.
    bool prepare_for_sleep(bool start);
    // The session's Active, changed with its PropertiesChanged, as when another session takes the
    // seat (false) or gives it back.
    bool set_active(bool active);

    // logind stops (SIGSTOP) and answers nothing more, until the test ends it.
    void pause();

    // Whether a line of the mock's log (each call to it, each signal it sent) contains the text.
    bool logged(const std::string& text) const;
    // The values of SetIdleHint in the order it was called.
    std::vector<bool> idle_hints() const;

private:
    private_bus bus;
    sd_bus* client = nullptr;
    std::string session_path;
    std::string log;
    process mock;
    bool ready = false;
    bool paused = false;
};

}  // namespace e2e
