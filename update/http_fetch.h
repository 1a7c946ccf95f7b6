// HTTP GET over libcurl with the limits every update request needs: connect and total timeouts, a
// size cap, no redirects, http and https only. The only file in the game that talks to the network.
#pragma once

#include <cstdint>
#include <string>

#include "update/update_rules.h"

struct FetchLimits {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 5000;          // the whole request, connection included
    bool checkPace = false;              // give up when the transfer falls below the pace rule
    PaceRule pace;
    uint64_t maxBytes = 0;               // the body may hold at most this many bytes
};

struct FetchResult {
    bool transferred = false;            // the whole body arrived within the limits
    long httpStatus = 0;                 // 0 when no answer was read
    std::string body;                    // FetchToMemory only
};

// The body of url in memory.
FetchResult FetchToMemory(const std::string& url, const FetchLimits& limits);
// The body of url into path (created or replaced) and flushed to the disk with its folder; the
// file is removed unless the transfer completed with status 200.
FetchResult FetchToFile(const std::string& url, const std::string& path, const FetchLimits& limits);
