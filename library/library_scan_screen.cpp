// The start-up scan's frames: five progress lines, and the conversion of dropped song folders. The
// scan itself is library/song_scan.h.
#include "library/library_scan_screen.h"

#include <array>
#include <string>

#include "kit/kit.h"
#include "lang/tr.h"

namespace {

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

}  // namespace

void DrawScanProgress(int frame) {
    KitClearScreen();
    const uint32_t white = KitColor(255, 255, 255);
    for (int line = 0; line < frame && line < static_cast<int>(kProgressLines.size()); ++line)
        KitDrawText(5, kProgressLines[line].y, Tr(kProgressLines[line].text), white, 0);
    KitPresent();
}

void DrawImportProgress(int done, int total) {
    KitClearScreen();
    const std::string line = TrFormat("曲データを変換しています... %d/%d", done, total);
    KitDrawText(5, 10, line.c_str(), KitColor(255, 255, 255), 0);
    KitPresent();
}

SongLibrary ScanLibraryWithProgress(ScanCounts& counts) {
    const ScanProgress progress{DrawScanProgress, [](int ms) { KitWait(ms); }};
    return ScanSongLibraryWith(".", progress, ScanOptions{}, &counts);
}
