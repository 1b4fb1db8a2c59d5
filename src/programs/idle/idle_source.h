#pragma once
// What an idle or inhibit source tells the watcher. A source is a posix::event_source added to the
// watcher's loop; it reports through a listener, so a new desktop's source is one file that knows
// its own connection and nothing of the saver.
#include <string>
#include <string_view>

#include "platform/posix/event_loop.h"

namespace idle {

// What the sources tell the watcher, always on the loop's thread.
class listener {
public:
    virtual ~listener() = default;
    // An idle source: the user has been idle for the time asked (true), or is active again (false).
    virtual void idle_changed(bool idle) = 0;
    // An inhibit source, under a name of its own: it holds the saver off (true) or lets it be (false).
    virtual void inhibited_changed(std::string_view who, bool inhibited) = 0;
    // A connection is gone: the watcher prints the line and ends with 255.
    virtual void lost(const std::string& line) = 0;
};

// The source of idle time: the loop's source on the connection to the server that tells it.
class idle_source : public posix::event_source {
public:
    // A round trip to that server, which reports lost() when it is gone: a saver that ends with an
    // error may have seen the server go before the watcher's own connection said so.
    virtual void confirm_server() = 0;
};

}  // namespace idle
