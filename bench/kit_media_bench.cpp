// Speed of the kit's media side: one device block of mixing, loading a song, and a movie picture
// per frame. Goals: a 512-frame block mixes in well under its 11.6 ms; a song loads within a
// second or two; a 640x480 movie picture costs a small part of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "kit/media_decode.h"
#include "kit/sound_mix.h"
#include "kit/time_stretch.h"
#include "tests/kit/media_fixtures.h"

namespace {

kitint::SoundPcm ToneSeconds(int rate, int seconds) {
    kitint::SoundPcm pcm;
    pcm.sampleRate = rate;
    pcm.samples.resize(static_cast<size_t>(rate) * seconds * 2);
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        pcm.samples[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i / 2) * 0.05));
    }
    return pcm;
}

// Music at another rate plus effect sounds: the busiest the play screen gets.
void BM_MixDeviceBlock(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const kitint::SoundPcm music = ToneSeconds(48000, 10);
    const kitint::SoundPcm effect = ToneSeconds(44100, 2);
    std::vector<kitint::VoiceCursor> cursors(voices, kitint::VoiceCursor{0, true, true});
    std::vector<float> out(2 * 512);
    std::vector<int16_t> device(2 * 512);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < voices; ++v) {
            const kitint::SoundPcm& pcm = v == 0 ? music : effect;
            kitint::MixVoice(pcm, v == 0 ? 48000 * 3 / 4 : 44100, 0.5f, cursors[v], out.data(), 512);
        }
        kitint::MixToS16(out.data(), device.data(), 2 * 512);
        benchmark::DoNotOptimize(device.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_MixDeviceBlock)->Arg(1)->Arg(4)->Arg(16);

// Practice music: one 10 ms device block (441 frames) of a chord with a beat stretched at the
// speed in percent. "core" is the share of one processor core the stretcher takes while it plays
// (CPU seconds per second of music); the goal is at most 0.15 at 75%.
void BM_StretchMusicBlock(benchmark::State& state) {
    const int speed = static_cast<int>(state.range(0));
    kitint::SoundPcm music;
    music.sampleRate = 44100;
    music.samples.resize(44100 * 20 * 2);
    for (size_t f = 0; f < music.samples.size() / 2; ++f) {
        const double t = static_cast<double>(f) / 44100;
        const double beat = std::exp(-12.0 * std::fmod(t, 0.5));
        const double v = 3000 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277 * t) + std::sin(2 * M_PI * 330 * t)) +
                         6000 * beat * std::sin(2 * M_PI * 60 * t);
        music.samples[2 * f] = static_cast<int16_t>(v);
        music.samples[2 * f + 1] = static_cast<int16_t>(0.8 * v);
    }
    kitint::MusicStretcher stretcher;
    stretcher.Restart(music, speed, 0);
    std::vector<float> out(2 * 441);
    int64_t blocks = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        stretcher.MixInto(music, 44100, 0.5f, out.data(), 441);
        benchmark::DoNotOptimize(out.data());
        // Back to the top before the music runs out, as a looping pass would.
        if (++blocks % 1000 == 0) stretcher.Restart(music, speed, 0);
    }
    // Rates are per CPU second here (no real-time measurement), so the inverted rate is CPU per music.
    state.counters["core"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.01,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StretchMusicBlock)->Arg(75)->Arg(50)->Arg(150)->MeasureProcessCPUTime();

struct TempFolder {
    std::string path = media_fixtures::MakeTempFolder("kit-bench");
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Decoding a 30-second 44.1 kHz stereo MP3 and OGG (a two-minute song takes about four times as long).
void BM_LoadSong(benchmark::State& state) {
    const TempFolder folder;
    const bool mp3 = state.range(0) == 0;
    const std::string path = folder.path + (mp3 ? "/song.mp3" : "/song.ogg");
    const std::vector<std::string> encoders =
        mp3 ? std::vector<std::string>{"libmp3lame"} : std::vector<std::string>{"libvorbis", "vorbis"};
    if (!media_fixtures::EncodeTone(path, encoders, 44100, 2, 44100 * 30)) {
        state.SkipWithError("cannot encode the song");
        return;
    }
    for (auto _ : state) {
        kitint::SoundPcm pcm;
        benchmark::DoNotOptimize(kitint::DecodeSoundFile(path, pcm));
    }
    state.SetLabel(mp3 ? "mp3, 30 s" : "ogg, 30 s");
}
BENCHMARK(BM_LoadSong)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A community song's music: four 4-minute 44.1 kHz stereo Ogg Vorbis stems decoded on worker
// threads and summed (the load of a play; real time, since the threads run beside the caller).
void BM_LoadFourStems(benchmark::State& state) {
    const TempFolder folder;
    std::vector<std::string> stems;
    for (const char* name : {"song", "guitar", "bass", "drums"}) {
        stems.push_back(folder.path + "/" + name + ".ogg");
        if (!media_fixtures::EncodeTone(stems.back(), {"libvorbis", "vorbis"}, 44100, 2, 44100 * 240)) {
            state.SkipWithError("cannot encode the stems");
            return;
        }
    }
    for (auto _ : state) {
        kitint::SoundPcm pcm;
        std::vector<std::string> leftOut;
        benchmark::DoNotOptimize(kitint::DecodeStems(stems, {}, pcm, leftOut));
    }
    state.SetLabel("4 x ogg, 240 s");
}
BENCHMARK(BM_LoadFourStems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One 640x480 MPEG-1 picture per 60 Hz frame, as the play screen draws a movie.
void BM_MoviePicturePerFrame(benchmark::State& state) {
    const TempFolder folder;
    const std::string path = folder.path + "/main.mpg";
    std::vector<media_fixtures::Rgb> colours;
    for (int i = 0; i < 10; ++i) colours.push_back({i * 25, 255 - i * 25, (i * 70) % 256});
    if (!media_fixtures::EncodeColourMovie(path, "mpeg1video", 640, 480, 30, colours, 30)) {
        state.SkipWithError("cannot encode the movie");
        return;
    }
    kitint::MovieDecoder decoder;
    decoder.Open(path);
    int64_t frame = 0;
    for (auto _ : state) {
        const int64_t ms = (frame++ % 600) * 1000 / 60;  // ten seconds, then seek back to the start
        benchmark::DoNotOptimize(decoder.FrameAt(ms));
    }
}
BENCHMARK(BM_MoviePicturePerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
