// libFuzzer target: the calibration chart KD.gvp of any bytes, at any hi-speed and either scroll
// direction, through the calibration screen's reader. A chart it accepts has one position per note;
// one it refuses says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/delay_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t hiSpeed = 5 + data[0] % 196;   // SPEED 0.5 ... 20.0
    const bool reverse = (data[1] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const CalibrationLoad load = ReadCalibrationChart(bytes, hiSpeed, reverse);
    if (load.ok ? load.chart.notePositions.size() != load.chart.notes.size() : load.message.empty()) std::abort();
    return 0;
}
