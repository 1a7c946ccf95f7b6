// Finds a song and chart by name for the --play option.
#include "app/direct_play.h"

#include "play/chart.h"

std::string FindPlaySelection(const SongLibrary& library, const std::string& categoryAndSong,
                              const std::string& stem, PlaySelection& selection) {
    // Only the first slash splits the text, so "Pop/A/B" looks for the song "A/B" in the category
    // "Pop".
    const size_t slash = categoryAndSong.find('/');
    if (slash == std::string::npos) return "--play takes CATEGORY/SONG";
    const std::string category = categoryAndSong.substr(0, slash);
    const std::string song = categoryAndSong.substr(slash + 1);
    int chartCode = -1;
    // The loop does not stop at a match, so the last equal stem decides. chartCode stays -1 when
    // none matches.
    for (int code = 0; code < kChartCodeCount; ++code) {
        if (stem == kChartStems[code]) chartCode = code;
    }
    if (chartCode < 0) return "--chart takes a chart stem, BscG3 ... ExtO3 or NovG5 ... MstB5";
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
        // Only the first category whose folder or display name matches is searched. A later
        // category with the same name is never tried.
        return "no song \"" + song + "\" in category \"" + category + "\"";
    }
    return "no category \"" + category + "\" under data/";
}
