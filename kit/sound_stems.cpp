// Song stems into one sound: every stem decoded on a worker thread to 44.1 kHz stereo under the
// caps of kit/media_decode.h, then summed. The calling (window) thread keeps reading the window's
// events meanwhile, so a closed window or SIGTERM cancels the load at once.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "kit/kit_internal.h"
#include "kit/media_decode.h"
#include "kit/sound_mix.h"

namespace kitint {

std::vector<int16_t> MixStemLayers(const std::vector<std::vector<int16_t>>& layers) {
    size_t length = 0;
    for (const auto& layer : layers) length = std::max(length, layer.size());
    // The stems of a song add up to its master; where the sum would pass full scale the whole song
    // is turned down by the one factor that keeps its loudest sample just inside, so nothing clips
    // and nothing pumps.
    int64_t peak = 0;
    for (size_t i = 0; i < length; ++i) {
        int64_t sum = 0;
        for (const auto& layer : layers)
            if (i < layer.size()) sum += layer[i];
        peak = std::max<int64_t>(peak, sum < 0 ? -sum : sum);
    }
    std::vector<int16_t> out(length);
    const double gain = peak > 32767 ? 32767.0 / static_cast<double>(peak) : 1.0;
    for (size_t i = 0; i < length; ++i) {
        int64_t sum = 0;
        for (const auto& layer : layers)
            if (i < layer.size()) sum += layer[i];
        out[i] = static_cast<int16_t>(std::clamp<int64_t>(std::llround(static_cast<double>(sum) * gain), -32767, 32767));
    }
    return out;
}

bool DecodeStems(const std::vector<std::string>& paths, const std::function<bool()>& endRequested, SoundPcm& out,
                 std::vector<std::string>& leftOut) {
    out = SoundPcm{};
    leftOut.clear();
    const size_t count = paths.size();
    if (count == 0) return false;
    std::vector<std::vector<int16_t>> layers(count);
    std::vector<std::string> why(count);
    std::atomic<int64_t> budget{kStemBudgetFrames};
    std::atomic<bool> cancel{false};
    std::atomic<size_t> next{0};
    std::atomic<int> running{0};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>(count, std::min<unsigned>(cores, 4));
    StemDecodeLimits limits;
    limits.outRate = 44100;
    limits.maxFrames = kMaxStemSeconds * 44100;
    limits.budgetFrames = &budget;
    limits.cancel = &cancel;
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++) why[i] = DecodeSoundStem(paths[i], limits, layers[i]);
        --running;
    };
    std::vector<std::thread> pool;
    running = static_cast<int>(threads);
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(work);
    while (running.load() > 0) {
        if (endRequested && endRequested()) cancel = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread& thread : pool) thread.join();
    if (cancel) return false;
    std::vector<std::vector<int16_t>> decoded;
    for (size_t i = 0; i < count; ++i) {
        if (!why[i].empty()) {
            leftOut.push_back(paths[i] + ": " + why[i]);
            continue;
        }
        decoded.push_back(std::move(layers[i]));
    }
    if (decoded.empty()) return false;
    out.sampleRate = 44100;
    out.samples = decoded.size() == 1 ? std::move(decoded.front()) : MixStemLayers(decoded);
    return true;
}

}  // namespace kitint
