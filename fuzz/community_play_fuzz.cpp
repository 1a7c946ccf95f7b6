// libFuzzer target: a community chart read for play, both formats, with a song.ini: any bytes give
// a laid-out stem or a reason, never a crash, a hang or an allocation without a cap. The first byte
// picks the format, the stem and the hi-speed; a second part after a 0xFF 0x00 pair is song.ini.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/community_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string_view ini;
    if (const size_t split = bytes.find(std::string_view("\xFF\x00", 2)); split != std::string_view::npos) {
        ini = bytes.substr(split + 2);
        bytes = bytes.substr(0, split);
    }
    const CommunityChartSource source{bytes, (control & 1) != 0 ? CommunityChartFormat::kMidi : CommunityChartFormat::kChartText,
                                      ini};
    const int32_t chartCode = kFirstFiveButtonChart + ((control >> 1) & 7);
    const int32_t hiSpeed = 1 + (control >> 4) * 6;
    ChartContext chart;
    const CommunityChartLoad load = LoadCommunityChart(source, chartCode, hiSpeed, control & 0x80, true, chart);
    if (load.ok) {
        // The tables agree with each other.
        if (chart.notes.size() != chart.notePositions.size() || chart.wailingRecords.size() != chart.notes.size())
            __builtin_trap();
        for (const NoteRecord& note : chart.notes)
            if (note.kind < kNoteStrum || note.kind > kNoteTap || note.longLength < 0) __builtin_trap();
    }
    CommunityChartStems(source);
    return 0;
}
