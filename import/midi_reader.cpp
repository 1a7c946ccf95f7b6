// The notes.mid reader: the tempo map of the first track, and the tracks PART GUITAR (or T1 GEMS)
// and PART BASS with their notes per difficulty, star power and open-note ranges. No SDL here.
#include "import/midi_reader.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "import/community_text.h"

namespace {

constexpr int64_t kMaxTick = int64_t{1} << 50;
constexpr std::array<int, kCommunityDifficultyCount> kDifficultyBase = {60, 72, 84, 96};
constexpr int kStarPowerNote = 116;
constexpr int kSoloNote = 103;
constexpr int kTapNote = 104;
constexpr int kOpenModifier = 0x01;
constexpr int kTapModifier = 0x04;

uint32_t ReadBig(std::string_view b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// A variable-length quantity of at most four bytes; false when it runs past the end.
bool ReadVlq(std::string_view b, size_t& at, uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= b.size()) return false;
        const auto c = static_cast<unsigned char>(b[at++]);
        out = out << 7 | (c & 0x7F);
        if ((c & 0x80) == 0) return true;
    }
    return false;
}

struct MidiEvent {
    int64_t tick = 0;
    int kind = 0;        // 0 note on, 1 note off, 2 text, 3 sysex, 4 tempo, 5 metre, 6 track name
    int note = 0;
    std::string data;    // text or sysex payload
    uint32_t value = 0;  // tempo microseconds per quarter
    int numerator = 0, power = 0;
};

// One track's events in file order; false when the track is broken (it is then skipped whole).
bool ReadTrack(std::string_view t, std::vector<MidiEvent>& events) {
    size_t at = 0;
    int64_t tick = 0;
    int running = 0;
    while (at < t.size()) {
        uint32_t delta = 0;
        if (!ReadVlq(t, at, delta)) return false;
        tick = std::min<int64_t>(tick + delta, kMaxTick);
        if (at >= t.size()) return false;
        int status = static_cast<unsigned char>(t[at]);
        if (status < 0x80) {
            if (running == 0) return false;
            status = running;   // running status: the data byte stays for the message
        } else {
            ++at;
        }
        if (status == 0xFF) {
            if (at >= t.size()) return false;
            const int type = static_cast<unsigned char>(t[at++]);
            uint32_t length = 0;
            if (!ReadVlq(t, at, length) || length > t.size() - at) return false;
            const std::string_view data = t.substr(at, length);
            at += length;
            MidiEvent e;
            e.tick = tick;
            if (type == 0x2F) break;
            if (type == 0x51 && length == 3) {
                e.kind = 4;
                e.value = ReadBig(data, 0, 3);
            } else if (type == 0x58 && length >= 2) {
                e.kind = 5;
                e.numerator = static_cast<unsigned char>(data[0]);
                e.power = static_cast<unsigned char>(data[1]);
            } else if (type == 0x03) {
                e.kind = 6;
                e.data = std::string(data);
            } else if (type >= 0x01 && type <= 0x0F) {
                e.kind = 2;
                e.data = std::string(data);
            } else {
                continue;
            }
            events.push_back(std::move(e));
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!ReadVlq(t, at, length) || length > t.size() - at) return false;
            MidiEvent e;
            e.tick = tick;
            e.kind = 3;
            e.data = std::string(t.substr(at, length));
            at += length;
            events.push_back(std::move(e));
            continue;
        }
        if (status < 0x80 || status > 0xEF) return false;
        running = status;
        const int high = status & 0xF0;
        const size_t dataBytes = (high == 0xC0 || high == 0xD0) ? 1 : 2;
        if (at + dataBytes > t.size()) return false;
        const int d1 = static_cast<unsigned char>(t[at]) & 0x7F;
        const int d2 = dataBytes > 1 ? static_cast<unsigned char>(t[at + 1]) & 0x7F : 0;
        at += dataBytes;
        if (high == 0x90 || high == 0x80) {
            MidiEvent e;
            e.tick = tick;
            e.kind = (high == 0x90 && d2 > 0) ? 0 : 1;
            e.note = d1;
            events.push_back(std::move(e));
        }
    }
    return true;
}

struct Span {
    int64_t start = 0;
    int64_t end = 0;
};

