// libFuzzer target: music/AdjustTimer.txt and movie/AdjustTimer.txt of any bytes, read the way the
// loader reads them (the first line through the kit's line reader). A plain "-123" or "456" must
// read as that number; anything else must read as some number without a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/files.h"
#include "play/chart_load.h"

namespace {

bool PlainNumber(const std::string& line) {
    size_t digits = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i == 0 && line[i] == '-') continue;
        if (line[i] < '0' || line[i] > '9') return false;
        ++digits;
    }
    return digits > 0 && digits <= 9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/plektora-fuzz-adjust-" + std::to_string(getpid()) + ".txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const int handle = FileRead_open(path.c_str());
    // The handle holds the bytes read on opening: the file goes at once, so nothing piles up in /tmp.
    unlink(path.c_str());
    if (handle == 0) return 0;
    char buffer[256];
    const int length = KitFileGets(buffer, sizeof buffer, handle);
    KitFileClose(handle);
    if (length < 0) return 0;
    const std::string line(buffer, static_cast<size_t>(length));
    const int32_t value = ParseAdjustTimerLine(line);
    if (PlainNumber(line) && value != std::atoi(line.c_str())) std::abort();
    return 0;
}
