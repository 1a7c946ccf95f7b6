// The song select over a large library: building and sorting the list, and one whole frame with
// the real kit (headless): 17 rows cut to width, the marquee, title, info lines, radar and panels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "gamestate/game_records.h"
#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "menus/song_select.h"
#include "menus/song_select_draw.h"
#include "menus/song_select_rules.h"
#include "menus/song_finder.h"
#include "library/skill_summary_layout.h"

namespace {

// A library of n songs in 10 categories with long mixed Japanese and ASCII titles.
SongLibrary MakeLibrary(int n) {
    SongLibrary library;
    library.categories.resize(10);
    for (int i = 0; i < n; ++i) {
        SongCategory& category = library.categories[i % 10];
        category.folderName = "cat" + std::to_string(i % 10);
        SongEntry song;
        song.folderName = "song" + std::to_string(i);
        song.title = "黄金の風 Remix " + std::to_string((i * 7919) % n) + " 灯籠の径 extended long title version";
        song.levels[9] = 550;
        song.levels[13] = 720;
        song.records[9] = {8523, 1};
        song.radar[0].values = {100, 80, 60, 40, 20, 90};
        category.songs.push_back(song);
    }
    return library;
}

std::vector<SelectEntry> LibraryOrder(const SongLibrary& library) {
    std::vector<std::vector<SelectSource>> sources(library.categories.size());
    for (size_t c = 0; c < library.categories.size(); ++c) {
        for (size_t s = 0; s < library.categories[c].songs.size(); ++s) {
            sources[c].push_back({static_cast<int>(c), static_cast<int>(s), true});
        }
    }
    return BuildSelectListInLibraryOrder(sources);
}

void BM_SortListByTitleBytes(benchmark::State& state) {
    const SongLibrary library = MakeLibrary(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<SelectEntry> list = LibraryOrder(library);
        SortSelectListByTitleBytes(list, [&library](const SelectEntry& e) {
            return Utf8ToCp932(library.categories[e.categoryIndex].songs[e.songIndex].title);
        });
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortListByTitleBytes)->Arg(500)->Arg(5000);

// The finder at n songs: each song as the finder sees it (once per visit and order change).
std::vector<FinderSong> FinderSongsOf(const SongLibrary& library) {
    std::vector<FinderSong> songs;
    for (const SelectEntry& e : LibraryOrder(library)) {
        const SongEntry& song = library.categories[e.categoryIndex].songs[e.songIndex];
        FinderSong f;
        f.entry = e;
        f.titleCp932 = Utf8ToCp932(song.title);
        f.searchText = SongSearchText({song.title, song.reading, song.artist, song.designer, song.folderName});
        f.artistFolded = FoldForSearch(song.artist);
        std::copy(song.levels.begin(), song.levels.end(), f.levels.begin());
        songs.push_back(f);
    }
    return songs;
}

void BM_FinderBuildSongs(benchmark::State& state) {
    const SongLibrary library = MakeLibrary(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FinderSongsOf(library).data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FinderBuildSongs)->Arg(50000)->Unit(benchmark::kMillisecond);

// One key typed into the search: the whole list searched again (a deleted letter; a letter typed on
// at the end only narrows what the last key found, which costs less).
void BM_FinderSearchKey(benchmark::State& state) {
    const SongLibrary library = MakeLibrary(static_cast<int>(state.range(0)));
    const std::vector<FinderSong> songs = FinderSongsOf(library);
    const std::vector<int> ordered = OrderSongs(songs, kSortScan, 13);
    const char* const queries[] = {"r", "remix 12", "灯籠 ext", "ｒｅｍｉｘ　４２"};
    size_t q = 0;
    for (auto _ : state) {
        FinderChoice choice;
        choice.query = queries[q++ % 4];
        benchmark::DoNotOptimize(FilterSongs(songs, ordered, choice, 13).data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FinderSearchKey)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FinderOrder(benchmark::State& state) {
    const SongLibrary library = MakeLibrary(50000);
    const std::vector<FinderSong> songs = FinderSongsOf(library);
    for (auto _ : state) benchmark::DoNotOptimize(OrderSongs(songs, static_cast<int>(state.range(0)), 13).data());
}
BENCHMARK(BM_FinderOrder)->Arg(kSortTitle)->Arg(kSortArtist)->Arg(kSortLevel)->Unit(benchmark::kMillisecond);

// The skill summary at n songs: the rows of one frame found by walking every song (as before) and
// the rows by rank made once at the opening.
std::vector<SkillSong> SkillSongsOf(int n) {
    std::vector<SkillSong> songs;
    for (int i = 0; i < n; ++i) songs.push_back({(i * 7919) % 9000 + 1, 0, i % 3 == 0});
    int ranks[2] = {0, 0};
    for (SkillSong& s : songs) s.rank = ranks[s.old ? 1 : 0]++;
    return songs;
}

void BM_SkillRowsWalkEverySong(benchmark::State& state) {
    const std::vector<SkillSong> songs = SkillSongsOf(static_cast<int>(state.range(0)));
    const int scroll = 1000;
    for (auto _ : state) {
        int shown = 0;
        for (const SkillSong& s : songs) {
            if (s.best >= 1 && !s.old && s.rank >= scroll && s.rank < scroll + kSkillRowsShown) ++shown;
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_SkillRowsWalkEverySong)->Arg(50000);

void BM_SkillRowsByRankOnce(benchmark::State& state) {
    const std::vector<SkillSong> songs = SkillSongsOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SkillRowsByRank(songs, false).data());
}
BENCHMARK(BM_SkillRowsByRankOnce)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SongSelectFrame(benchmark::State& state) {
    KitOptions options;
    options.headless = true;
    KitConfigure(options);
    KitInit();
    {
        auto game = std::make_unique<GameRecords>();
        game->library = MakeLibrary(5000);
        auto select = std::make_unique<SongSelectState>();
        select->list = LibraryOrder(game->library);
        select->fonts.list = CreateFontToHandle("HGSｺﾞｼｯｸM", 16, 9, 3);
        select->fonts.title = CreateFontToHandle("しねきゃぷしょん", 35, 9, 3);
        select->fonts.small = CreateFontToHandle("HGSｺﾞｼｯｸM", 13, 9, 3);
        int32_t now = 0;
        for (auto _ : state) {
            now += 16;
            select->titleSkipBytes = (now / 50) % 20;
            DrawSongSelectFrame(*select, *game, SelectSlide{}, now);
            DrawTopBar(*select);
        }
    }
    KitEnd();
}
BENCHMARK(BM_SongSelectFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
