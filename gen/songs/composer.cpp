// Writes the demo songs' events from a plan (sections, chords, groove) and times them.
#include "gen/songs/composer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {

// Semitone offsets above the tonic of the seven steps of the major and natural minor scales;
// ScalePitch only indexes them with 0 to 6.
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

struct Step {
    int at;
    int ticks;
};

// Pitch of scale step `step` (may be negative or above 6) above the tonic `root`.
int ScalePitch(int root, bool minor, int step) {
    const int* scale = minor ? kMinor : kMajor;
    // Floor division, so negative steps fall into lower octaves: step -1 gives octave -1 and index
    // 6, step 9 gives octave 1 and index 2.
    const int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
    const int index = step - octave * 7;
    return root + octave * 12 + scale[index];
}

bool IsChordStep(int step, int chordDegree) {
    // The double modulo keeps the distance in 0..6 for negative steps; 0, 2 and 4 are the root,
    // third and fifth of the triad on chordDegree, e.g. step 6 over degree 4 gives 2, a chord
    // tone.
    const int rel = ((step - chordDegree) % 7 + 7) % 7;
    return rel == 0 || rel == 2 || rel == 4;
}

// Melody rhythms of one bar, as (start, length) in ticks; the last of a phrase holds a long note.
std::vector<Step> MelodyRhythm(int barTicks, int density, bool phraseEnd, std::mt19937& rng) {
    // Twelve ticks is a 3/4 bar: density is ignored and a phrase end holds the whole bar; each 4/4
    // table below spans the 16 ticks of a bar, some with rests between steps.
    if (barTicks == 12) {
        static const std::vector<std::vector<Step>> waltz = {
            {{0, 4}, {4, 4}, {8, 4}}, {{0, 6}, {6, 2}, {8, 4}}, {{0, 8}, {8, 2}, {10, 2}}};
        if (phraseEnd) return {{0, 12}};
        return waltz[rng() % waltz.size()];
    }
    if (phraseEnd) {
        static const std::vector<std::vector<Step>> holds = {
            {{0, 4}, {4, 12}}, {{0, 2}, {2, 2}, {4, 12}}, {{0, 3}, {3, 5}, {8, 8}}};
        return holds[rng() % holds.size()];
    }
    static const std::vector<std::vector<Step>> sparse = {
        {{0, 4}, {4, 4}, {8, 8}}, {{0, 8}, {8, 4}, {12, 4}}, {{0, 6}, {6, 2}, {8, 8}}, {{0, 4}, {6, 2}, {8, 4}, {12, 4}}};
    static const std::vector<std::vector<Step>> eighths = {
        {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {12, 4}},
        {{0, 3}, {3, 3}, {6, 2}, {8, 4}, {12, 2}, {14, 2}},
        {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}},
        {{0, 2}, {2, 4}, {6, 2}, {8, 2}, {10, 6}}};
    static const std::vector<std::vector<Step>> runs = {
        {{0, 1}, {1, 1}, {2, 2}, {4, 1}, {5, 1}, {6, 2}, {8, 2}, {10, 2}, {12, 1}, {13, 1}, {14, 1}, {15, 1}},
        {{0, 2}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 4}},
        {{0, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {10, 2}, {12, 2}, {14, 2}}};
    // Density 0 picks sparse, 1 eighths and any higher value the sixteenth runs; no caller reaches
    // here with a negative density.
    const auto& table = density <= 0 ? sparse : density == 1 ? eighths : runs;
    return table[rng() % table.size()];
}

// One section's melody, as scale steps relative to the tonic of the lead register.
struct MelodyNote {
    int tick;  // from the section start
    int ticks;
    int step;
    float velocity;
};

