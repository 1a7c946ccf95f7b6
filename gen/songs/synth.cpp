// Oscillators, envelopes and the instrument voices of the generator.
#include "gen/songs/synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

size_t FramesFor(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * kSampleRate); }

// Band-limited-ish saw: naive saw softened by a one-sample polyBLEP correction.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double SawAt(double phase, double dt) { return 2.0 * phase - 1.0 - PolyBlep(phase, dt); }

double SquareAt(double phase, double dt, double width) {
    double v = phase < width ? 1.0 : -1.0;
    v += PolyBlep(phase, dt);
    double shifted = phase - width;
    if (shifted < 0.0) shifted += 1.0;
    v -= PolyBlep(shifted, dt);
    return v;
}

// Attack / decay / sustain / release envelope over a note that is held for `held` seconds.
double Adsr(double t, double held, double attack, double decay, double sustain, double release) {
    double level;
    if (t < attack) {
        level = t / attack;
    } else if (t < attack + decay) {
        level = 1.0 - (1.0 - sustain) * (t - attack) / decay;
    } else {
        level = sustain;
    }
    if (t > held) {
        const double r = (t - held) / release;
        const double atRelease = held < attack ? held / attack
                                 : held < attack + decay ? 1.0 - (1.0 - sustain) * (held - attack) / decay
                                                         : sustain;
        level = std::max(0.0, atRelease * (1.0 - r));
    }
    return level;
}

}  // namespace

double LowPass::Step(double input, double cutoffHz, double resonance) {
    const double f = 2.0 * std::sin(kPi * std::min(cutoffHz, kSampleRate * 0.2) / kSampleRate);
    const double q = std::clamp(1.0 - resonance, 0.05, 1.0);
    const double high = input - low - q * band;
    band += f * high;
    low += f * band;
    return low;
}

double MidiToHz(double midiPitch) { return 440.0 * std::pow(2.0, (midiPitch - 69.0) / 12.0); }

