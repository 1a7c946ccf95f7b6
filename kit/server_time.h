// Key events from an X server carry the server's own time of the event in milliseconds. A local
// X server (Xorg, Xvfb, Xwayland) takes that time from the monotonic clock, truncated to 32 bits,
// so a key change can be stamped when the server saw it rather than when the game next read its
// events, which may be a whole frame's drawing later. A server whose time is not the monotonic
// clock (a remote display, an old server) gives times that fail the plausibility check here, and
// its events keep the time they were read. Plain arithmetic: testable without a window.
#pragma once

#include <cmath>
#include <cstdint>

// How long before the reading a server time may lie and still be taken for the monotonic clock:
// longer than any frame's drawing, far shorter than the chance of an unrelated clock landing here.
constexpr int32_t kServerTimeLongestAgeMs = 250;

// The stamp, on the timeline of readStampMs, of an event the server timed at serverMs, read when the
// monotonic clock showed monotonicMs and the timeline readStampMs. The server's millisecond is
// truncated: the event lies within it, so its middle is taken, never later than the reading.
inline double StampFromServerTime(uint32_t serverMs, double monotonicMs, double readStampMs) {
    const double wholeMs = std::floor(monotonicMs);
    const uint32_t nowMs = static_cast<uint32_t>(static_cast<uint64_t>(wholeMs) & 0xFFFFFFFFu);
    const int32_t ageMs = static_cast<int32_t>(nowMs - serverMs);   // wraps with the 32-bit time
    if (ageMs < 0 || ageMs > kServerTimeLongestAgeMs) return readStampMs;
    const double eventMs = wholeMs - ageMs + 0.5;
    return readStampMs - std::fmax(0.0, monotonicMs - eventMs);
}
