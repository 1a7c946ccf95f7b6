// The movie in practice through the headless game: at 50% the movie shows, frame by frame, the
// picture of the song time the pass's clock stands at (with the movie's and the music's offsets as
// normal play applies them), and goes back with the clock when the pass loops.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "tests/kit/media_fixtures.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

// A song whose music starts before the chart (music offset 60 ms).
constexpr const char* kSong = "Fretmania VX/Kogane no Kaze";
constexpr int32_t kMusicOffsetMs = 60;
constexpr int32_t kMovieOffsetMs = 500;

// The test's movie: 300 ms of each of eight colours, over and over, 12 seconds at 30 frames a
// second; the picture at movie time t is colour (t / 300) % 8.
const std::vector<media_fixtures::Rgb> kCycle = {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},   {255, 255, 0},
                                                 {255, 0, 255}, {0, 255, 255},   {255, 255, 255}, {0, 0, 0}};
constexpr int32_t kColourMs = 300;
constexpr int kMovieSeconds = 12;

int ColourAt(int32_t movieMs) {
    const int32_t t = movieMs % (kMovieSeconds * 1000);
    return t / kColourMs % static_cast<int>(kCycle.size());
}

// The cycle's colour a pixel shows, or -1.
int ColourIndex(uint32_t p) {
    const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF), b = static_cast<int>(p & 0xFF);
    for (size_t i = 0; i < kCycle.size(); ++i)
        if (std::abs(r - kCycle[i].r) < 50 && std::abs(g - kCycle[i].g) < 50 && std::abs(b - kCycle[i].b) < 50)
            return static_cast<int>(i);
    return -1;
}

struct PassStart {
    int32_t clockMs = 0;
    int32_t kitMs = 0;
    long frame = 0;
};
std::vector<PassStart> PassStarts(const std::string& output) {
    std::vector<PassStart> starts;
    for (size_t at = 0; (at = output.find("practice: clock ", at)) != std::string::npos; ++at) {
        PassStart p;
        std::sscanf(output.c_str() + at, "practice: clock %d at kit clock %d frame %ld", &p.clockMs, &p.kitMs, &p.frame);
        starts.push_back(p);
    }
    return starts;
}

TEST(PracticeMovie, AtHalfSpeedTheMovieShowsThePictureOfSongTime) {
    const std::string root = sh::MakeProgramFolder("practice-movie");
    const std::string movieFolder = root + "/data/" + kSong + "/movie";
    ASSERT_EQ(std::system(("mkdir -p '" + movieFolder + "'").c_str()), 0);
    std::vector<media_fixtures::Rgb> colours;
    for (int i = 0; i < kMovieSeconds * 1000 / kColourMs; ++i) colours.push_back(kCycle[i % kCycle.size()]);
    ASSERT_TRUE(media_fixtures::EncodeColourMovie(movieFolder + "/main.mpg", "mpeg1video", 160, 120, 30, colours, 9));
    sh::WriteText(movieFolder + "/AdjustTimer.txt", std::to_string(kMovieOffsetMs) + "\r\n");
    Settings s;
    s.MOVIE = 1;   // over the whole screen
    s.AUTO = 3;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    constexpr int kEvery = 7;
    sh::RunOptions options;
    options.captureFrames = "every:" + std::to_string(kEvery);
    options.extraArgs = {"--play", kSong, "--chart", "NovG5", "--practice-speed", "50", "--practice-bars", "9-10",
                         "--practice-loops", "2"};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<PassStart> starts = PassStarts(run.output);
    ASSERT_EQ(starts.size(), 2u) << run.output;
    const size_t endAt = run.output.find("practice: pass 1 ");
    ASSERT_NE(endAt, std::string::npos) << run.output;

    // Each pass from its start until it has run 4 s of real time (2 s of song). The clock of frame
    // start + n reads the kit clock n frames of 1000/60 ms later.
    int checked = 0, matched = 0, distinct = 0, last = -2;
    for (const PassStart& start : starts) {
        for (long f = (start.frame + kEvery - 1) / kEvery * kEvery; f < start.frame + 240; f += kEvery) {
            const int32_t realMs = static_cast<int32_t>((f - start.frame) * 1000 / 60);
            const int32_t clockMs = start.clockMs + realMs / 2;
            const int32_t movieMs = clockMs + kMovieOffsetMs - (kMusicOffsetMs + s.AVDELAY);
            // Frames within 40 ms of song time of a change of colour could show either.
            const int32_t intoColour = ((movieMs % kColourMs) + kColourMs) % kColourMs;
            if (movieMs < 0 || intoColour < 40 || intoColour > kColourMs - 40) continue;
            const sh::Picture p = sh::LoadPicture(sh::CapturePath(run, f));
            ASSERT_TRUE(p.ok()) << f;
            // Right of the panels only the movie shows.
            const int shown = ColourIndex(p.at(600, 440));
            ++checked;
            if (shown == ColourAt(movieMs)) ++matched;
            else ADD_FAILURE() << "frame " << f << " movie time " << movieMs << " wants colour " << ColourAt(movieMs)
                               << ", shows " << shown;
            if (shown != last) ++distinct;
            last = shown;
        }
    }
    EXPECT_GE(checked, 40);
    EXPECT_EQ(matched, checked);
    EXPECT_GE(distinct, 6) << "the movie stood still";
}

}  // namespace