void MixVoice(StereoBuffer& out, size_t startFrame, const std::vector<float>& voice, float gain, float pan) {
    if (out.Frames() < startFrame + voice.size()) out.Resize(startFrame + voice.size());
    const float angle = static_cast<float>((std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kPi / 4.0);
    const float gl = gain * std::cos(angle) * 1.41421356f;
    const float gr = gain * std::sin(angle) * 1.41421356f;
    for (size_t i = 0; i < voice.size(); ++i) {
        out.left[startFrame + i] += voice[i] * gl;
        out.right[startFrame + i] += voice[i] * gr;
    }
}

float PeakOf(const StereoBuffer& buffer) {
    float peak = 0.0f;
    for (size_t i = 0; i < buffer.Frames(); ++i) {
        peak = std::max(peak, std::max(std::fabs(buffer.left[i]), std::fabs(buffer.right[i])));
    }
    return peak;
}

void NormalisePeak(StereoBuffer& buffer, float peak) {
    const float current = PeakOf(buffer);
    if (current <= 0.0f) return;
    const float scale = peak / current;
    for (size_t i = 0; i < buffer.Frames(); ++i) {
        buffer.left[i] *= scale;
        buffer.right[i] *= scale;
    }
}

void FadeEnds(StereoBuffer& buffer, double fadeInSeconds, double fadeOutSeconds) {
    const size_t n = buffer.Frames();
    const size_t in = std::min(n, FramesFor(fadeInSeconds));
    const size_t out = std::min(n, FramesFor(fadeOutSeconds));
    for (size_t i = 0; i < in; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(in);
        buffer.left[i] *= g;
        buffer.right[i] *= g;
    }
    for (size_t i = 0; i < out; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(out);
        buffer.left[n - 1 - i] *= g;
        buffer.right[n - 1 - i] *= g;
    }
}

std::vector<float> RenderDrum(DrumKind kind, float velocity, std::mt19937& rng) {
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> out;
    switch (kind) {
        case DrumKind::Kick: {
            out.resize(FramesFor(0.45));
            double phase = 0.0;
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kSampleRate;
                const double hz = 45.0 + 110.0 * std::exp(-t * 28.0);
                phase += hz / kSampleRate;
                const double body = std::sin(kTwoPi * phase) * std::exp(-t * 7.5);
                const double click = (t < 0.004 ? noise(rng) * (1.0 - t / 0.004) * 0.35 : 0.0);
                out[i] = static_cast<float>(std::tanh((body + click) * 1.6) * velocity);
            }
            break;
        }
        case DrumKind::Snare:
        case DrumKind::Clap: {
            const bool clap = kind == DrumKind::Clap;
            out.resize(FramesFor(clap ? 0.3 : 0.25));
            double phase = 0.0;
            double prev = 0.0;
            LowPass tone;
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kSampleRate;
                const double n = noise(rng);
                const double high = n - prev;  // a first difference keeps the hiss bright
                prev = n;
                double env = std::exp(-t * (clap ? 18.0 : 22.0));
                if (clap) {
                    // Three quick bursts before the tail, as hands that do not quite meet.
                    const double burst = std::fmod(t, 0.011);
                    if (t < 0.033) env *= std::exp(-burst * 260.0);
                }
                phase += 185.0 / kSampleRate;
                const double body = clap ? 0.0 : std::sin(kTwoPi * phase) * std::exp(-t * 30.0) * 0.8;
                const double hiss = tone.Step(high, clap ? 2400.0 : 6000.0, 0.3) * 1.4 + n * 0.25;
                out[i] = static_cast<float>((hiss * env + body) * 0.8 * velocity);
            }
            break;
        }
        case DrumKind::ClosedHat:
        case DrumKind::OpenHat:
        case DrumKind::Crash: {
            const double decay = kind == DrumKind::ClosedHat ? 55.0 : kind == DrumKind::OpenHat ? 9.0 : 2.4;
            out.resize(FramesFor(kind == DrumKind::Crash ? 2.0 : kind == DrumKind::OpenHat ? 0.4 : 0.08));
            double prev = 0.0;
            double prev2 = 0.0;
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kSampleRate;
                const double n = noise(rng);
                const double high = n - 2.0 * prev + prev2;  // second difference: only the top end stays
                prev2 = prev;
                prev = n;
                const double attack = kind == DrumKind::Crash ? std::min(1.0, t / 0.003) : 1.0;
                out[i] = static_cast<float>(high * 0.28 * std::exp(-t * decay) * attack * velocity);
            }
            break;
        }
        case DrumKind::Rim: {
            out.resize(FramesFor(0.06));
            double phase = 0.0;
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kSampleRate;
                phase += 1700.0 / kSampleRate;
                out[i] = static_cast<float>((std::sin(kTwoPi * phase) * 0.6 + noise(rng) * 0.2) *
                                            std::exp(-t * 70.0) * velocity);
            }
            break;
        }
        case DrumKind::Tom: {
            out.resize(FramesFor(0.35));
            double phase = 0.0;
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kSampleRate;
                phase += (110.0 + 60.0 * std::exp(-t * 20.0)) / kSampleRate;
                out[i] = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t * 9.0) * velocity);
            }
            break;
        }
    }
    return out;
}

std::vector<float> RenderBassNote(double hz, double seconds, float velocity, BassTone tone) {
    const double release = 0.06;
    std::vector<float> out(FramesFor(seconds + release));
    const double dt = hz / kSampleRate;
    double phase = 0.0;
    double sub = 0.0;
    LowPass filter;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        sub += dt * 0.5;
        if (sub >= 1.0) sub -= 1.0;
        double raw;
        double cutoff;
        double env;
        switch (tone) {
            case BassTone::Round:
                raw = SawAt(phase, dt) * 0.5 + std::sin(kTwoPi * phase) * 0.8;
                cutoff = 350.0 + 900.0 * std::exp(-t * 12.0);
                env = Adsr(t, seconds, 0.004, 0.25, 0.7, release);
                break;
            case BassTone::Growl:
                raw = SawAt(phase, dt) + SquareAt(sub, dt * 0.5, 0.5) * 0.4;
                cutoff = 500.0 + 1800.0 * std::exp(-t * 9.0);
                env = Adsr(t, seconds, 0.003, 0.15, 0.75, release);
                break;
            case BassTone::Synth:
            default:
                raw = SquareAt(phase, dt, 0.3) * 0.7 + std::sin(kTwoPi * sub) * 0.5;
                cutoff = 300.0 + 2600.0 * std::exp(-t * 16.0);
                env = Adsr(t, seconds, 0.002, 0.12, 0.6, release);
                break;
        }
        const double filtered = filter.Step(raw, cutoff, 0.55);
        out[i] = static_cast<float>(std::tanh(filtered * 1.4) * env * velocity);
    }
    return out;
}

