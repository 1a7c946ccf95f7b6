// The song library found under data/ (placeholder until the scan lands).
#pragma once

#include <string>
#include <vector>

struct SongLibrary {
    std::vector<std::string> categoryNames;
};
