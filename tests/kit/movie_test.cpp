// Movies on the virtual clock: one-second movies whose frames are plain colours, in an MPEG-1
// stream and in an AVI, checked for the picture shown at a time, the play state and seeking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/media_decode.h"
#include "tests/kit/fake_frame_side.h"
#include "tests/kit/media_fixtures.h"

namespace {

using media_fixtures::Rgb;

// Five colours of 200 ms each at 25 frames per second: one second of movie.
const std::vector<Rgb> kColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 255, 255}};
constexpr int kFramesPerColour = 5;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// reordered.mpg is built with 2 B-frames, so its frames are stored out of display order. The
// decoder must reorder them before it can map times to pictures.
struct MovieFormat {
    const char* file;
    const char* encoder;
    int bFrames;
};
const MovieFormat kFormats[] = {{"main.mpg", "mpeg1video", 0}, {"reordered.mpg", "mpeg1video", 2}, {"main.avi", "mpeg4", 0}};

// Index of the fixture colour the pixel shows, or -1 when it is none of them.
int ColourIndex(uint32_t pixel) {
    // A tolerance of 40 per channel absorbs lossy encoding. Every pair of fixture colours differs
    // by 255 in at least one channel, so at most one colour can match.
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    for (size_t i = 0; i < kColours.size(); ++i) {
        if (std::abs(r - kColours[i].r) < 40 && std::abs(g - kColours[i].g) < 40 && std::abs(b - kColours[i].b) < 40) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CentreColour(const uint32_t* pixels) {
    // -2 for a missing frame keeps it apart from -1, an unrecognised colour. The centre pixel is
    // row 24, column 32, and it must also be opaque.
    if (pixels == nullptr) return -2;
    const uint32_t centre = pixels[(kHeight / 2) * kWidth + kWidth / 2];
    EXPECT_EQ(centre >> 24, 0xFFu);
    return ColourIndex(centre);
}

class MovieTest : public ::testing::TestWithParam<MovieFormat> {
protected:
    void SetUp() override {
        folder_ = media_fixtures::MakeTempFolder("kit-movie");
        ASSERT_FALSE(folder_.empty());
        path_ = folder_ + "/" + GetParam().file;
        ASSERT_TRUE(media_fixtures::EncodeColourMovie(path_, GetParam().encoder, kWidth, kHeight, 25, kColours,
                                                      kFramesPerColour, GetParam().bFrames));
        // The clock is reset before MovieOpen, so the movie's time starts from a known zero.
        fake_frame_side::ResetClock();
        movie_ = kitint::MovieOpen(path_.c_str());
        ASSERT_GE(movie_, 0);
    }
    void TearDown() override {
        kitint::MovieCloseAll();
        std::filesystem::remove_all(folder_);
    }
    // Returns the colour of the frame at the fake clock's current time.
    int Shown() { return CentreColour(kitint::MovieFrame(movie_, KitNow())); }

    std::string folder_;
    std::string path_;
    int movie_ = -1;  // also its image handle in these tests
};

TEST_P(MovieTest, ShowsThePictureOfItsClockAndStopsAtTheEnd) {
    int width = 0, height = 0;
    ASSERT_TRUE(kitint::MovieSize(movie_, &width, &height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(KitMovieState(movie_), 0);  // not started
    // Before playing, the state is 0 and the first picture is shown.
    EXPECT_EQ(Shown(), 0);                // its first picture while waiting

    KitPlayMovie(movie_, 1, 0);
    EXPECT_EQ(KitMovieState(movie_), 1);
    for (const int colour : {0, 1, 2, 3, 4}) {
        // Each pass resets the clock and seeks to 0, then lands in the middle of that colour's 200
        // ms run, away from frame edges. For example, colour 2 lands at 500 ms, between 400 and
        // 600.
        fake_frame_side::ResetClock();
        KitSeekMovie(movie_, 0);
        fake_frame_side::AdvanceMs(colour * 200 + 100);
        SCOPED_TRACE(KitNow());
        EXPECT_EQ(Shown(), colour);
    }
    // The last pass left the clock at 900 ms, so 200 more makes 1100 ms. That is past the
    // one-second end, so the state drops to 0 while frame 4 stays shown.
    fake_frame_side::AdvanceMs(200);  // 1100 ms
    EXPECT_EQ(KitMovieState(movie_), 0);
    EXPECT_EQ(Shown(), 4);  // the last picture stays

    // The play screen's loop: seek to 0 and play again.
    KitSeekMovie(movie_, 0);
    KitPlayMovie(movie_, 1, 0);
    EXPECT_EQ(KitMovieState(movie_), 1);
    EXPECT_EQ(Shown(), 0);
    // 450 ms after the restart falls in 400 to 600 ms, the third colour, index 2.
    fake_frame_side::AdvanceMs(450);
    EXPECT_EQ(Shown(), 2);
}

TEST_P(MovieTest, PauseFreezesThePictureAndPlayGoesOn) {
    KitPlayMovie(movie_, 1, 0);
    // 300 ms is in the second colour. After the resume, 200 more ms reaches 500 ms, colour 2, so
    // the 2000 ms spent paused were not counted.
    fake_frame_side::AdvanceMs(300);
    EXPECT_EQ(Shown(), 1);
    KitPauseMovie(movie_);
    EXPECT_EQ(KitMovieState(movie_), 0);
    fake_frame_side::AdvanceMs(2000);
    EXPECT_EQ(Shown(), 1);
    KitPlayMovie(movie_, 1, 0);
    fake_frame_side::AdvanceMs(200);
    EXPECT_EQ(Shown(), 2);
}

TEST_P(MovieTest, PlayingAfterTheEndStartsFromTheTop) {
    KitPlayMovie(movie_, 1, 0);
    // 1500 ms runs past the end. Playing again without a seek still starts at 0, so 50 ms shows
    // colour 0.
    fake_frame_side::AdvanceMs(1500);
    EXPECT_EQ(KitMovieState(movie_), 0);
    KitPlayMovie(movie_, 1, 0);
    EXPECT_EQ(KitMovieState(movie_), 1);
    fake_frame_side::AdvanceMs(50);
    EXPECT_EQ(Shown(), 0);
}

TEST_P(MovieTest, SeekingForwardAndBackShowsTheRightPicture) {
    KitPlayMovie(movie_, 1, 0);
    // Forward and backward jumps are mixed, and ms / 200 maps each time to its colour: 700 gives
    // 3, then 100 needs a seek back to 0.
    for (const int32_t ms : {700, 100, 900, 300, 500, 0}) {
        SCOPED_TRACE(ms);
        KitSeekMovie(movie_, ms);
        EXPECT_EQ(Shown(), ms / 200);
    }
}

TEST_P(MovieTest, PlayingThroughDecodesEachFrameOnce) {
    // Uses the decoder directly, without the clock, and samples 61 times at 1000/60 ms steps from
    // 0 to 1000 ms.
    kitint::MovieDecoder decoder;
    ASSERT_TRUE(decoder.Open(path_));
    int lastColour = 0;
    for (int frame = 0; frame <= 60; ++frame) {
        const int colour = CentreColour(decoder.FrameAt(frame * 1000 / 60));
        EXPECT_GE(colour, lastColour) << frame;
        lastColour = colour;
    }
    EXPECT_EQ(lastColour, 4);
    EXPECT_TRUE(decoder.ReachedEnd());
    // The movie has 25 frames, so at most 25 decodes for 61 requests means no frame was decoded
    // twice.
    EXPECT_LE(decoder.DecodedFrames(), 25);
    EXPECT_GE(decoder.DecodedFrames(), 24);
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<MovieFormat>& info) {
                             std::string name = info.param.file;
                             // gtest parameter names allow only letters, digits and underscores,
                             // so main.mpg becomes main_mpg.
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST(MovieJump, LongJumpsSeekThroughKeyFramesInsteadOfDecodingEverything) {
    const std::string folder = media_fixtures::MakeTempFolder("kit-movie-long");
    // Only the two formats without B-frames are used here.
    for (const MovieFormat& format : {kFormats[0], kFormats[2]}) {
        SCOPED_TRACE(format.file);
        const std::string path = folder + "/" + format.file;
        // Five seconds, one colour a second, a key frame every 5 frames.
        ASSERT_TRUE(media_fixtures::EncodeColourMovie(path, format.encoder, kWidth, kHeight, 25, kColours, 25));
        kitint::MovieDecoder decoder;
        ASSERT_TRUE(decoder.Open(path));
        EXPECT_EQ(CentreColour(decoder.FrameAt(0)), 0);
        EXPECT_EQ(CentreColour(decoder.FrameAt(4500)), 4);
        EXPECT_LT(decoder.DecodedFrames(), 60);  // decoding all the way would take 113
        // 1500 ms is a jump back into the second second. 3999 ms is frame 99, the last frame of
        // the fourth colour, so the end has not been reached yet.
        EXPECT_EQ(CentreColour(decoder.FrameAt(1500)), 1);
        EXPECT_EQ(CentreColour(decoder.FrameAt(3999)), 3);
        EXPECT_FALSE(decoder.ReachedEnd());
        // A time past the 5 s end gives the last picture. Its frame, 124, ends at (124 + 1) × 40 =
        // 5000 ms.
        EXPECT_EQ(CentreColour(decoder.FrameAt(6000)), 4);
        EXPECT_TRUE(decoder.ReachedEnd());
        EXPECT_EQ(decoder.CurrentFrameEndMs(), 5000);
    }
    std::filesystem::remove_all(folder);
}

TEST(MoviePaths, ShiftJisFolderNamesStayWhole) {
    // A song folder named ソ (83 5C): the byte 0x5C belongs to the name, it separates nothing.
    const std::string folder = media_fixtures::MakeTempFolder("kit-movie-sjis");
    ASSERT_FALSE(folder.empty());
    const std::string song = folder + "/\x83\x5c";
    std::filesystem::create_directories(song + "/movie");
    ASSERT_TRUE(media_fixtures::EncodeColourMovie(song + "/movie/main.mpg", "mpeg1video", kWidth, kHeight, 25, kColours,
                                                  kFramesPerColour, 0));
    fake_frame_side::ResetClock();
    // The folder is created as "movie" but opened as "Movie", and the open is still expected to
    // find it. The byte 0x5C stays part of the song folder's name.
    const int movie = kitint::MovieOpen((song + "/Movie/main.mpg").c_str());
    EXPECT_GE(movie, 0);
    kitint::MovieCloseAll();
    std::filesystem::remove_all(folder);
}

TEST(MovieFailure, UnreadableFilesAndUnknownImagesDoNothing) {
    const std::string folder = media_fixtures::MakeTempFolder("kit-movie-bad");
    const std::string bad = folder + "/bad.mpg";
    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("no movie here", f);
        std::fclose(f);
    }
    EXPECT_EQ(kitint::MovieOpen(bad.c_str()), -1);
    EXPECT_EQ(kitint::MovieOpen((folder + "/missing.avi").c_str()), -1);
    EXPECT_EQ(kitint::MovieFrame(4242, 0), nullptr);
    EXPECT_FALSE(kitint::MovieSize(4242, nullptr, nullptr));
    // -1 and 4242 were never opened. Each movie call on them must do nothing and report state 0.
    for (const int image : {-1, 4242}) {
        KitPlayMovie(image, 1, 0);
        KitSeekMovie(image, 100);
        KitPauseMovie(image);
        KitSetMovieVolume(image, 0);
        EXPECT_EQ(KitMovieState(image), 0);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
