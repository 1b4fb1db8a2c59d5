// The idle watch's D-Bus connection as a source of the loop, on a dbus-daemon of the test's own: a
// call's answer, a stopped peer's timeout and a cancelled call each come, or do not, through the
// loop's own wait. A source of the test's own queues "late" after 20 s, before the connection's
// read, so that a wait that misses sd-bus's timeout fails the case rather than passes it late.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/posix/event_loop.h"
#include "programs/idle/shared/dbus_connection.h"
#include "support/private_bus.h"
#include "support/processes.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

constexpr std::uintptr_t late = 0;
constexpr std::uintptr_t answered = 'a';
constexpr std::uintptr_t timed_out = 't';

// What came first, and of which call (0: none, the deadline).
struct first_news {
    std::uintptr_t outcome = late;
    std::uintptr_t call = 0;
};

class deadline final : public posix_host::event_source {
public:
    deadline(posix_host::event_loop& target, steady::time_point when) : loop(target), due(when) {}
    int descriptor() override { return -1; }
    void read() override {
        if (steady::now() >= due) loop.end(0);
    }
    std::optional<steady::time_point> wake_at() override { return due; }

private:
    posix_host::event_loop& loop;
    steady::time_point due;
};

class quiet final : public idle::listener {
public:
    void idle_changed(bool) override {}
    void inhibit_changed(const idle::inhibit&, bool) override {}
    void lost(const std::string& line) override { ADD_FAILURE() << line; }
};

struct call_case {
    const char* name;
    bool to_stopped_peer;  // else to the bus daemon
    std::chrono::seconds timeout;
    bool first_dropped;      // a first call to the daemon, its slot dropped at once
    std::uintptr_t outcome;  // what the first message tells
    std::uintptr_t call;     // of which call (1 the first, 2 the second)
};

void PrintTo(const call_case& c, std::ostream* out) { *out << c.name; }

const call_case cases[] = {
    {"the_bus_daemon_s_answer_comes_through_the_loop", false, 25s, false, answered, 1},
    {"a_stopped_peer_s_call_ends_with_its_timeout_when_the_loop_wakes_for_it", true, 1s, false, timed_out, 1},
    {"a_call_whose_slot_is_dropped_never_comes_back", false, 25s, true, answered, 2},
};

class dbus_connection_calls : public testing::TestWithParam<call_case> {};

TEST_P(dbus_connection_calls, come_back_as_the_case_says) {
    const call_case& c = GetParam();
    e2e::private_bus bus;
    ASSERT_FALSE(bus.address().empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    const std::string peer_out = e2e::temporary_file("peer");
    e2e::process peer;
    if (c.to_stopped_peer) {
        peer = e2e::spawn({STOPPING_PEER, "org.example.Stopping"}, {bus.session_variable()}, 120s, peer_out, peer_out);
        ASSERT_TRUE(support::wait_until([&] { return e2e::file_bytes(peer_out) == "owned\n"; }));
    }
    quiet to;
    posix_host::event_loop loop;
    std::optional<first_news> first;
    deadline too_late(loop, steady::now() + 20s);
    loop.add_source(too_late);
    std::unique_ptr<idle::dbus_connection> connection = idle::dbus_connection::open(idle::bus_kind::session, to);
    ASSERT_TRUE(connection);
    loop.add_source(*connection);
    const auto reply_of = [&](std::uintptr_t call) {
        return [&loop, &first, call](sd_bus_message*, const sd_bus_error* error) {
            if (!first) first = first_news{idle::timed_out(error) ? timed_out : answered, call};
            loop.end(0);
        };
    };
    const idle::bus_method daemon{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"};
    const idle::bus_method stopped{"org.example.Stopping", "/", "org.example.Stopping", "Hang"};
    if (c.first_dropped) connection->call(daemon, reply_of(1));
    const idle::bus_slot kept =
        connection->call_within(c.timeout, c.to_stopped_peer ? stopped : daemon, reply_of(c.first_dropped ? 2 : 1));
    ASSERT_TRUE(kept);
    loop.run();
    const first_news news = first.value_or(first_news{});
    EXPECT_EQ(news.outcome, c.outcome) << "0: the loop did not wake for the call";
    EXPECT_EQ(news.call, c.call);
    if (c.to_stopped_peer) {
        EXPECT_TRUE(e2e::file_bytes(peer_out).starts_with("owned\ncalled Hang"));
    }
    loop.remove_source(*connection);
    loop.remove_source(too_late);
    e2e::stop(peer);
    std::filesystem::remove(peer_out);
}

INSTANTIATE_TEST_SUITE_P(, dbus_connection_calls, testing::ValuesIn(cases),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
