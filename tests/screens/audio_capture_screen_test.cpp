// What a player hears, recorded by --capture-audio from the headless run's virtual sound device:
// the music's first sample sounds where the play clock puts the music's start, and the wailing
// sound starts in the frame of the wailing. Sample n of the recording sounds at n x 1000 / 44100
// ms of the kit clock; the play screen reports where its clock's 0 stood on the kit clock.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "play/chart.h"
#include "play/chart_parse.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

constexpr double kFramesPerMs = 44.1;
// The music: its left channel rises by kRampStep a frame from kRampStep for kRampFrames frames,
// then silence. The play sets the music's volume, so what is heard is the ramp times a gain; the
// ramp's slope gives the gain, and the first value heard then tells which sample of the file it is.
constexpr int kRampFrames = 16000;
constexpr int kRampStep = 2;
constexpr int kMusicFrames = 44100 * 3;

struct Wav {
    int32_t rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<int16_t> samples;   // interleaved
    int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    int16_t Left(int64_t frame) const { return samples[static_cast<size_t>(frame * channels)]; }
};

uint32_t ReadLittleEndian(const std::string& bytes, size_t at, int count) {
    uint32_t v = 0;
    for (int i = count - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// A PCM WAV file read chunk by chunk ("fmt " and "data"); rate 0 when it is not one.
Wav ReadWav(const std::string& bytes) {
    Wav wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wav;
    size_t at = 12;
    Wav found;
    bool data = false;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = ReadLittleEndian(bytes, at + 4, 4);
        if (at + 8 + size > bytes.size()) return wav;
        if (id == "fmt " && size >= 16) {
            if (ReadLittleEndian(bytes, at + 8, 2) != 1) return wav;
            found.channels = static_cast<int>(ReadLittleEndian(bytes, at + 10, 2));
            found.rate = static_cast<int32_t>(ReadLittleEndian(bytes, at + 12, 4));
            found.bits = static_cast<int>(ReadLittleEndian(bytes, at + 22, 2));
        } else if (id == "data") {
            for (size_t i = 0; i + 1 < size; i += 2)
                found.samples.push_back(static_cast<int16_t>(ReadLittleEndian(bytes, at + 8 + i, 2)));
            data = true;
        }
        at += 8 + size + (size & 1);
    }
    return data ? found : wav;
}

std::string WavBytes(const std::vector<int16_t>& interleaved, int32_t rate, int channels) {
    std::string out;
    auto put = [&out](uint32_t v, int count) {
        for (int i = 0; i < count; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    out += "RIFF";
    put(36 + dataBytes, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    out += "data";
    put(dataBytes, 4);
    for (const int16_t v : interleaved) put(static_cast<uint16_t>(v), 2);
    return out;
}

std::string MusicWav() {
    std::vector<int16_t> samples(2 * kMusicFrames, 0);
    for (int i = 0; i < kRampFrames; ++i) samples[2 * i] = static_cast<int16_t>(kRampStep * (i + 1));
    return WavBytes(samples, 44100, 2);
}

// The play clock at which a note at chart position pos meets the judge line (normal scroll):
// judge line y = 95 + trunc(JUDGE x 0.4) - trunc(trunc(114 x TIMING / 1000) x SPEED / 10), scroll
// origin = -95 - trunc(SPEED x 106 / 10) - trunc(JUDGE x 0.4), scroll = origin +
// trunc(trunc(SPEED x 114 / 10) x clock / 1000) at MSPEED 100.
int32_t ClockAtJudgeLine(int32_t pos, const Settings& s) {
    const int32_t judgeOffset = static_cast<int32_t>(s.JUDGE * 0.4);
    const int32_t judgeLineY = 95 + judgeOffset - static_cast<int32_t>(114.0 * s.TIMING / 1000) * s.SPEED / 10;
    const int32_t origin = -95 - s.SPEED * 106 / 10 - judgeOffset;
    const int32_t pxPerSecond = s.SPEED * 114 / 10;
    int64_t clock = 0;
    while (pxPerSecond * clock / 1000 < static_cast<int64_t>(pos) - judgeLineY - origin) ++clock;
    return static_cast<int32_t>(clock);
}

int ReadClockZero(const std::string& output, const char* prefix = "play: ") {
    const std::string line = std::string(prefix) + "clock 0 at kit clock ";
    const size_t at = output.find(line);
    int ms = -1;
    if (at != std::string::npos) std::sscanf(output.c_str() + at + line.size(), "%d ms", &ms);
    return ms;
}

// First frame at or after `from` whose left sample is not silent; -1 when there is none.
int64_t FirstSound(const Wav& wav, int64_t from) {
    for (int64_t f = std::max<int64_t>(from, 0); f < wav.Frames(); ++f)
        if (wav.Left(f) != 0) return f;
    return -1;
}

// The song select's preview starts at 5 s into the music, or where a song folder's song.ini puts
// it (preview_start_time); a community folder's backing stem stands in for our music file. The music's left channel tells the second it plays (1000 x (second + 1)
// against 16000 on the right), so the first clearly heard frame of the fade-in shows where the
// preview started.
TEST(AudioCapture, PreviewStartsAtItsStartPoint) {
    const struct {
        const char* songIni;   // nullptr: none
        const char* music;     // where the music is in the song folder
        int fromSecond;        // the earliest second the fade-in can be heard in
        int toSecond;
    } cases[] = {{nullptr, "music/main.wav", 5, 5},
                 {"[song]\r\npreview_start_time = 6500\r\n", "music/main.wav", 6, 7},
                 {"[song]\r\npreview_start_time = 6500\r\n", "Song.wav", 6, 7}};   // a community folder
    int n = 0;
    for (const auto& c : cases) {
        const std::string root = sh::MakeProgramFolder("audio-capture-preview-" + std::to_string(n++), {false, true});
        const std::string song = root + "/data/Cat/Preview";
        std::system(("mkdir -p '" + song + "/music'").c_str());
        sh::WriteText(song + "/conf.txt", "NovG5=1.00\r\n");
        if (c.songIni != nullptr) sh::WriteText(song + "/song.ini", c.songIni);
        std::vector<int16_t> samples;
        for (int frame = 0; frame < 44100 * 8; ++frame) {
            samples.push_back(static_cast<int16_t>(1000 * (frame / 44100 + 1)));
            samples.push_back(16000);
        }
        sh::WriteText(song + "/" + c.music, WavBytes(samples, 44100, 2));
        const std::string wavPath = root + "/preview.wav";
        sh::RunOptions options;
        options.script = "5 key down Enter\n7 key up Enter\n300 close\n";
        options.extraArgs = {"--capture-audio", wavPath};
        options.maxFrames = 320;
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const Wav heard = ReadWav(sh::ReadText(wavPath));
        ASSERT_EQ(heard.channels, 2);
        // The menus' own sounds are over long before: the preview begins 1.5 s into the select.
        int64_t frame = 44100 * 2;
        while (frame < heard.Frames() && heard.samples[2 * frame + 1] < 60) ++frame;
        ASSERT_LT(frame, heard.Frames()) << "no preview heard";
        const double ratio = static_cast<double>(heard.samples[2 * frame]) / heard.samples[2 * frame + 1];
        const int second = static_cast<int>(std::lround(ratio * 16)) - 1;
        EXPECT_GE(second, c.fromSecond) << (c.songIni ? c.songIni : "no song.ini");
        EXPECT_LE(second, c.toSecond) << (c.songIni ? c.songIni : "no song.ini");
    }
}

}  // namespace

TEST(AudioCapture, MusicStartsOnThePlayClockAndTheWailingSoundsInItsFrame) {
    const std::string root = sh::MakeProgramFolder("audio-capture", {false, true});
    const std::string folder = root + "/data/Cat/Ramp/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "music'").c_str()), 0);
    sh::WriteText(folder + "conf.txt", "NovG5=1.00\r\n");
    sh::WriteText(folder + "NovG5.dat", "bpm=150\r\nnote=r4wg4b4y4 ;1\r\n");
    sh::WriteText(folder + "music/main.wav", MusicWav());
    const Wav bomb = ReadWav(sh::ReadText(root + "/sound/bomb.wav"));
    ASSERT_EQ(bomb.rate, 44100);
    const int64_t bombFirst = FirstSound(bomb, 0);
    ASSERT_GE(bombFirst, 0);

    Settings s;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    ChartContext chart;
    const ChartFileText file = ReadChartFileText(sh::ReadText(folder + "NovG5.dat"));
    ASSERT_EQ(ParseChartText(file.chartText, file.bpm, s.SPEED, false, chart).error, 0);
    ASSERT_GE(chart.noteCount(), 1);
    ASSERT_GT(chart.notes[0].wailingType, 0);
    const int32_t noteMs = ClockAtJudgeLine(chart.notePositions[0], s);
    // The frames of a play are 1000/60 ms apart from its clock's 0, so every third one has a clock
    // of exactly a multiple of 50 ms: a wailing at such a clock falls on a frame of its own, and a
    // sound one frame late would start 16.7 ms later.
    const int32_t wailMs = (noteMs + 100) / 50 * 50 + 50;
    const sh::PlayKeys keys = sh::DefaultPlayKeys(root);

    struct Case {
        const char* name;
        int musicOffsetMs;   // music/AdjustTimer.txt: the music's first sample at clock -offset
    };
    const Case cases[] = {{"music with the clock", 0}, {"music after the clock", -300}, {"music before the clock", 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sh::WriteText(folder + "music/AdjustTimer.txt", std::to_string(c.musicOffsetMs));
        bool held[5] = {false, false, false, false, false};
        sh::RunOptions options;
        options.script = sh::PickStroke(noteMs, 1, 5, held, 0, keys) + "play " + std::to_string(wailMs) +
                         " key down " + keys.wailing + "\nplay " + std::to_string(wailMs + 300) + " key down Esc\n";
        const std::string wavPath = root + "/heard.wav";
        std::remove(wavPath.c_str());
        options.extraArgs = {"--play", "Cat/Ramp", "--chart", "NovG5", "--capture-audio", wavPath};
        options.maxFrames = 2000;
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_NE(run.output.find("play: ended by Esc"), std::string::npos) << run.output;
        const int clockZero = ReadClockZero(run.output);
        ASSERT_GE(clockZero, 0) << run.output;
        const Wav heard = ReadWav(sh::ReadText(wavPath));
        ASSERT_EQ(heard.rate, 44100);
        ASSERT_EQ(heard.channels, 2);
        ASSERT_EQ(heard.bits, 16);

        // The first music sample heard, and which sample of the file it is: the file's sample 0
        // sounds that many frames earlier (a start noticed after its moment begins that far in).
        const int64_t firstHeard = FirstSound(heard, 0);
        ASSERT_GE(firstHeard, 0);
        constexpr int64_t kSpan = 4000;
        const double first = heard.Left(firstHeard);
        const double slope = (heard.Left(firstHeard + kSpan) - first) / kSpan;   // gain x kRampStep
        ASSERT_GT(slope, 0.05) << "no ramp heard";
        const double fileSample = first / slope - 1;
        ASSERT_LT(fileSample, 1000) << "the music started far into the file";
        for (int64_t k = 1; k <= kSpan; k += 97)
            ASSERT_NEAR(heard.Left(firstHeard + k), first + slope * k, 1.5) << "frame " << firstHeard + k;
        const double musicStartMs = (static_cast<double>(firstHeard) - fileSample) / kFramesPerMs;
        EXPECT_NEAR(musicStartMs, clockZero - c.musicOffsetMs, 1.0);
        // However it is started, the music is heard from its very first sample (the first samples of
        // a quiet ramp round to 0 or 1): a start after the clock's 0 is scheduled ahead, not noticed
        // a frame late, which lost hundreds of samples.
        EXPECT_LT(fileSample, 3.0);

        // The wailing sound: nothing else sounds after the music's ramp.
        const int64_t bombHeard = FirstSound(heard, firstHeard + kRampFrames);
        ASSERT_GE(bombHeard, 0) << "no wailing sound";
        const double bombStartMs = static_cast<double>(bombHeard - bombFirst) / kFramesPerMs;
        // The frame of clock wailMs begins within the millisecond after kit clock clockZero + wailMs.
        EXPECT_GE(bombStartMs, clockZero + wailMs - 0.05);
        EXPECT_LE(bombStartMs, clockZero + wailMs + 1.05);
    }
}

// Classic play starts its music the same way: from its first sample, where its clock puts it.
TEST(AudioCapture, ClassicMusicStartsOnThePlayClockFromItsFirstSample) {
    const std::string root = sh::MakeProgramFolder("audio-capture-classic", {false, true});
    const std::string folder = root + "/data/Cat/Ramp/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "music'").c_str()), 0);
    sh::WriteText(folder + "conf.txt", "BscG3=3\r\n");
    sh::WriteText(folder + "BscG3.dat", "bpm=120\r\nnote=o1 o8 g8 o4 o2 r1;\r\n");
    sh::WriteText(folder + "music/main.wav", MusicWav());
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(Settings()));

    struct Case {
        const char* name;
        int musicOffsetMs;
    };
    const Case cases[] = {{"music with the clock", 0}, {"music after the clock", -310}, {"music before the clock", 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sh::WriteText(folder + "music/AdjustTimer.txt", std::to_string(c.musicOffsetMs));
        sh::RunOptions options;
        options.script = "play 1500 key down Esc\n";
        const std::string wavPath = root + "/heard.wav";
        std::remove(wavPath.c_str());
        options.extraArgs = {"--play", "Cat/Ramp", "--chart", "BscG3", "--capture-audio", wavPath};
        options.maxFrames = 2000;
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_NE(run.output.find("classic play: ended by Esc"), std::string::npos) << run.output;
        const int clockZero = ReadClockZero(run.output, "classic play: ");
        ASSERT_GE(clockZero, 0) << run.output;
        const Wav heard = ReadWav(sh::ReadText(wavPath));
        ASSERT_EQ(heard.rate, 44100);

        const int64_t firstHeard = FirstSound(heard, 0);
        ASSERT_GE(firstHeard, 0);
        constexpr int64_t kSpan = 4000;
        const double first = heard.Left(firstHeard);
        const double slope = (heard.Left(firstHeard + kSpan) - first) / kSpan;
        ASSERT_GT(slope, 0.05) << "no ramp heard";
        const double fileSample = first / slope - 1;
        EXPECT_LT(fileSample, 3.0) << "the music's beginning was cut";
        EXPECT_NEAR((static_cast<double>(firstHeard) - fileSample) / kFramesPerMs, clockZero - c.musicOffsetMs, 1.0);
    }
}
