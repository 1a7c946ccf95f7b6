// Reader of the community ".chart" text format: bytes in, the community chart records out.
// Pure function; the caller reads the file. No SDL here.
#pragma once

#include <string>
#include <string_view>

#include "import/community_chart.h"

// Fills out from the file's bytes. Returns "" on success, else the reason the song is skipped
// (no [Song] resolution, a tempo of 0 or less, ...). Sections in any order, unknown ones skipped,
// events out of tick order sorted, BOM and any line ends accepted.
std::string ReadChartText(std::string_view bytes, CommunityChart& out);
