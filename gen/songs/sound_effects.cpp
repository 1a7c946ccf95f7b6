// Effect sound recipes.
#include "gen/songs/sound_effects.h"

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

using Mono = std::vector<float>;

// Length truncates to whole samples: 0.07 s gives 3087 zero samples.
Mono Silence(double seconds) { return Mono(static_cast<size_t>(seconds * kSampleRate), 0.0f); }

// A sine (or soft square) tone whose pitch glides from hzFrom to hzTo, with an exponential decay.
void AddGlide(Mono& out, double start, double seconds, double hzFrom, double hzTo, double decay, double gain,
              double squareMix = 0.0) {
    // Start and length become sample counts, and the buffer grows if the glide runs past its end,
    // so a glide may be longer than the Silence it is added to.
    const size_t first = static_cast<size_t>(start * kSampleRate);
    const size_t n = static_cast<size_t>(seconds * kSampleRate);
    if (out.size() < first + n) out.resize(first + n, 0.0f);
    // Phase is accumulated per sample rather than computed as hz * t, so the gliding pitch never
    // makes the waveform jump.
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Exponential pitch glide: halfway through 1500 to 1300 Hz, hz = 1500 * sqrt(1300/1500) ≈
        // 1396 Hz.
        const double hz = hzFrom * std::pow(hzTo / hzFrom, t / seconds);
        phase += hz / kSampleRate;
        const double s = std::sin(2 * kPi * phase);
        // tanh(4s) rounds the sine towards a square; squareMix blends the two, 0 meaning a pure
        // sine.
        const double sq = std::tanh(s * 4.0);
        // A 3 ms attack and a 10 ms tail ramp take the level to zero at both ends, so a glide
        // neither starts nor stops with a click.
        const double attack = std::min(1.0, t / 0.003);
        const double tail = std::min(1.0, (seconds - t) / 0.01);
        out[first + i] += static_cast<float>(((1 - squareMix) * s + squareMix * sq) * std::exp(-t * decay) * attack *
                                             tail * gain);
    }
}

void AddNoiseBurst(Mono& out, double start, double seconds, double cutoffFrom, double cutoffTo, double gain,
                   uint32_t seed) {
    const size_t first = static_cast<size_t>(start * kSampleRate);
    const size_t n = static_cast<size_t>(seconds * kSampleRate);
    if (out.size() < first + n) out.resize(first + n, 0.0f);
    // A fixed seed per burst gives the same noise on every run, so the rendered files do not
    // change between runs.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    LowPass filter;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double cutoff = cutoffFrom * std::pow(cutoffTo / cutoffFrom, t / seconds);
        // A half-sine envelope is zero at both ends and peaks at the middle of the burst, while
        // the filter cutoff sweeps exponentially from cutoffFrom to cutoffTo.
        const double env = std::sin(kPi * t / seconds);
        out[first + i] += static_cast<float>(filter.Step(noise(rng), cutoff, 0.5) * env * gain);
    }
}

StereoBuffer ToStereo(const Mono& mono, float width) {
    StereoBuffer out;
    // Pan 0 gives both channels a gain of about 1 (cos(π/4)·√2), so left and right start as copies
    // of the mono signal.
    MixVoice(out, 0, mono, 1.0f, 0.0f);
    // A short offset on one side gives the menu sounds a little room.
    const size_t shift = static_cast<size_t>(0.007 * kSampleRate);
    // Runs from the last frame down to shift, so each right[i - shift] read is still the
    // unmodified sample; frames below 7 ms keep their value, and width 0 leaves the right channel
    // as it was.
    for (size_t i = out.Frames(); i-- > shift;) out.right[i] = out.right[i] * (1 - width) + out.right[i - shift] * width;
    FadeEnds(out, 0.001, 0.01);
    // Fading comes before normalising, and every effect ends with a peak of 0.79.
    NormalisePeak(out, 0.79f);
    return out;
}

Mono Cursor() {
    Mono m = Silence(0.07);
    AddGlide(m, 0, 0.07, 1500, 1300, 55, 0.8, 0.3);
    return m;
}

Mono CursorLong() {
    Mono m = Silence(0.35);
    AddNoiseBurst(m, 0, 0.3, 600, 5000, 0.8, 3);
    AddGlide(m, 0, 0.33, 500, 1000, 7, 0.4, 0.2);
    return m;
}

Mono DecideTitle() {
    Mono m = Silence(0.7);
    const double notes[3] = {784.0, 987.8, 1318.5};
    // Starts 0, 50 and 100 ms with lengths 0.6, 0.55 and 0.5 s, so all three notes of the arpeggio
    // end together at 0.6 s.
    for (int i = 0; i < 3; ++i) AddGlide(m, i * 0.05, 0.6 - i * 0.05, notes[i], notes[i], 6, 0.45, 0.25);
    return m;
}

