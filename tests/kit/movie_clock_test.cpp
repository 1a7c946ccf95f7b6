// A movie held at the caller's time: the picture of that movie time whatever the movie's own clock
// did, forward, back and round its end, with the movie's own clock standing still meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/movie_clock.h"
#include "tests/kit/fake_frame_side.h"
#include "tests/kit/media_fixtures.h"

namespace {

using media_fixtures::Rgb;

// Five colours of 200 ms each at 25 frames per second: one second of movie.
const std::vector<Rgb> kColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 255, 255}};
constexpr int kWidth = 64;
constexpr int kHeight = 48;

int ColourIndex(const uint32_t* pixels) {
    if (pixels == nullptr) return -2;
    const uint32_t p = pixels[(kHeight / 2) * kWidth + kWidth / 2];
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    for (size_t i = 0; i < kColours.size(); ++i) {
        if (std::abs(r - kColours[i].r) < 40 && std::abs(g - kColours[i].g) < 40 && std::abs(b - kColours[i].b) < 40)
            return static_cast<int>(i);
    }
    return -1;
}

TEST(MovieClock, ShowsThePictureOfTheGivenTimeAndGoesRoundTheEnd) {
    const std::string folder = media_fixtures::MakeTempFolder("kit-movie-clock");
    ASSERT_FALSE(folder.empty());
    for (const char* file : {"main.mpg", "main.avi"}) {
        SCOPED_TRACE(file);
        const std::string path = folder + "/" + file;
        const std::string encoder = std::string(file).find(".avi") != std::string::npos ? "mpeg4" : "mpeg1video";
        ASSERT_TRUE(media_fixtures::EncodeColourMovie(path, encoder, kWidth, kHeight, 25, kColours, 5));
        fake_frame_side::ResetClock();
        const int movie = kitint::MovieOpen(path.c_str());
        ASSERT_GE(movie, 0);
        KitPlayMovie(movie, 1, 0);
        // Times as a slowed song clock would give them, then a jump back as a pass loops, then past
        // the end (1000 ms) where the movie goes round, and before its start.
        const struct {
            int32_t ms;
            int colour;
        } cases[] = {{50, 0}, {150, 0}, {250, 1}, {650, 3}, {100, 0}, {900, 4}, {1300, 1}, {2450, 2}, {-300, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.ms);
            KitShowMovieAt(movie, c.ms);
            EXPECT_EQ(KitMovieState(movie), 0);
            // The movie's own clock does not move the picture on.
            fake_frame_side::AdvanceMs(150);
            EXPECT_EQ(ColourIndex(kitint::MovieFrame(movie, KitNow())), c.colour);
        }
        kitint::MovieCloseAll();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
