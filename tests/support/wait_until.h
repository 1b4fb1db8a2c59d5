#pragma once
// Polls a condition of the world under test, for the end-to-end tests that wait for what a server
// or the saver does rather than sleep a fixed time.
#include <chrono>
#include <functional>
#include <thread>

namespace support {

// Whether the condition held within the limit, tried every 50 ms.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::steady_clock::duration limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace support
