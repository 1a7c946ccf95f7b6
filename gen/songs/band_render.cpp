// The demo songs' band: each part on its own FluidSynth synthesizer with the General MIDI sound
// font, events placed on the synthesizer's 64-frame blocks, the parts balanced by measured loudness
// and the mix mastered.
#include "gen/songs/band_render.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "gen/songs/loudness.h"

namespace {

constexpr int kPercussionChannel = 9;  // channel 10 of the General MIDI numbering
constexpr int kGuitarProgram = 30;     // Overdriven Guitar
// The synthesizer renders in blocks of this many frames and starts a note at a block's start, so
// events are placed on the nearest block boundary (at most 0.73 ms from the exact frame).
constexpr size_t kBlockFrames = 64;

struct Event {
    size_t frame = 0;
    bool on = true;
    int key = 60;
    int velocity = 100;
};

// Loudness of each part relative to the others in the mix: the guitar and the bass, the parts
// the charts follow, stand clear of the drums; the chords stay behind.
double PartBalanceLu(BandPart part) {
    switch (part) {
        case BandPart::Guitar: return -3.0;
        case BandPart::Drums: return -5.0;
        case BandPart::Bass: return -5.5;
        case BandPart::Keys: default: return -11.0;
    }
}

int DrumKey(DrumKind kind, int tick) {
    switch (kind) {
        case DrumKind::Kick: return 36;
        case DrumKind::Snare: return 38;
        case DrumKind::ClosedHat: return 42;
        case DrumKind::OpenHat: return 46;
        case DrumKind::Crash: return 49;
        case DrumKind::Clap: return 39;
        case DrumKind::Rim: return 37;
        // A fill runs down from the high-mid tom to the low tom.
        case DrumKind::Tom: default: return tick % 2 == 0 ? 48 : 45;
    }
}

int Velocity(double scale, float velocity) {
    return std::clamp(static_cast<int>(std::lround(scale * velocity)), 1, 127);
}

struct Timing {
    const SongScore& score;
    size_t FrameAt(double tick) const {
        const double seconds = score.leadInSeconds + TickToSeconds(score, tick);
        const size_t exact = static_cast<size_t>(std::llround(seconds * kSampleRate));
        return (exact + kBlockFrames / 2) / kBlockFrames * kBlockFrames;
    }
    double Seconds(int fromTick, int ticks) const {
        return TickToSeconds(score, fromTick + ticks) - TickToSeconds(score, fromTick);
    }
    size_t HeldEnd(int tick, int ticks, double share) const {
        // Notes are cut a little short so repeated notes are heard as separate picks.
        const double held = std::max(0.05, Seconds(tick, ticks) * share);
        const double seconds = score.leadInSeconds + TickToSeconds(score, tick) + held;
        const size_t exact = static_cast<size_t>(std::llround(seconds * kSampleRate));
        return std::max(FrameAt(tick) + kBlockFrames, (exact + kBlockFrames / 2) / kBlockFrames * kBlockFrames);
    }
};

std::vector<Event> PartEvents(const SongScore& score, BandPart part) {
    const Timing timing{score};
    std::vector<Event> events;
    switch (part) {
        case BandPart::Drums:
            // Drum sounds play out on their own; the kit's exclusive classes let a closed hat
            // stop an open one.
            for (const DrumHit& d : score.drums) {
                events.push_back({timing.FrameAt(d.tick), true, DrumKey(d.kind, d.tick), Velocity(118.0, d.velocity)});
            }
            break;
        case BandPart::Guitar:
            for (const MusicNote& n : score.lead) {
                events.push_back({timing.FrameAt(n.tick), true, n.pitch, Velocity(110.0, n.velocity)});
                events.push_back({timing.HeldEnd(n.tick, n.ticks, 0.92), false, n.pitch, 0});
            }
            break;
        case BandPart::Bass:
            for (const MusicNote& n : score.bass) {
                events.push_back({timing.FrameAt(n.tick), true, n.pitch, Velocity(112.0, n.velocity)});
                events.push_back({timing.HeldEnd(n.tick, n.ticks, 0.9), false, n.pitch, 0});
            }
            break;
        case BandPart::Keys:
            for (const PadChord& p : score.pads) {
                for (const int pitch : p.pitches) {
                    events.push_back({timing.FrameAt(p.tick), true, pitch, 84});
                    events.push_back({timing.HeldEnd(p.tick, p.ticks, 0.98), false, pitch, 0});
                }
            }
            break;
    }
    // In time order; at one frame a note ends before the next one starts.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
    });
    return events;
}

// Owns one synthesizer and its settings.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~Synth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

// FluidSynth's one-time set-up inside new_fluid_synth is not guarded against two threads.
std::mutex& SynthCreation() {
    static std::mutex m;
    return m;
}

