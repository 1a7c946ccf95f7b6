// A community song folder dropped into data/ as it is — a link to a folder outside data/ with a
// .chart, song.ini, stems (one of them a WAV at 1 Hz), album art and an MP4 video — found in the
// song select and played through the real binary: a run of hammer-ons and pull-offs after one pick,
// all PERFECT, with its stems mixed and its video as the movie. Nothing is converted and nothing
// outside data/ changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "tests/kit/media_fixtures.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;
namespace fs = std::filesystem;

namespace {

// As the play screen lays notes out at SPEED 10 with the default JUDGE and TIMING (see
// community_play_screen_test.cpp): the play clock at which chart position pos meets the judge line.
int32_t ClockAtJudgeLine(int32_t pos, const Settings& s) {
    const int32_t judgeOffset = static_cast<int32_t>(s.JUDGE * 0.4);
    const int32_t timingOffset = static_cast<int32_t>(114.0 * s.TIMING / 1000) * s.SPEED / 10;
    const int32_t judgeLineY = 95 + judgeOffset - timingOffset;
    const int32_t origin = -95 - s.SPEED * 106 / 10 - judgeOffset;
    const int32_t pxPerSecond = s.SPEED * 114 / 10;
    const int64_t distance = static_cast<int64_t>(pos) - judgeLineY - origin;
    int64_t clock = std::max<int64_t>(0, distance * 1000 / pxPerSecond - 100);
    while (pxPerSecond * clock / 1000 < distance) ++clock;
    return static_cast<int32_t>(clock);
}

// 120 BPM at resolution 192 (a tick is 1/384 s): a strummed note at 2 s, then eight notes 24 ticks
// apart on changing lanes, natural HOPOs.
struct RunNote {
    int64_t tick;
    int fret;
};
std::vector<RunNote> HopoRun() {
    std::vector<RunNote> notes = {{768, 0}};
    int64_t tick = 768;
    for (const int fret : {1, 2, 1, 0, 1, 2, 3, 2}) notes.push_back({tick += 24, fret});
    return notes;
}

std::string ChartText(const std::vector<RunNote>& notes) {
    std::string text = "[Song]\r\n{\r\n  Resolution = 192\r\n}\r\n[SyncTrack]\r\n{\r\n  0 = TS 4\r\n  0 = B 120000\r\n}\r\n"
                       "[ExpertSingle]\r\n{\r\n";
    for (const RunNote& n : notes) text += "  " + std::to_string(n.tick) + " = N " + std::to_string(n.fret) + " 0\r\n";
    return text + "}\r\n";
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        files[name] = e.is_directory() ? "/" : sh::ReadText(e.path().string());
    }
    return files;
}

