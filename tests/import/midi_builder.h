// Builds small format-1 MIDI files for the reader's tests: events per track at absolute ticks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Events are kept per track at absolute ticks and only turned into delta times by Build, so they
// can be added in any order. Track indexes passed to the adders must come from Track, because Add
// indexes tracks_ without a bounds check.
class MidiBuilder {
public:
    explicit MidiBuilder(int division) : division_(division) {}

    // An empty name writes no name event at all, which is how the tests make a bare first (tempo)
    // track; a non-empty name becomes a 0x03 meta event at tick 0.
    int Track(const std::string& name) {
        tracks_.emplace_back();
        if (!name.empty()) Meta(static_cast<int>(tracks_.size()) - 1, 0, 0x03, name);
        return static_cast<int>(tracks_.size()) - 1;
    }
    // A meta event is 0xFF, the type byte, the data length as a variable-length quantity, then the
    // data.
    void Meta(int track, int64_t tick, int type, const std::string& data) {
        Add(track, tick, std::string("\xFF", 1) + static_cast<char>(type) + Vlq(data.size()) + data);
    }
    // Only the low 24 bits are written, big-endian: 500000 is 0x07A120, giving bytes 07 A1 20.
    void Tempo(int track, int64_t tick, uint32_t microsecondsPerQuarter) {
        std::string d;
        d += static_cast<char>(microsecondsPerQuarter >> 16);
        d += static_cast<char>(microsecondsPerQuarter >> 8);
        d += static_cast<char>(microsecondsPerQuarter);
        Meta(track, tick, 0x51, d);
    }
    // power is the exponent of the beat unit, so numerator 3 and power 2 give 3/4; the last two
    // bytes are always written as 24 and 8.
    void Metre(int track, int64_t tick, int numerator, int power) {
        Meta(track, tick, 0x58, std::string{static_cast<char>(numerator), static_cast<char>(power), 24, 8});
    }
    // Note-on on channel 0 at velocity 100, and a note-off at tick + length, so a note always
    // closes after it opens.
    void Note(int track, int64_t tick, int64_t length, int pitch) {
        Add(track, tick, std::string{'\x90', static_cast<char>(pitch), 100});
        Add(track, tick + length, std::string{'\x80', static_cast<char>(pitch), 0});
    }
    // The length covers the payload plus the closing 0xF7, which is part of the event.
    void SysEx(int track, int64_t tick, const std::string& payload) {
        Add(track, tick, std::string("\xF0", 1) + Vlq(payload.size() + 1) + payload + "\xF7");
    }
    // A raw event (status and data), for running status and broken input.
    void Raw(int track, int64_t tick, const std::string& bytes) { Add(track, tick, bytes); }

    // format only changes the header word; Build(0) still writes every track, which is how a
    // format-0 file with several tracks is made for the reader's tests.
    std::string Build(int format = 1) const {
        std::string out = "MThd";
        out += Be32(6) + Be16(format) + Be16(static_cast<int>(tracks_.size())) + Be16(division_);
        for (const auto& events : tracks_) {
            std::vector<Event> sorted = events;
            // The stable sort keeps events at equal ticks in the order they were added, which the
            // running-status test relies on: a raw event without a status byte must follow the
            // events before it.
            std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
            std::string body;
            int64_t last = 0;
            for (const Event& e : sorted) {
                body += Vlq(static_cast<uint64_t>(e.tick - last)) + e.bytes;
                last = e.tick;
            }
            // Each track ends with an end-of-track meta event at delta 0.
            body += std::string("\x00\xFF\x2F\x00", 4);
            out += "MTrk" + Be32(static_cast<uint32_t>(body.size())) + body;
        }
        return out;
    }

    // Seven bits per byte, most significant group first, with 0x80 set on every byte but the last:
    // 200 is 1·128 + 72, giving 0x81 0x48; 0 gives a single 0x00.
    static std::string Vlq(uint64_t v) {
        std::string bytes(1, static_cast<char>(v & 0x7F));
        while (v >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7F)));
        return bytes;
    }

private:
    struct Event {
        int64_t tick;
        std::string bytes;
    };
    void Add(int track, int64_t tick, const std::string& bytes) { tracks_[track].push_back({tick, bytes}); }
    static std::string Be32(uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    }
    static std::string Be16(int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }

    // Ticks per quarter note, written as-is into the header's last 16 bits.
    int division_;
    std::vector<std::vector<Event>> tracks_;
};