// Pairs note-ons with note-offs per note number, the oldest held note first. A note-on while the
// same note is held ends the held one there, and the next note-off still belongs to the held one (a
// late off of an overlapping note must not cut the new note short); at most two notes of a pitch
// are held at once, so a lost off costs one note's length only. A second note-on at the very tick
// of the held one is the same note written twice. A stray off is ignored; a note still held at the
// end of the track closes there.
std::map<int, std::vector<Span>> PairNotes(const std::vector<MidiEvent>& events) {
    std::map<int, std::vector<Span>> spans;
    std::array<std::array<int64_t, 2>, 128> held{};   // starts, oldest first
    std::array<int, 128> heldCount{};
    int64_t lastTick = 0;
    for (const MidiEvent& e : events) {
        lastTick = std::max(lastTick, e.tick);
        if (e.kind != 0 && e.kind != 1) continue;
        const int n = e.note;
        std::array<int64_t, 2>& starts = held[n];
        int& count = heldCount[n];
        if (e.kind == 0) {
            if (count > 0 && starts[count - 1] == e.tick) continue;
            if (count == 2) {
                spans[n].push_back({starts[0], starts[1]});
                starts[0] = starts[1];
                count = 1;
            }
            starts[count++] = e.tick;
        } else {
            if (count == 0) continue;
            const int64_t end = count == 2 ? std::min(e.tick, starts[1]) : e.tick;
            spans[n].push_back({starts[0], end});
            starts[0] = starts[1];
            --count;
        }
    }
    for (int n = 0; n < 128; ++n) {
        if (heldCount[n] == 2) spans[n].push_back({held[n][0], held[n][1]});
        if (heldCount[n] >= 1) spans[n].push_back({held[n][heldCount[n] - 1], lastTick});
    }
    for (auto& [note, list] : spans)
        std::stable_sort(list.begin(), list.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    return spans;
}

// Phrases [start, end) in start order that do not overlap: whether tick lies in one, by bisection.
bool InRanges(const std::vector<Span>& ranges, int64_t tick) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), tick,
                               [](int64_t t, const Span& s) { return t < s.start; });
    if (it == ranges.begin()) return false;
    --it;
    return tick < it->end;
}

std::vector<CommunityPhrase> PhrasesOf(const std::vector<Span>& spans) {
    std::vector<CommunityPhrase> phrases;
    phrases.reserve(spans.size());
    for (const Span& s : spans) phrases.push_back({s.start, s.end - s.start});
    return phrases;
}

bool IsEnhancedOpens(std::string text) {
    text = std::string(TrimBlanks(text));
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    return text == "ENHANCED_OPENS";
}

// Ranges per difficulty from the modifier SysEx 50 53 00 00 <diff> <mod> <state> (diff FF: all).
// An open range ends before its end tick, a tap range includes it. A range still open at the end
// of the track runs past its last event.
std::array<std::vector<Span>, kCommunityDifficultyCount> SysExRanges(const std::vector<MidiEvent>& events, int mod,
                                                                      bool endIncluded) {
    std::array<std::vector<Span>, kCommunityDifficultyCount> ranges;
    std::array<int64_t, kCommunityDifficultyCount> start;
    start.fill(-1);
    for (const MidiEvent& e : events) {
        if (e.kind != 3 || e.data.size() < 7) continue;
        const auto* p = reinterpret_cast<const unsigned char*>(e.data.data());
        if (p[0] != 0x50 || p[1] != 0x53 || p[2] != 0 || p[3] != 0 || p[5] != mod) continue;
        for (int d = 0; d < kCommunityDifficultyCount; ++d) {
            if (p[4] != d && p[4] != 0xFF) continue;
            if (p[6] == 1 && start[d] < 0) start[d] = e.tick;
            if (p[6] == 0 && start[d] >= 0) {
                ranges[d].push_back({start[d], e.tick + (endIncluded ? 1 : 0)});
                start[d] = -1;
            }
        }
    }
    const int64_t lastTick = events.empty() ? 0 : events.back().tick;
    for (int d = 0; d < kCommunityDifficultyCount; ++d)
        if (start[d] >= 0) ranges[d].push_back({start[d], lastTick + 1});
    return ranges;
}