std::vector<MelodyNote> WriteMelody(const SectionPlan& section, std::mt19937& rng) {
    std::vector<MelodyNote> notes;
    const int barTicks = section.beatsPerBar * kTicksPerBeat;
    // The melody starts on step 4, the fifth of the scale, and each note first moves at most two
    // steps from the last.
    int step = 4;
    std::vector<Step> motif;
    std::uniform_int_distribution<int> move(-2, 2);
    for (int bar = 0; bar < section.bars; ++bar) {
        const int chord = section.chords[static_cast<size_t>(bar) % section.chords.size()];
        // A phrase is four bars; a section's last bar also ends one, so a section whose length is
        // not a multiple of four still closes on a held note.
        const bool phraseEnd = bar % 4 == 3 || bar == section.bars - 1;
        // The rhythm of a phrase's first bar comes back in its third, so the melody is recognisable.
        std::vector<Step> rhythm = MelodyRhythm(barTicks, section.melodyDensity, phraseEnd, rng);
        if (bar % 4 == 0) motif = rhythm;
        // MelodyRhythm is still called for this bar, so the generator advances the same whether or
        // not the motif replaces it; only the rhythm repeats, and the pitches are drawn anew.
        if (bar % 4 == 2 && !phraseEnd && !motif.empty()) rhythm = motif;
        for (const Step& s : rhythm) {
            int next = step + move(rng);
            // The search tries one step up, one down, two up, then two down; every non-chord step
            // has a chord tone one step away, so the first two tries always succeed.
            if (s.at % kTicksPerBeat == 0) {
                // Strong positions land on the nearest tone of the bar's chord.
                for (int d = 0; d < 4 && !IsChordStep(next, chord); ++d) next += (d % 2 == 0) ? 1 + d : -(1 + d);
            }
            // Steps outside 0..11 fold back by three: -1 becomes 2 and 12 becomes 9.
            if (next < 0) next += 3;
            if (next > 11) next -= 3;
            step = next;
            const float velocity = s.at == 0 ? 1.0f : s.at % kTicksPerBeat == 0 ? 0.9f : 0.78f;
            notes.push_back({bar * barTicks + s.at, s.ticks, step, velocity});
        }
        // Stepping down from a non-chord tone reaches one in at most two moves, from distance 6 to
        // 5 to 4.
        if (phraseEnd && !notes.empty()) {
            // A phrase ends on a chord tone.
            int& last = notes.back().step;
            while (!IsChordStep(last, chord)) --last;
        }
    }
    return notes;
}

// Laid out for a 16-tick bar; Rock and Dance share straight eighths and differ only in pitch, and
// ComposeSong skips or shortens steps that do not fit a shorter bar.
std::vector<Step> BassRhythm(Groove groove) {
    switch (groove) {
        case Groove::Rock: return {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}};
        case Groove::Dance: return {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}};
        case Groove::Funk: return {{0, 3}, {3, 1}, {6, 2}, {8, 2}, {10, 1}, {11, 1}, {14, 2}};
        case Groove::Ballad: default: return {{0, 6}, {6, 2}, {8, 4}, {12, 2}, {14, 2}};
    }
}

// Bass pitch for the n-th step of a bar: root, octave or fifth depending on the groove.
int BassPitch(Groove groove, int root, size_t index, int at) {
    switch (groove) {
        // Dance alternates root and octave by step index; the others choose by position among
        // octave (+12), fifth (+7) and, in Funk at tick 10, the minor seventh (+10).
        case Groove::Dance: return index % 2 == 1 ? root + 12 : root;
        case Groove::Rock: return at == 14 ? root + 7 : at == 12 ? root + 12 : root;
        case Groove::Funk: return at == 6 || at == 14 ? root + 12 : at == 11 ? root + 7 : at == 10 ? root + 10 : root;
        case Groove::Ballad: default: return at == 6 || at == 14 ? root + 7 : at == 12 ? root + 12 : root;
    }
}