TEST(CommunitySongScreen, DroppedLinkedFolderPlaysWithStemsVideoAndHoposAndChangesNothingOutside) {
    sh::FolderOptions folder;
    folder.demoSongs = false;
    const std::string root = sh::MakeProgramFolder("community-song", folder);
    Settings s;
    s.MOVIE = 1;   // the movie over the whole screen
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));

    // The song folder lives outside data/; data/ holds a link to it.
    const std::string outside = root + "/elsewhere/Band Song";
    fs::create_directories(outside);
    const std::vector<RunNote> notes = HopoRun();
    sh::WriteText(outside + "/notes.chart", ChartText(notes));
    sh::WriteText(outside + "/song.ini", "[song]\r\nname = Linked Tune\r\nartist = Band\r\ndiff_guitar = 0\r\n"
                                         "diff_bass = 0\r\npreview_start_time = 1000\r\n");
    const auto tone = [](double hz, int rate) {
        return [hz, rate](int64_t f, int) { return static_cast<int16_t>(6000 * std::sin(2 * M_PI * hz * f / rate)); };
    };
    ASSERT_TRUE(media_fixtures::WriteWav(outside + "/song.wav", 44100, 2, 44100 * 8, tone(220, 44100)));
    ASSERT_TRUE(media_fixtures::WriteWav(outside + "/guitar.wav", 22050, 2, 22050 * 8, tone(330, 22050)));
    ASSERT_TRUE(media_fixtures::WriteWav(outside + "/drums.wav", 1, 2, 300, tone(0.1, 1)));
    fs::copy_file(root + "/img/NoImg.png", outside + "/album.png");
    ASSERT_TRUE(media_fixtures::EncodeColourMovie(outside + "/video.mp4", "mpeg4", 64, 48, 25, {{230, 20, 20}}, 250));
    fs::create_directories(root + "/data/Community");
    fs::create_directory_symlink(outside, root + "/data/Community/Band Song");
    const auto before = Snapshot(root + "/elsewhere");

    // Title, song select (the only song), Enter; then the pick with the first note and every later
    // note by its fret alone, the new lane down before the old one comes up.
    const sh::PlayKeys keys = sh::DefaultPlayKeys(root);
    std::string script = "5 key down Enter\n7 key up Enter\n150 key down Enter\n151 key up Enter\n";
    bool held[5] = {false, false, false, false, false};
    int32_t last = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        const int32_t pos = static_cast<int32_t>(static_cast<double>(notes[i].tick) / 384.0 * 114.0 * s.SPEED / 10);
        const int32_t t = ClockAtJudgeLine(pos, s);
        if (i == 0) {
            script += sh::PickStroke(t, 1 << notes[i].fret, 5, held, 0, keys);
            script += "play " + std::to_string(t + 20) + " key up " + keys.pickUp + "\n";
        } else {
            const std::string at = "play " + std::to_string(t) + " key ";
            script += at + "down " + keys.fret[notes[i].fret] + "\n";
            for (int lane = 0; lane < 5; ++lane)
                if (held[lane] && lane != notes[i].fret) script += at + "up " + keys.fret[lane] + "\n";
            for (int lane = 0; lane < 5; ++lane) held[lane] = lane == notes[i].fret;
        }
        last = t;
    }
    // The result screen waits for Enter (the record is written when it is left).
    script += "1300 key down Enter\n1302 key up Enter\n";
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = "every:10";
    options.maxFrames = 1600;
    options.extraArgs = {"--capture-audio", "play.wav"};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("PlaySelection 0 0 15"), std::string::npos) << run.output;
    int perfect = -1, other = -1;
    const size_t at = run.output.find("judgements: perfect ");
    ASSERT_NE(at, std::string::npos) << run.output;
    int great = 0, good = 0, poor = 0, miss = 0;
    std::sscanf(run.output.c_str() + at, "judgements: perfect %d great %d good %d poor %d miss %d", &perfect, &great,
                &good, &poor, &miss);
    other = great + good + poor + miss;
    EXPECT_EQ(perfect, static_cast<int>(notes.size())) << run.output;
    EXPECT_EQ(other, 0) << run.output;
    long clockZeroKitMs = -1;
    const size_t zero = run.output.find("play: clock 0 at kit clock ");
    ASSERT_NE(zero, std::string::npos) << run.output;
    std::sscanf(run.output.c_str() + zero, "play: clock 0 at kit clock %ld", &clockZeroKitMs);
    // The 1 Hz stem is left out and named; the others play: the music is heard from 2 s to 3 s of
    // the play clock (the recording's sample n sounds at n x 1000 / 44100 ms of the kit clock).
    EXPECT_NE(run.output.find("play: stem left out: data/Community/Band Song/drums.wav: sample rate 1 Hz"),
              std::string::npos)
        << run.output;
    const std::string wav = sh::ReadText(root + "/play.wav");
    const size_t from = 44 + 4 * static_cast<size_t>((clockZeroKitMs + 2000) * 441 / 10);
    ASSERT_GT(wav.size(), from + 4 * 44100);
    long loud = 0;
    for (size_t i = from; i < from + 4 * 44100; i += 2) {
        const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8));
        loud += std::abs(v) > 1000 ? 1 : 0;
    }
    EXPECT_GT(loud, 20000) << "no music from 2 s to 3 s of the play";

    // The video is the movie: its red fills the screen's right edge during the play.
    const long frame = (clockZeroKitMs + 1500) * 60 / 1000 / 10 * 10;
    const sh::Picture field = sh::LoadPicture(sh::CapturePath(run, frame));
    ASSERT_TRUE(field.ok()) << frame;
    int red = 0;
    for (int y = 200; y < 300; ++y) {
        for (int x = 600; x < 640; ++x) {
            const uint32_t p = field.at(x, y);
            red += ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 2000) << "frame " << frame;

    // Nothing converted, nothing written outside data/: the record is under data/.records/.
    EXPECT_EQ(Snapshot(root + "/elsewhere"), before);
    EXPECT_NE(sh::ReadText(root + "/data/.records/Community/Band Song/MstG.ski").find("AchievementRate=100.00"),
              std::string::npos);
    EXPECT_TRUE(sh::Exists(root + "/data/.records/Community/Band Song/MstG5.info"));
}

}  // namespace
