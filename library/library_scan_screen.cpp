// The start-up scan's frames: five progress lines, the count of folders read, and the song folders
// that do not read. The scan itself is library/song_scan.h.
#include "library/library_scan_screen.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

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

namespace {

// While the song folders are read: the first two lines and the count of folders read. Headless
// runs draw nothing here, so their frame numbers stay those of the five progress frames.
bool TickProgress(int done, int total) {
    if (!KitIsHeadless()) {
        KitClearScreen();
        const uint32_t white = KitColor(255, 255, 255);
        KitDrawText(5, kProgressLines[0].y, Tr(kProgressLines[0].text), white, 0);
        const std::string line = std::string(Tr(kProgressLines[1].text)) + " " + std::to_string(done) + " / " +
                                 std::to_string(total);
        KitDrawText(5, kProgressLines[1].y, line.c_str(), white, 0);
        KitPresent();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !KitEndRequested();
}

}  // namespace

void ShowUnreadableFolders(const std::vector<std::string>& unreadable) {
    for (const std::string& line : unreadable) std::fprintf(stderr, "library: cannot read %s\n", line.c_str());
    if (unreadable.empty()) return;
    KitClearScreen();
    const uint32_t white = KitColor(255, 255, 255);
    const std::string head = TrFormat("読み込めない曲フォルダがあります (%d)", static_cast<int>(unreadable.size()));
    KitDrawText(5, 10, head.c_str(), white, 0);
    constexpr size_t kShownLines = 24;
    for (size_t i = 0; i < unreadable.size() && i < kShownLines; ++i)
        KitDrawText(5, 30 + 18 * static_cast<int>(i), unreadable[i].c_str(), white, 0);
    KitPresent();
    KitWait(3000);
}

SongLibrary ScanLibraryWithProgress(ScanCounts& counts) {
    const ScanProgress progress{DrawScanProgress, [](int ms) { KitWait(ms); }, TickProgress};
    return ScanSongLibraryWith(".", progress, ScanOptions{}, &counts);
}