// Appends one bar of hits to score.drums out of tick order, and hit drops anything at or past
// barTicks; a 3/4 bar gets a fixed pattern whatever the groove and returns before the fill, so it
// never ends with one.
void AddDrumBar(SongScore& score, Groove groove, int barStart, int barTicks, bool fill, bool crash, std::mt19937& rng) {
    auto hit = [&](int at, DrumKind kind, float v) {
        if (at < barTicks) score.drums.push_back({barStart + at, kind, v});
    };
    if (crash) hit(0, DrumKind::Crash, 0.8f);
    if (barTicks == 12) {
        hit(0, DrumKind::Kick, 1.0f);
        hit(4, DrumKind::Rim, 0.7f);
        hit(8, DrumKind::Rim, 0.7f);
        for (int t = 0; t < 12; t += 2) hit(t, DrumKind::ClosedHat, t % 4 == 0 ? 0.7f : 0.45f);
        return;
    }
    switch (groove) {
        case Groove::Rock:
            hit(0, DrumKind::Kick, 1.0f);
            hit(6, DrumKind::Kick, 0.8f);
            hit(8, DrumKind::Kick, 1.0f);
            hit(4, DrumKind::Snare, 1.0f);
            hit(12, DrumKind::Snare, 1.0f);
            for (int t = 0; t < 16; t += 2) hit(t, DrumKind::ClosedHat, t % 4 == 0 ? 0.8f : 0.55f);
            break;
        case Groove::Dance:
            for (int t = 0; t < 16; t += 4) hit(t, DrumKind::Kick, 1.0f);
            hit(4, DrumKind::Clap, 0.9f);
            hit(12, DrumKind::Clap, 0.9f);
            for (int t = 2; t < 16; t += 4) hit(t, DrumKind::OpenHat, 0.6f);
            for (int t = 0; t < 16; t += 4) hit(t, DrumKind::ClosedHat, 0.35f);
            break;
        case Groove::Funk: {
            hit(0, DrumKind::Kick, 1.0f);
            hit(7, DrumKind::Kick, 0.75f);
            hit(10, DrumKind::Kick, 0.9f);
            hit(4, DrumKind::Snare, 1.0f);
            hit(12, DrumKind::Snare, 1.0f);
            hit(9, DrumKind::Snare, 0.25f);
            hit(15, DrumKind::Snare, 0.2f);
            for (int t = 0; t < 16; ++t) hit(t, DrumKind::ClosedHat, t % 4 == 0 ? 0.7f : t % 2 == 0 ? 0.5f : 0.3f);
            break;
        }
        case Groove::Ballad:
            hit(0, DrumKind::Kick, 0.9f);
            hit(10, DrumKind::Kick, 0.6f);
            hit(8, DrumKind::Rim, 0.8f);
            for (int t = 0; t < 16; t += 4) hit(t, DrumKind::ClosedHat, 0.5f);
            break;
    }
    if (fill) {
        // Last beat: a run on the snare and toms into the next section.
        score.drums.erase(std::remove_if(score.drums.begin(), score.drums.end(),
                                         [&](const DrumHit& d) { return d.tick >= barStart + 12 && d.kind != DrumKind::Crash; }),
                          score.drums.end());
        std::uniform_real_distribution<float> v(0.75f, 1.0f);
        for (int t = 12; t < 16; ++t) hit(t, t < 14 ? DrumKind::Snare : DrumKind::Tom, v(rng));
    }
}

}  // namespace