bool OpenSynth(Synth& s, const std::string& soundFont, std::string& error) {
    std::lock_guard<std::mutex> lock(SynthCreation());
    static const bool quiet = [] {
        // The library's messages would clutter the generator's output; failures are reported here.
        for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        return true;
    }();
    (void)quiet;
    s.settings = new_fluid_settings();
    if (!s.settings) {
        error = "cannot set up FluidSynth";
        return false;
    }
    fluid_settings_setnum(s.settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(s.settings, "synth.gain", 0.5);
    fluid_settings_setint(s.settings, "synth.polyphony", 128);
    fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
    fluid_settings_setint(s.settings, "synth.threadsafe-api", 0);
    // Only the presets a part selects have their samples read from the 140 MB font.
    fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 1);
    // A fixed room and no chorus: the same events always give the same samples.
    fluid_settings_setint(s.settings, "synth.reverb.active", 1);
    fluid_settings_setnum(s.settings, "synth.reverb.room-size", 0.45);
    fluid_settings_setnum(s.settings, "synth.reverb.damp", 0.4);
    fluid_settings_setnum(s.settings, "synth.reverb.width", 0.8);
    fluid_settings_setnum(s.settings, "synth.reverb.level", 0.7);
    fluid_settings_setint(s.settings, "synth.chorus.active", 0);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth) {
        error = "cannot start FluidSynth";
        return false;
    }
    if (fluid_synth_sfload(s.synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        error = "cannot read the General MIDI sound font " + soundFont + " (Debian package fluid-soundfont-gm)";
        return false;
    }
    return true;
}

// Program, pan (0 left .. 127 right) and reverb send of the part's channel.
bool SetUpChannel(Synth& s, const SongScore& score, BandPart part, int& channel, std::string& error) {
    channel = part == BandPart::Drums ? kPercussionChannel : 0;
    int selected = FLUID_FAILED;
    int pan = 64, reverb = 0;
    const int font = fluid_synth_get_sfont(s.synth, 0) ? fluid_sfont_get_id(fluid_synth_get_sfont(s.synth, 0)) : -1;
    switch (part) {
        case BandPart::Drums:
            selected = fluid_synth_program_select(s.synth, channel, font, 128, score.sound.drumKit);
            reverb = 30;
            break;
        case BandPart::Guitar:
            selected = fluid_synth_program_select(s.synth, channel, font, 0, kGuitarProgram - 1);
            pan = 76;
            reverb = 45;
            break;
        case BandPart::Bass:
            selected = fluid_synth_program_select(s.synth, channel, font, 0, score.sound.bassProgram - 1);
            reverb = 5;
            break;
        case BandPart::Keys:
            selected = fluid_synth_program_select(s.synth, channel, font, 0, score.sound.keysProgram - 1);
            pan = 46;
            reverb = 70;
            break;
    }
    if (selected == FLUID_FAILED) {
        error = "the sound font has no instrument for a part of the song";
        return false;
    }
    fluid_synth_cc(s.synth, channel, 7, 110);   // channel volume
    fluid_synth_cc(s.synth, channel, 10, pan);  // pan
    fluid_synth_cc(s.synth, channel, 91, reverb);
    fluid_synth_cc(s.synth, channel, 93, 0);  // chorus send
    return true;
}

size_t SongFrames(const SongScore& score) {
    return static_cast<size_t>(
               std::llround((score.leadInSeconds + TickToSeconds(score, score.TotalTicks())) * kSampleRate)) +
           static_cast<size_t>(2.5 * kSampleRate);
}

}  // namespace

bool RenderBandPart(const SongScore& score, BandPart part, StereoBuffer& out, std::string& error,
                    const std::string& soundFont) {
    Synth s;
    int channel = 0;
    if (!OpenSynth(s, soundFont, error) || !SetUpChannel(s, score, part, channel, error)) return false;
    const size_t total = SongFrames(score);
    out.left.assign(total, 0.0f);
    out.right.assign(total, 0.0f);
    size_t rendered = 0;
    auto renderTo = [&](size_t frame) {
        frame = std::min(frame, total);
        while (rendered < frame) {
            const int n = static_cast<int>(std::min<size_t>(frame - rendered, 1 << 16));
            fluid_synth_write_float(s.synth, n, out.left.data() + rendered, 0, 1, out.right.data() + rendered, 0, 1);
            rendered += static_cast<size_t>(n);
        }
    };
    for (const Event& e : PartEvents(score, part)) {
        renderTo(e.frame);
        if (e.on) {
            fluid_synth_noteon(s.synth, channel, e.key, e.velocity);
        } else {
            fluid_synth_noteoff(s.synth, channel, e.key);
        }
    }
    renderTo(total);
    return true;
}

bool RenderSong(const SongScore& score, StereoBuffer& out, std::string& error) {
    static constexpr std::array<BandPart, 4> kParts = {BandPart::Drums, BandPart::Bass, BandPart::Keys,
                                                        BandPart::Guitar};
    out = StereoBuffer{};
    out.Resize(SongFrames(score));
    for (const BandPart part : kParts) {
        StereoBuffer sound;
        if (!RenderBandPart(score, part, sound, error)) return false;
        const double loudness = QuickLoudness(sound);
        if (loudness <= -69.0) {
            error = "a part of the song is silent";
            return false;
        }
        const float gain = static_cast<float>(std::pow(10.0, (PartBalanceLu(part) - loudness) / 20.0));
        for (size_t i = 0; i < out.Frames(); ++i) {
            out.left[i] += sound.left[i] * gain;
            out.right[i] += sound.right[i] * gain;
        }
    }
    FadeEnds(out, 0.0, 1.5);
    return MasterToLoudness(out, kSongLoudnessLufs, kSongTruePeakCeilingDbtp, error);
}