void ReadPartTrack(const std::vector<MidiEvent>& events, const MidiReadOptions& options,
                   std::array<CommunityTrack, kCommunityDifficultyCount>& tracks) {
    bool enhancedOpens = false;
    for (const MidiEvent& e : events)
        if (e.kind == 2 && IsEnhancedOpens(e.data)) enhancedOpens = true;
    const auto openRanges = SysExRanges(events, kOpenModifier, false);
    const auto tapRanges = SysExRanges(events, kTapModifier, true);

    const std::map<int, std::vector<Span>> spans = PairNotes(events);
    const auto spansOf = [&spans](int note) {
        const auto it = spans.find(note);
        return it == spans.end() ? std::vector<Span>{} : it->second;
    };
    int starNote = options.starPowerNote;
    if (starNote != kStarPowerNote && starNote != kSoloNote) starNote = spans.count(kStarPowerNote) ? kStarPowerNote : kSoloNote;
    const std::vector<CommunityPhrase> phrases = PhrasesOf(spansOf(starNote));
    const std::vector<CommunityPhrase> tapNotePhrases = PhrasesOf(spansOf(kTapNote));

    for (int d = 0; d < kCommunityDifficultyCount; ++d) {
        CommunityTrack& track = tracks[d];
        const int base = kDifficultyBase[d];
        for (int offset = -1; offset <= 4; ++offset) {
            const auto it = spans.find(base + offset);
            if (it == spans.end()) continue;
            if (offset == -1 && !enhancedOpens) continue;
            for (const Span& s : it->second) {
                const int fret = (offset == -1 || InRanges(openRanges[d], s.start)) ? kCommunityOpenFret : offset;
                track.notes.push_back({s.start, fret, s.end - s.start});
            }
        }
        std::stable_sort(track.notes.begin(), track.notes.end(),
                         [](const CommunityNote& a, const CommunityNote& b) { return a.tick < b.tick; });
        track.present = !track.notes.empty();
        if (!track.present) continue;
        track.starPower = phrases;
        track.forceHopo = PhrasesOf(spansOf(base + 5));
        track.forceStrum = PhrasesOf(spansOf(base + 6));
        track.taps = tapNotePhrases;
        const std::vector<CommunityPhrase> sysExTaps = PhrasesOf(tapRanges[d]);
        track.taps.insert(track.taps.end(), sysExTaps.begin(), sysExTaps.end());
        std::stable_sort(track.taps.begin(), track.taps.end(),
                         [](const CommunityPhrase& a, const CommunityPhrase& b) { return a.tick < b.tick; });
    }
}

}  // namespace

std::string ReadMidiChart(std::string_view bytes, const MidiReadOptions& options, CommunityChart& out) {
    out = CommunityChart{};
    if (bytes.size() < 14 || bytes.substr(0, 4) != "MThd") return "not a MIDI file";
    const uint32_t headerLength = ReadBig(bytes, 4, 4);
    if (headerLength < 6 || headerLength > bytes.size() - 8) return "broken MIDI header";
    const uint32_t format = ReadBig(bytes, 8, 2);
    const uint32_t division = ReadBig(bytes, 12, 2);
    if (format != 1) return "MIDI format " + std::to_string(format) + " (only format 1 is read)";
    if (division & 0x8000) return "MIDI in SMPTE time";
    if (division == 0) return "MIDI resolution of 0";
    out.resolution = division;

    size_t at = 8 + headerLength;
    bool firstTrack = true;
    bool anyTrack = false;
    while (at + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(at, 4);
        const uint32_t length = ReadBig(bytes, at + 4, 4);
        at += 8;
        const size_t available = std::min<size_t>(length, bytes.size() - at);
        const std::string_view body = bytes.substr(at, available);
        at += available;
        if (id != "MTrk") continue;
        anyTrack = true;
        std::vector<MidiEvent> events;
        const bool whole = ReadTrack(body, events);
        if (firstTrack) {
            firstTrack = false;
            for (const MidiEvent& e : events) {
                if (e.kind == 4 && e.value > 0) out.tempos.push_back({e.tick, 60000000.0 / e.value});
                if (e.kind == 5 && e.numerator > 0 && e.power <= 16)
                    out.metres.push_back({e.tick, e.numerator, e.power});
            }
            if (!whole) return "broken tempo track";
        }
        if (!whole) continue;
        std::string name;
        for (const MidiEvent& e : events) {
            if (e.kind == 6) {
                name = std::string(TrimBlanks(e.data));
                break;
            }
        }
        int part = -1;
        if (name == "PART GUITAR" || name == "T1 GEMS") part = kCommunityGuitar;
        else if (name == "PART BASS") part = kCommunityBass;
        if (part < 0 || out.tracks[part][0].present || out.tracks[part][1].present || out.tracks[part][2].present ||
            out.tracks[part][3].present)
            continue;
        ReadPartTrack(events, options, out.tracks[part]);
    }
    if (!anyTrack) return "no MIDI tracks";
    FinishTimingMaps(out);
    return "";
}
