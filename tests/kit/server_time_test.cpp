// Stamps of key changes from the X server's event time.
#include <gtest/gtest.h>

#include "kit/server_time.h"

namespace {

struct ServerTimeCase {
    const char* what;
    uint32_t serverMs;
    double monotonicMs;
    double readStampMs;
    double expected;
};

TEST(ServerTime, EventsTakeTheServersMomentWhenItIsTheMonotonicClock) {
    // Read at monotonic 5000.8 ms, which is 1000.8 on the game's timeline (it started at 4000).
    const ServerTimeCase cases[] = {
        {"same millisecond: its middle, 0.3 ms before the reading", 5000, 5000.8, 1000.8, 1000.5},
        {"middle later than the reading: the reading", 5000, 5000.2, 1000.2, 1000.2},
        {"a frame's drawing ago", 4993, 5000.8, 1000.8, 993.5},
        {"at the oldest accepted age", 4750, 5000.8, 1000.8, 750.5},
        {"older than that: another clock", 4749, 5000.8, 1000.8, 1000.8},
        {"in the future: another clock", 5001, 5000.8, 1000.8, 1000.8},
        {"far away: another clock", 123456, 5000.8, 1000.8, 1000.8},
        // The server's 32-bit time wraps after 49.7 days of uptime; the age is still 3 ms.
        {"across the 32-bit wrap", 0xFFFFFFFEu, 4294967297.4, 20.4, 17.5},
    };
    for (const ServerTimeCase& c : cases) {
        EXPECT_NEAR(StampFromServerTime(c.serverMs, c.monotonicMs, c.readStampMs), c.expected, 1e-6) << c.what;
    }
}

}  // namespace
