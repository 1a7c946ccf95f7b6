// The song select over a large library: building and sorting the list, and one whole frame with
// the real kit (headless): 17 rows cut to width, the marquee, title, info lines, radar and panels.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "gamestate/game_records.h"
#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "menus/song_select.h"
#include "menus/song_select_draw.h"
#include "menus/song_select_rules.h"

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
