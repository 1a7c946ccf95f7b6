// How late a real-time thread wakes on this machine. A thread at round-robin real-time priority just
// below the game's mixer sleeps 1 ms at a time until it is told to stop (SIGTERM or SIGINT, or the
// seconds given as the first argument), then prints the largest delay past each wake-up moment and
// how often it passed 5 and 20 ms. The mixer fills 10 ms buffers at the same kind of priority, so
// a delay here that exceeds what the sound server keeps queued is an underrun no mixer can avoid.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    sched_param param{};
    param.sched_priority = std::min(sched_get_priority_min(SCHED_RR) + 8, sched_get_priority_max(SCHED_RR));
    const bool realtime = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
    constexpr int64_t kPeriodNs = 1000000;
    const int64_t startNs = NowNs();
    int64_t due = startNs + kPeriodNs;
    int64_t wakeups = 0, largestNs = 0, over5 = 0, over20 = 0;
    while (stopRequested == 0 && (seconds <= 0.0 || static_cast<double>(NowNs() - startNs) < seconds * 1e9)) {
        const timespec at{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        const int64_t late = NowNs() - due;
        ++wakeups;
        largestNs = std::max(largestNs, late);
        over5 += late > 5000000;
        over20 += late > 20000000;
        // After a long delay the next moment is a period from now, so one delay is counted once.
        due = std::max(due, NowNs()) + kPeriodNs;
    }
    std::printf("real-time wake-up (%s, every 1 ms): %lld wake-ups, largest delay %.1f ms, %lld over 5 ms, %lld over 20 ms\n",
                realtime ? "round-robin real time" : "real time refused, normal priority", static_cast<long long>(wakeups),
                static_cast<double>(largestNs) / 1e6, static_cast<long long>(over5), static_cast<long long>(over20));
    return 0;
}