Mono DecideSong() {
    Mono m = Silence(1.5);
    AddNoiseBurst(m, 0, 0.45, 300, 8000, 0.7, 5);
    const double chord[4] = {523.3, 659.3, 784.0, 1046.5};
    // Each chord tone rises by 0.2% over its length.
    for (int i = 0; i < 4; ++i) AddGlide(m, 0.35, 1.15, chord[i], chord[i] * 1.002, 2.6, 0.5, 0.4);
    AddGlide(m, 0.35, 0.6, 110, 45, 8, 0.5);  // a low thump under the chord
    return m;
}

Mono Cancel() {
    Mono m = Silence(0.3);
    AddGlide(m, 0, 0.12, 880, 700, 12, 0.6, 0.3);
    AddGlide(m, 0.1, 0.2, 587, 440, 12, 0.6, 0.3);
    return m;
}

Mono Wailing() {
    // A bent, overdriven guitar-like note with a wah sweep: the sound of tilting the neck.
    const double seconds = 0.9;
    Mono m = Silence(seconds);
    LowPass wah;
    double phase = 0.0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The bend rises to +12% (about 219.5 Hz) at 0.25 s and returns to 196 Hz at 0.5 s; after
        // that min caps the argument at π and the pitch stays flat.
        const double bend = 1.0 + 0.12 * std::sin(kPi * std::min(1.0, t / 0.5));
        const double hz = 196.0 * bend;
        phase += hz / kSampleRate;
        const double frac = phase - std::floor(phase);
        const double saw = 2 * frac - 1;
        // The wah cutoff swings between 500 and 3000 Hz three times a second.
        const double cutoff = 500 + 2500 * (0.5 + 0.5 * std::sin(2 * kPi * 3.0 * t));
        const double env = std::min(1.0, t / 0.01) * std::exp(-t * 2.2);
        // Gain 5 into tanh overdrives the filtered saw before the envelope is applied.
        m[i] = static_cast<float>(std::tanh(wah.Step(saw, cutoff, 0.75) * 5.0) * env);
    }
    return m;
}

Mono Click() {
    Mono m = Silence(0.03);
    AddGlide(m, 0, 0.03, 2400, 1800, 160, 0.9);
    AddNoiseBurst(m, 0, 0.004, 6000, 6000, 0.4, 9);
    return m;
}

Mono StageFailed() {
    Mono m = Silence(2.8);
    const double fall[4] = {392.0, 311.1, 261.6, 196.0};
    // Four notes start 0.28 s apart, each sinking 3% over its 0.5 s.
    for (int i = 0; i < 4; ++i) AddGlide(m, i * 0.28, 0.5, fall[i], fall[i] * 0.97, 4, 0.5, 0.5);
    AddGlide(m, 1.1, 1.7, 98.0, 82.4, 1.6, 0.7, 0.6);
    AddGlide(m, 1.1, 1.7, 146.8, 123.5, 1.6, 0.35, 0.6);
    AddNoiseBurst(m, 1.1, 1.2, 2000, 200, 0.35, 13);
    return m;
}

}  // namespace

const std::vector<EffectSound>& EffectSoundList() {
    // Built once on first call and returned by reference; minSeconds and maxSeconds are data for
    // checks and are not used when rendering.
    static const std::vector<EffectSound> list = {
        {"cancel.mp3", "menu cancel: two falling tones", 0.2, 0.6},
        {"aff.wav", "menu cursor move: a short blip", 0.04, 0.12},
        {"afflong.wav", "part and difficulty change: a rising swish", 0.25, 0.5},
        {"decidefund.wav", "title menu decide: a bright arpeggio", 0.5, 0.9},
        {"decide.mp3", "song decide: a swell into a chord", 1.2, 1.9},
        {"bomb.wav", "wailing: a bent, overdriven note", 0.7, 1.1},
        {"po.wav", "calibration and ADJUST click", 0.015, 0.05},
        {"stagefailed.wav", "stage failed: a falling minor figure", 2.3, 3.2},
    };
    return list;
}

// The exact file name picks the recipe and its stereo width; any name not matched here, including
// a new list entry without a recipe, renders an empty buffer.
StereoBuffer RenderEffectSound(const std::string& fileName) {
    if (fileName == "cancel.mp3") return ToStereo(Cancel(), 0.3f);
    if (fileName == "aff.wav") return ToStereo(Cursor(), 0.2f);
    if (fileName == "afflong.wav") return ToStereo(CursorLong(), 0.4f);
    if (fileName == "decidefund.wav") return ToStereo(DecideTitle(), 0.4f);
    if (fileName == "decide.mp3") return ToStereo(DecideSong(), 0.5f);
    if (fileName == "bomb.wav") return ToStereo(Wailing(), 0.3f);
    if (fileName == "po.wav") return ToStereo(Click(), 0.0f);
    if (fileName == "stagefailed.wav") return ToStereo(StageFailed(), 0.4f);
    return {};
}
