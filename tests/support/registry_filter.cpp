// registry_filter: a Wayland proxy that shows its clients a compositor with fewer globals, so that
// a test can run a real program against a real compositor that lacks a protocol.
//   registry_filter UPSTREAM LISTEN READY INTERFACE=VERSION...
// UPSTREAM and LISTEN are socket paths; READY is created once LISTEN accepts. Each INTERFACE's
// global is announced at no more than VERSION, and not at all for 0. Everything else, file
// descriptors too, passes unchanged; the program runs until it is killed.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t header_size = 8;
constexpr std::uint32_t display_id = 1;
constexpr std::uint32_t get_registry_opcode = 1;
constexpr std::uint32_t global_opcode = 0;
constexpr int most_descriptors = 28;  // libwayland's own limit per message

std::map<std::string, std::uint32_t> limits;

std::uint32_t word(const std::vector<char>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

sockaddr_un address_of(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// One direction of one client's connection: bytes and descriptors as they arrive, sent on in
// whole messages so that a global can be dropped or changed.
struct stream {
    int from = -1;
    int to = -1;
    std::vector<char> bytes;
    std::vector<int> descriptors;
};

struct client {
    stream requests;
    stream events;
    std::set<std::uint32_t> registries;
};

bool receive(stream& s) {
    char buffer[4096];
    char control[CMSG_SPACE(sizeof(int) * most_descriptors)];
    iovec part{buffer, sizeof buffer};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(s.from, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0) return false;
    s.bytes.insert(s.bytes.end(), buffer, buffer + got);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const int* received = reinterpret_cast<const int*>(CMSG_DATA(c));
        s.descriptors.insert(s.descriptors.end(), received, received + count);
    }
    return true;
}

bool send_all(stream& s, const std::vector<char>& out) {
    std::size_t sent = 0;
    // Descriptors go with the bytes they came with, or earlier; a stream drops them without bytes.
    while (sent < out.size()) {
        iovec part{const_cast<char*>(out.data() + sent), out.size() - sent};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        char control[CMSG_SPACE(sizeof(int) * most_descriptors)] = {};
        const std::size_t count = std::min<std::size_t>(s.descriptors.size(), most_descriptors);
        if (count > 0) {
            message.msg_control = control;
            message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * count);
            std::memcpy(CMSG_DATA(c), s.descriptors.data(), sizeof(int) * count);
        }
        const ssize_t done = sendmsg(s.to, &message, MSG_NOSIGNAL);
        if (done < 0) return false;
        for (std::size_t i = 0; i < count; ++i) close(s.descriptors[i]);
        s.descriptors.erase(s.descriptors.begin(), s.descriptors.begin() + static_cast<std::ptrdiff_t>(count));
        sent += static_cast<std::size_t>(done);
    }
    return true;
}

// Sends on every whole message that has arrived; `look` may change one, or answer false to drop it.
template <typename Look>
bool forward(stream& s, Look look) {
    std::vector<char> out;
    std::size_t at = 0;
    while (s.bytes.size() - at >= header_size) {
        const std::uint32_t size = word(s.bytes, at + 4) >> 16;
        if (size < header_size || s.bytes.size() - at < size) break;
        std::vector<char> one(s.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              s.bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        if (look(one)) out.insert(out.end(), one.begin(), one.end());
        at += size;
    }
    s.bytes.erase(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return out.empty() || send_all(s, out);
}

bool pass_requests(client& c) {
    return forward(c.requests, [&c](const std::vector<char>& m) {
        if (word(m, 0) == display_id && (word(m, 4) & 0xffff) == get_registry_opcode) c.registries.insert(word(m, 8));
        return true;
    });
}

// wl_registry.global: name, interface (length with its NUL, then the padded bytes), version.
bool pass_events(client& c) {
    return forward(c.events, [&c](std::vector<char>& m) {
        if (!c.registries.contains(word(m, 0)) || (word(m, 4) & 0xffff) != global_opcode) return true;
        const std::uint32_t length = word(m, 12);
        const std::string interface(m.data() + 16, length > 0 ? length - 1 : 0);
        const auto limit = limits.find(interface);
        if (limit == limits.end()) return true;
        if (limit->second == 0) return false;
        const std::size_t version_at = 16 + ((length + 3) & ~3u);
        const std::uint32_t version = std::min(word(m, version_at), limit->second);
        std::memcpy(m.data() + version_at, &version, sizeof version);
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: registry_filter UPSTREAM LISTEN READY INTERFACE=VERSION...\n");
        return 2;
    }
    for (int i = 4; i < argc; ++i) {
        const std::string pair = argv[i];
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) return 2;
        limits[pair.substr(0, equals)] = static_cast<std::uint32_t>(std::stoul(pair.substr(equals + 1)));
    }
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un own = address_of(argv[2]);
    unlink(argv[2]);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0 || listen(listener, 8) != 0) {
        std::perror("registry_filter: listen");
        return 1;
    }
    std::ofstream(argv[3]) << "ready\n";
    std::vector<client> clients;
    for (;;) {
        std::vector<pollfd> watched{{listener, POLLIN, 0}};
        for (const client& c : clients) {
            watched.push_back({c.requests.from, POLLIN, 0});
            watched.push_back({c.events.from, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) continue;
        std::vector<client> staying;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            client& c = clients[i];
            bool open = true;
            if (watched[1 + 2 * i].revents != 0) open = receive(c.requests) && pass_requests(c);
            if (open && watched[2 + 2 * i].revents != 0) open = receive(c.events) && pass_events(c);
            if (open) {
                staying.push_back(std::move(c));
            } else {
                close(c.requests.from);
                close(c.events.from);
            }
        }
        clients = std::move(staying);
        if ((watched[0].revents & POLLIN) != 0) {
            const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int upstream = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un compositor = address_of(argv[1]);
            if (accepted < 0 ||
                connect(upstream, reinterpret_cast<const sockaddr*>(&compositor), sizeof compositor) != 0) {
                close(accepted);
                close(upstream);
                continue;
            }
            client c;
            c.requests = {accepted, upstream, {}, {}};
            c.events = {upstream, accepted, {}, {}};
            clients.push_back(std::move(c));
        }
    }
}
