// Finds a song and chart by name for the --play option.
#include "app/direct_play.h"

#include <array>

namespace {

constexpr std::array<const char*, 8> kFiveButtonStems = {"NovG5", "NovB5", "RegG5", "RegB5",
                                                         "ExpG5", "ExpB5", "MstG5", "MstB5"};

}  // namespace

std::string FindPlaySelection(const SongLibrary& library, const std::string& categoryAndSong,
                              const std::string& stem, PlaySelection& selection) {
    const size_t slash = categoryAndSong.find('/');
    if (slash == std::string::npos) return "--play takes CATEGORY/SONG";
    const std::string category = categoryAndSong.substr(0, slash);
    const std::string song = categoryAndSong.substr(slash + 1);
    int chartCode = -1;
    for (size_t i = 0; i < kFiveButtonStems.size(); ++i) {
        if (stem == kFiveButtonStems[i]) chartCode = 9 + static_cast<int>(i);
    }
    if (chartCode < 0) return "--chart takes a five-button stem, NovG5 ... MstB5";
    for (size_t c = 0; c < library.categories.size(); ++c) {
        const SongCategory& cat = library.categories[c];
        if (cat.folderName != category && cat.name != category) continue;
        for (size_t s = 0; s < cat.songs.size(); ++s) {
            if (cat.songs[s].folderName != song && cat.songs[s].title != song) continue;
            selection.categoryIndex = static_cast<int>(c);
            selection.songIndex = static_cast<int>(s);
            selection.chartCode = chartCode;
            return "";
        }
        return "no song \"" + song + "\" in category \"" + category + "\"";
    }
    return "no category \"" + category + "\" under data/";
}
