// libFuzzer target: the importer's readers of community files (.chart, notes.mid, song.ini) and
// everything after them up to our chart text parsed back: any bytes either give a chart, a reason
// or nothing, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/chart_text_reader.h"
#include "import/dat_writer.h"
#include "import/midi_reader.h"
#include "import/note_mapping.h"
#include "import/song_ini.h"
#include "play/chart_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CommunityChart chart;
    switch (data[0] % 3) {
        case 0:
            if (!ReadChartText(bytes, chart).empty()) return 0;
            break;
        case 1:
            if (!ReadMidiChart(bytes, {}, chart).empty()) return 0;
            break;
        default:
            ReadSongIni(bytes);
            return 0;
    }
    for (const auto& part : chart.tracks) {
        for (const CommunityTrack& track : part) {
            if (!track.present) continue;
            const DatChart dat = WriteDatChart(MapTrackNotes(track, data[0] % 3 == 1 ? chart.resolution / 3 + 1 : 0), chart);
            if (!dat.error.empty()) continue;
            const ChartFileText text = ReadChartFileText(dat.file);
            ChartContext parsed;
            ParseChartText(text.chartText, text.bpm, 10, true, parsed);
        }
    }
    return 0;
}
