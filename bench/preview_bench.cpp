// The song select's preview with five-minute music files (OGG, MP3, WAV): 20 rests on the list,
// each frame's preview work on the game thread timed at a real 60 Hz, and how long after the
// 1.5 s rest the music starts. Goals: no frame's preview work near 20 ms; the music within 300 ms.
// The music files are made in a temporary folder that is removed at the end.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "menus/song_preview.h"
#include "tests/kit/media_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kFiveMinutes = int64_t{44100} * 300;

bool MakeMusic(const std::string& folder, const std::string& extension) {
    std::filesystem::create_directories(folder + "/music");
    const std::string path = folder + "/music/main." + extension;
    if (extension == "wav") {
        return media_fixtures::WriteWav(path, 44100, 2, kFiveMinutes,
                                        [](int64_t f, int c) { return static_cast<int16_t>((f * (c + 3)) % 16000 - 8000); });
    }
    return media_fixtures::EncodeTone(path, extension == "mp3" ? std::vector<std::string>{"libmp3lame"}
                                                               : std::vector<std::string>{"libvorbis", "vorbis"},
                                      44100, 2, kFiveMinutes);
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

struct RestFigures {
    double worstFrameMs = 0;
    double worstFrameCpuMs = 0;      // the game thread's own processor time (the machine may be busy)
    int32_t startAfterRestMs = -1;   // from the 1.5 s rest to the start
};

}  // namespace

int main() {
    const std::string root = media_fixtures::MakeTempFolder("plektora-preview-bench");
    const char* const kFormats[3] = {"ogg", "mp3", "wav"};
    for (int f = 0; f < 3; ++f) {
        if (!MakeMusic(root + "/" + kFormats[f], kFormats[f])) {
            std::fprintf(stderr, "cannot make the %s music\n", kFormats[f]);
            std::filesystem::remove_all(root);
            return 1;
        }
    }
    const Clock::time_point origin = Clock::now();
    auto nowMs = [origin]() {
        return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count());
    };
    SongPreview preview;
    std::vector<RestFigures> figures[3];
    constexpr double kFrameMs = 1000.0 / 60.0;
    int64_t frame = 0;
    for (int rest = 0; rest < 20; ++rest) {
        const int f = rest % 3;
        const SelectEntry song{0, rest};
        const std::string folder = root + "/" + kFormats[f] + "/";
        const int32_t moveMs = nowMs();
        RestFigures figure;
        // Rest until the preview has played for half a second, then the cursor moves on.
        while (true) {
            const Clock::time_point frameStart = Clock::now();
            const double cpuStart = ThreadCpuMs();
            const int32_t now = nowMs();
            UpdateSongPreview(preview, song, folder, 5000, now - moveMs, now);
            const double workMs = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
            figure.worstFrameMs = std::max(figure.worstFrameMs, workMs);
            figure.worstFrameCpuMs = std::max(figure.worstFrameCpuMs, ThreadCpuMs() - cpuStart);
            if (preview.started && figure.startAfterRestMs < 0) figure.startAfterRestMs = preview.startedAtMs - moveMs - 1500;
            if (preview.started && now - preview.startedAtMs > 500) break;
            if (now - moveMs > 10000) break;   // never started: reported as -1
            ++frame;
            std::this_thread::sleep_until(origin + std::chrono::microseconds(static_cast<int64_t>(frame * kFrameMs * 1000)));
        }
        figures[f].push_back(figure);
    }
    DropSongPreview(preview);
    std::printf("preview of 5-minute music, 20 rests at 60 Hz\n");
    std::printf("%-4s %5s %24s %22s %28s\n", "file", "rests", "worst frame work (wall ms)", "worst frame CPU (ms)",
                "start after the 1.5 s rest (ms)");
    for (int f = 0; f < 3; ++f) {
        double worst = 0, worstCpu = 0;
        int32_t latest = -1;
        for (const RestFigures& r : figures[f]) {
            worst = std::max(worst, r.worstFrameMs);
            worstCpu = std::max(worstCpu, r.worstFrameCpuMs);
            latest = std::max(latest, r.startAfterRestMs);
        }
        std::printf("%-4s %5zu %24.3f %22.3f %28d\n", kFormats[f], figures[f].size(), worst, worstCpu, latest);
    }
    std::filesystem::remove_all(root);
    return 0;
}
