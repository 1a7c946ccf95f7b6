// The start-up scan with its five progress frames. The scan itself is library/song_scan.h; this
// file draws, waits and calls the steps in their order.
#include "library/library_scan_screen.h"
#include "lang/tr.h"

#include <array>
#include <string>

#include "import/import_command.h"
#include "kit/kit.h"
#include "library/skill_table.h"
#include "library/song_scan.h"
#include "menus/settings.h"
#include "update/version_check.h"

namespace {

constexpr const char* kPrivateFontFile = "KD/cinecaption227.ttf";

struct ProgressLine {
    int y;
    const char* text;
};
constexpr std::array<ProgressLine, 5> kProgressLines = {{
    {10, TrMark("曲情報を読み込んでいます...")},
    {25, TrMark("曲データを取得中...")},
    {40, TrMark("スキル情報を取得中...")},
    {55, TrMark("バージョン情報を取得中...")},
    {70, TrMark("完了")},
}};

// Frame k shows lines 1 ... k.
void DrawProgressFrame(int frame) {
    KitClearScreen();
    const uint32_t white = KitColor(255, 255, 255);
    for (int line = 0; line < frame && line < static_cast<int>(kProgressLines.size()); ++line)
        KitDrawText(5, kProgressLines[line].y, Tr(kProgressLines[line].text), white, 0);
    KitPresent();
}

// Community song folders dropped into data/ are converted after the scan has found them.
void DrawImportFrame(int done, int total) {
    KitClearScreen();
    const std::string line = TrFormat("曲データを変換しています... %d/%d", done, total);
    KitDrawText(5, 10, line.c_str(), KitColor(255, 255, 255), 0);
    KitPresent();
}

}  // namespace

void RunLibraryScan(GameRecords& game) {
    const ScanProgress progress{DrawProgressFrame, [](int ms) { KitWait(ms); }};
    ScanCounts counts;
    game.library = ScanSongLibraryWith(".", progress, ScanOptions{}, &counts);
    // The scan's own listing tells whether community song folders were dropped into data/: a
    // start-up without any lists the song folders only once. They are converted, then read again.
    if (counts.droppedSongFolders > 0) {
        ImportDroppedSongs(".", DrawImportFrame);
        game.library = ScanSongLibrary(".");
    }
    game.bindings = LoadBindings();
    game.setFile = LoadSetFile();
    KitRegisterFontFile(kPrivateFontFile);
    BuildSkillTable(game.library, game.setFile.newVer);
    DrawProgressFrame(4);
    game.version.server = LoadUpdateConf(".");
    game.version.VersionCheckResult = CheckVersion(game.version);
    DrawProgressFrame(5);
    KitWait(100);
}
