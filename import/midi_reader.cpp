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

// Pairs note-ons with note-offs per note number. A note-on while the same note is held closes the
// held one; an off at the tick where an on just closed an older note belongs to that older note;
// a stray off is ignored; a note still held at the end of the track closes there.
std::map<int, std::vector<Span>> PairNotes(const std::vector<MidiEvent>& events) {
    std::map<int, std::vector<Span>> spans;
    std::array<int64_t, 128> held;
    held.fill(-1);
    std::array<int64_t, 128> absorbedOff;
    absorbedOff.fill(-1);
    int64_t lastTick = 0;
    for (const MidiEvent& e : events) {
        lastTick = std::max(lastTick, e.tick);
        if (e.kind != 0 && e.kind != 1) continue;
        const int n = e.note;
        if (e.kind == 0) {
            if (held[n] >= 0) {
                spans[n].push_back({held[n], e.tick});
                if (held[n] < e.tick) absorbedOff[n] = e.tick;
            }
            held[n] = e.tick;
        } else {
            if (absorbedOff[n] == e.tick) {
                absorbedOff[n] = -1;
                continue;
            }
            if (held[n] < 0) continue;
            spans[n].push_back({held[n], e.tick});
            held[n] = -1;
        }
    }
    for (int n = 0; n < 128; ++n)
        if (held[n] >= 0) spans[n].push_back({held[n], lastTick});
    for (auto& [note, list] : spans)
        std::stable_sort(list.begin(), list.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    return spans;
}

bool IsEnhancedOpens(std::string text) {
    text = std::string(TrimBlanks(text));
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    return text == "ENHANCED_OPENS";
}

void ReadPartTrack(const std::vector<MidiEvent>& events, const MidiReadOptions& options,
                   std::array<CommunityTrack, kCommunityDifficultyCount>& tracks) {
    bool enhancedOpens = false;
    // Open ranges per difficulty from the SysEx modifiers: 50 53 00 00 <diff> 01 <state>.
    std::array<std::vector<Span>, kCommunityDifficultyCount> openRanges;
    std::array<int64_t, kCommunityDifficultyCount> openStart;
    openStart.fill(-1);
    for (const MidiEvent& e : events) {
        if (e.kind == 2 && IsEnhancedOpens(e.data)) enhancedOpens = true;
        if (e.kind != 3 || e.data.size() < 7) continue;
        const auto* p = reinterpret_cast<const unsigned char*>(e.data.data());
        if (p[0] != 0x50 || p[1] != 0x53 || p[2] != 0 || p[3] != 0 || p[5] != 0x01) continue;
        for (int d = 0; d < kCommunityDifficultyCount; ++d) {
            if (p[4] != d && p[4] != 0xFF) continue;
            if (p[6] == 1 && openStart[d] < 0) openStart[d] = e.tick;
            if (p[6] == 0 && openStart[d] >= 0) {
                openRanges[d].push_back({openStart[d], e.tick});
                openStart[d] = -1;
            }
        }
    }
    int64_t lastTick = events.empty() ? 0 : events.back().tick;
    for (int d = 0; d < kCommunityDifficultyCount; ++d)
        if (openStart[d] >= 0) openRanges[d].push_back({openStart[d], lastTick + 1});

    const std::map<int, std::vector<Span>> spans = PairNotes(events);
    int starNote = options.starPowerNote;
    if (starNote != kStarPowerNote && starNote != kSoloNote) starNote = spans.count(kStarPowerNote) ? kStarPowerNote : kSoloNote;
    std::vector<CommunityPhrase> phrases;
    if (const auto it = spans.find(starNote); it != spans.end())
        for (const Span& s : it->second) phrases.push_back({s.start, s.end - s.start});

    for (int d = 0; d < kCommunityDifficultyCount; ++d) {
        CommunityTrack& track = tracks[d];
        const int base = kDifficultyBase[d];
        const auto inOpenRange = [&](int64_t tick) {
            return std::any_of(openRanges[d].begin(), openRanges[d].end(),
                               [tick](const Span& s) { return tick >= s.start && tick < s.end; });
        };
        for (int offset = -1; offset <= 4; ++offset) {
            const auto it = spans.find(base + offset);
            if (it == spans.end()) continue;
            if (offset == -1 && !enhancedOpens) continue;
            for (const Span& s : it->second) {
                const int fret = (offset == -1 || inOpenRange(s.start)) ? kCommunityOpenFret : offset;
                track.notes.push_back({s.start, fret, s.end - s.start});
            }
        }
        std::stable_sort(track.notes.begin(), track.notes.end(),
                         [](const CommunityNote& a, const CommunityNote& b) { return a.tick < b.tick; });
        track.present = !track.notes.empty();
        if (track.present) track.starPower = phrases;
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
