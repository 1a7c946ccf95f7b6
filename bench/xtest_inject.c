/* Presses a key through XTest at known moments: after WAIT_MS, COUNT presses of KEYSYM, each held
 * HOLD_MS, spaced GAP_MS plus a pseudo-random 0..16 ms so the presses fall on every part of a
 * frame. Prints "inject: down NS" with the CLOCK_MONOTONIC nanoseconds taken right before each
 * press was sent to the X server. Built and run by bench/input_stamp_error.sh.
 * Usage: xtest_inject KEYSYM WAIT_MS COUNT GAP_MS HOLD_MS */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long NowNs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void SleepUntil(long long ns) {
    struct timespec t = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, NULL) != 0) {
    }
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: xtest_inject KEYSYM WAIT_MS COUNT GAP_MS HOLD_MS\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xtest_inject: no display\n");
        return 1;
    }
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
    const long long waitNs = atoll(argv[2]) * 1000000LL;
    const int count = atoi(argv[3]);
    const long long gapNs = atoll(argv[4]) * 1000000LL;
    const long long holdNs = atoll(argv[5]) * 1000000LL;
    unsigned seed = 12345;
    long long next = NowNs() + waitNs;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        next += gapNs + (long long)((seed >> 8) % 16000) * 1000LL;
        SleepUntil(next);
        const long long at = NowNs();
        XTestFakeKeyEvent(display, code, True, 0);
        XFlush(display);
        printf("inject: down %lld\n", at);
        fflush(stdout);
        SleepUntil(at + holdNs);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
        next = at;
    }
    XCloseDisplay(display);
    return 0;
}
