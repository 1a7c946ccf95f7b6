// libFuzzer target: the line readers of conf.txt, the cache files and the record files, fed lines
// of any bytes the way the kit's line reader delivers them.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "library/song_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int chartCode = 9 + data[0] % 8;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    SongEntry song;
    song.folderName = "song";
    ChartRecord record;
    while (!bytes.empty()) {
        // Lines end at LF; a longer line than 255 bytes arrives in pieces.
        const size_t end = std::min(bytes.find('\n'), bytes.size());
        const size_t take = std::min<size_t>(end, 255);
        const std::string_view line = bytes.substr(0, take);
        ReadConfLine(song, line);
        ReadCacheLine(song, chartCode, line);
        ReadRecordLine(record, line);
        bytes.remove_prefix(take == end && end < bytes.size() ? end + 1 : take);
    }
    FinishLevels(song, true);
    return 0;
}