SongScore ComposeSong(const SongPlan& plan) {
    SongScore score;
    score.sound = plan.sound;
    score.keyRoot = plan.keyRoot;
    score.leadInSeconds = plan.leadInSeconds;
    score.seed = plan.seed;
    // One generator seeded from plan.seed feeds every random choice in call order, so a plan
    // always yields the same score and reordering these calls changes the song.
    std::mt19937 rng(plan.seed);
    std::map<char, std::vector<MelodyNote>> melodies;
    const int leadTonic = plan.keyRoot + 24;
    int tick = 0;
    for (size_t s = 0; s < plan.sections.size(); ++s) {
        const SectionPlan& section = plan.sections[s];
        const int barTicks = section.beatsPerBar * kTicksPerBeat;
        if (section.melodyDensity >= 0) {
            auto found = melodies.find(section.name);
            // A name's melody is written once, from the bars and chords of its first section;
            // later sections reuse it, and the check below cuts notes past their own length, so a
            // longer repeat gets no extra notes.
            if (found == melodies.end()) found = melodies.emplace(section.name, WriteMelody(section, rng)).first;
            for (const MelodyNote& m : found->second) {
                if (m.tick >= section.bars * barTicks) continue;
                score.lead.push_back({tick + m.tick, m.ticks, ScalePitch(leadTonic, plan.minor, m.step), m.velocity});
            }
        }
        for (int bar = 0; bar < section.bars; ++bar) {
            const int degree = section.chords[static_cast<size_t>(bar) % section.chords.size()];
            score.bars.push_back({tick, barTicks, section.bpm});
            // Degrees 5 and 6 drop an octave to stay near keyRoot: in E minor with keyRoot 40,
            // degree 5 gives 40 + 8 - 12 = 36.
            const int root = ScalePitch(plan.keyRoot, plan.minor, degree) - (degree >= 5 ? 12 : 0);
            const std::vector<Step> rhythm = BassRhythm(plan.groove);
            for (size_t i = 0; i < rhythm.size(); ++i) {
                if (rhythm[i].at >= barTicks) continue;
                const int len = std::min(rhythm[i].ticks, barTicks - rhythm[i].at);
                const float v = rhythm[i].at % kTicksPerBeat == 0 ? 1.0f : 0.8f;
                score.bass.push_back({tick + rhythm[i].at, len, BassPitch(plan.groove, root, i, rhythm[i].at), v});
            }
            PadChord pad{tick, barTicks, {}};
            // Triad of the scale steps degree, degree + 2 and degree + 4, an octave above keyRoot;
            // steps past 6 wrap into the next octave through ScalePitch.
            for (int k : {0, 2, 4}) pad.pitches.push_back(ScalePitch(plan.keyRoot + 12, plan.minor, degree + k));
            score.pads.push_back(pad);
            // Every section but the last ends with a fill, and every section but the first opens
            // with a crash.
            const bool fill = bar == section.bars - 1 && s + 1 < plan.sections.size();
            const bool crash = bar == 0 && s > 0;
            AddDrumBar(score, plan.groove, tick, barTicks, fill, crash, rng);
            tick += barTicks;
        }
    }
    // The song ends on one held tonic chord with a crash.
    const int end = tick;
    // An extra 16-tick bar at the last tempo holds the closing chord, so TotalTicks and
    // TickToSeconds cover it; the lead takes step 7, an octave above leadTonic.
    score.bars.push_back({end, 16, plan.sections.back().bpm});
    score.bass.push_back({end, 12, plan.keyRoot, 1.0f});
    score.drums.push_back({end, DrumKind::Crash, 0.9f});
    score.drums.push_back({end, DrumKind::Kick, 1.0f});
    score.lead.push_back({end, 12, ScalePitch(leadTonic, plan.minor, 7), 1.0f});
    score.pads.push_back({end, 16, {plan.keyRoot + 12, ScalePitch(plan.keyRoot + 12, plan.minor, 2), plan.keyRoot + 19}});
    // Hits go in bar by bar, grouped by kind, so they are sorted by tick here; std::sort is not
    // stable, so hits on the same tick may change order.
    std::sort(score.drums.begin(), score.drums.end(), [](const DrumHit& a, const DrumHit& b) { return a.tick < b.tick; });
    return score;
}

// Needs at least one bar, as the fallback reads bars.back(); at 120 BPM a tick is 60 / 120 / 4 =
// 0.125 s, so tick 20 after a 16-tick bar gives 2.0 + 0.5 = 2.5 s.
double TickToSeconds(const SongScore& score, double tick) {
    double seconds = 0.0;
    for (const SongBar& bar : score.bars) {
        const double secondsPerTick = 60.0 / bar.bpm / kTicksPerBeat;
        if (tick <= bar.startTick + bar.ticks) return seconds + (tick - bar.startTick) * secondsPerTick;
        seconds += bar.ticks * secondsPerTick;
    }
    // Past the last bar: its tempo goes on.
    const SongBar& last = score.bars.back();
    return seconds + (tick - last.startTick - last.ticks) * 60.0 / last.bpm / kTicksPerBeat;
}