std::vector<float> RenderLeadNote(double hz, double seconds, float velocity, LeadTone tone) {
    const double release = tone == LeadTone::BellPluck ? 0.5 : 0.12;
    std::vector<float> out(FramesFor(seconds + release));
    double phaseA = 0.0;
    double phaseB = 0.37;
    double modPhase = 0.0;
    LowPass filter;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Vibrato fades in on held notes only, as a player would add it.
        const double vibrato = 1.0 + 0.006 * std::sin(kTwoPi * 5.5 * t) * std::clamp((t - 0.25) / 0.3, 0.0, 1.0);
        const double f = hz * vibrato;
        const double dtA = f / kSampleRate;
        const double dtB = f * 1.005 / kSampleRate;
        phaseA += dtA;
        if (phaseA >= 1.0) phaseA -= 1.0;
        phaseB += dtB;
        if (phaseB >= 1.0) phaseB -= 1.0;
        double sample;
        switch (tone) {
            case LeadTone::DriveGuitar: {
                const double raw = SawAt(phaseA, dtA) + SawAt(phaseB, dtB) * 0.8;
                const double cut = 1400.0 + 2600.0 * std::exp(-t * 6.0);
                const double driven = std::tanh(filter.Step(raw, cut, 0.3) * 3.2) * 0.55;
                sample = driven * Adsr(t, seconds, 0.005, 0.3, 0.75, release);
                break;
            }
            case LeadTone::SquareLead: {
                const double width = 0.3 + 0.15 * std::sin(kTwoPi * 0.7 * t);
                const double raw = SquareAt(phaseA, dtA, width) * 0.6 + SawAt(phaseB, dtB) * 0.3;
                sample = filter.Step(raw, 2600.0 + 1800.0 * std::exp(-t * 10.0), 0.4) *
                         Adsr(t, seconds, 0.004, 0.12, 0.7, release);
                break;
            }
            case LeadTone::BellPluck: {
                modPhase += f * 3.5 / kSampleRate;
                if (modPhase >= 1.0) modPhase -= 1.0;
                const double index = 2.2 * std::exp(-t * 5.0);
                sample = std::sin(kTwoPi * phaseA + index * std::sin(kTwoPi * modPhase)) * 0.8 *
                         Adsr(t, seconds, 0.002, 0.6, 0.35, release);
                break;
            }
            case LeadTone::SoftSaw:
            default: {
                const double raw = SawAt(phaseA, dtA) * 0.5 + SawAt(phaseB, dtB) * 0.5;
                sample = filter.Step(raw, 1800.0 + 900.0 * std::exp(-t * 4.0), 0.2) *
                         Adsr(t, seconds, 0.02, 0.2, 0.8, release);
                break;
            }
        }
        out[i] = static_cast<float>(sample * velocity);
    }
    return out;
}

std::vector<float> RenderPadChord(const std::vector<double>& hz, double seconds, float velocity) {
    const double release = 0.4;
    std::vector<float> out(FramesFor(seconds + release));
    std::vector<double> phases(hz.size() * 2, 0.0);
    LowPass filter;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double raw = 0.0;
        for (size_t v = 0; v < hz.size(); ++v) {
            for (int d = 0; d < 2; ++d) {
                double& p = phases[v * 2 + d];
                const double dt = hz[v] * (d == 0 ? 0.997 : 1.003) / kSampleRate;
                p += dt;
                if (p >= 1.0) p -= 1.0;
                raw += SawAt(p, dt);
            }
        }
        raw /= static_cast<double>(std::max<size_t>(1, hz.size() * 2));
        const double env = Adsr(t, seconds, 0.25, 0.5, 0.8, release);
        out[i] = static_cast<float>(filter.Step(raw, 1100.0, 0.1) * env * velocity);
    }
    return out;
}
