// HTTP GET over libcurl with the limits every update request needs: connect and total timeouts, a
// size cap, no redirects, http and https only. The only file in the game that talks to the network.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "update/update_rules.h"

struct FetchLimits {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 5000;          // the whole request, connection included
    bool checkPace = false;              // give up when the transfer falls below the pace rule
    PaceRule pace;
    uint64_t maxBytes = 0;               // the body may hold at most this many bytes
};

// How often a transfer looks at its cancel request while it waits for the network.
constexpr int kFetchCancelPollMs = 50;

// What a transfer shares with the thread that shows it: a request to stop, and its progress.
struct FetchControl {
    const std::atomic<bool>* cancel = nullptr;   // true: the transfer stops within kFetchCancelPollMs
    // Called on the fetching thread with the body bytes so far and the announced size (0 unknown).
    std::function<void(uint64_t receivedBytes, uint64_t totalBytes)> progress;
};

struct FetchResult {
    bool transferred = false;            // the whole body arrived within the limits
    bool cancelled = false;              // stopped by the cancel request
    long httpStatus = 0;                 // 0 when no answer was read
    std::string body;                    // FetchToMemory only
};

// The body of url in memory.
FetchResult FetchToMemory(const std::string& url, const FetchLimits& limits, const FetchControl& control = {});
// The body of url into path and flushed to the disk with its folder. Whatever stands at path is
// removed first and the file is made anew, never opened through a link or as a FIFO (which would
// block); the file is removed unless the transfer completed with status 200.
FetchResult FetchToFile(const std::string& url, const std::string& path, const FetchLimits& limits,
                        const FetchControl& control = {});
