// Record writer: keeps the better of the stored and the new play, never loses a stored full
// combo, and replaces the file atomically. No SDL here.
#include "library/records.h"

#include "library/community_folder.h"

#include <algorithm>
#include <cstdio>

#include "kit/files.h"
#include "library/skill_table.h"
#include "library/song_scan.h"
#include "play/chart.h"

namespace {

constexpr int kLineBufferBytes = 256;

bool InLibrary(const SongLibrary& library, int categoryIndex, int songIndex, int chartCode) {
    return categoryIndex >= 0 && categoryIndex < static_cast<int>(library.categories.size()) && songIndex >= 0 &&
           songIndex < static_cast<int>(library.categories[categoryIndex].songs.size()) &&
           IsFiveButtonChart(chartCode);
}

}  // namespace

// Rate in per cent -> hundredths exactly as the file writes it ("%5.2f", rounded), so the song
// select shows the number the result screen showed and the next start reads back.
int32_t RateHundredthsAsWritten(double rate) {
    if (!(rate > 0.0)) return 0;
    if (rate >= 21474836.47) return 2147483647;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rate);
    int64_t hundredths = 0;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c >= '0' && *c <= '9') hundredths = hundredths * 10 + (*c - '0');
    return static_cast<int32_t>(std::min<int64_t>(hundredths, 2147483647));
}

std::string FormatRecordFile(const RecordFileContents& r) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "AchievementRate=%5.2f\r\nFc=%d\r\nClear=1\r\nPerfect=%d\r\nGreat=%d\r\nGood=%d\r\nPoor=%d\r\n"
                  "Miss=%d\r\nMaxCombo=%d\r\n",
                  r.rate, r.fullCombo, r.perfect, r.great, r.good, r.poor, r.miss, r.maxCombo);
    return buffer;
}

std::string RecordFilePath(const SongLibrary& library, int categoryIndex, int songIndex, int chartCode,
                           const std::string& root) {
    const SongCategory& category = library.categories[categoryIndex];
    return DataFolderPath(root) + RecordPathBelowData(category, category.songs[songIndex]) + RecordStem(chartCode) +
           ".ski";
}

RecordWriteOutcome RecordWriter(SongLibrary& library, const RecordWriteInput& input, const std::string& root) {
    if (input.player != 1 || input.autoValue == 3 || input.mspeed < 100) return RecordWriteOutcome::kSkipped;
    if (!InLibrary(library, input.categoryIndex, input.songIndex, input.chartCode)) return RecordWriteOutcome::kSkipped;
    ChartRecord& record = library.categories[input.categoryIndex].songs[input.songIndex].records[input.chartCode];

    RecordFileContents out;
    out.rate = input.rate;
    out.fullCombo = input.fullCombo ? 1 : 0;
    if (input.autoValue == 0 || input.autoValue == 4) {
        out.perfect = input.perfect;
        out.great = input.great;
        out.good = input.good;
        out.poor = input.poor;
        out.miss = input.miss;
        out.maxCombo = input.maxCombo;
    }

    // Compared in hundredths exactly: a stored 85.50 beats a new 85.20.
    const bool storedBetter = record.rate != -1 && record.rate / 100.0 > input.rate;
    if (storedBetter) out.rate = record.rate / 100.0;   // kept even if the file below cannot be read

    const std::string path = ResolvePath(RecordFilePath(library, input.categoryIndex, input.songIndex,
                                                        input.chartCode, root));
    std::string storedHash;   // the chart a stored community record was made on
    if (const int handle = FileRead_open(path.c_str())) {
        char buffer[kLineBufferBytes];
        while (!KitFileEof(handle)) {
            const int length = KitFileGets(buffer, kLineBufferBytes, handle);
            if (length < 0) break;
            const std::string_view line(buffer, static_cast<size_t>(length));
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            const std::string_view key = line.substr(0, eq);
            if (key == kRecordChartHashKey) storedHash = std::string(line.substr(eq + 1));
            const int32_t number = ReadRecordNumber(line.substr(eq + 1));
            if (number < 0) continue;
            if (key == "Fc") {
                if (number == 1) out.fullCombo = 1;
                continue;
            }
            if (!storedBetter) continue;
            if (key == "AchievementRate") out.rate = number / 100.0;
            else if (key == "Perfect") out.perfect = number;
            else if (key == "Great") out.great = number;
            else if (key == "Good") out.good = number;
            else if (key == "Poor") out.poor = number;
            else if (key == "Miss") out.miss = number;
            else if (key == "MaxCombo") out.maxCombo = number;
        }
        KitFileClose(handle);
    }
    if (!storedBetter) record.rate = RateHundredthsAsWritten(input.rate);
    const SongCategory& category = library.categories[input.categoryIndex];
    const SongEntry& song = category.songs[input.songIndex];
    if (!song.community)
        return WriteFileAtomic(path, FormatRecordFile(out)) ? RecordWriteOutcome::kWritten
                                                            : RecordWriteOutcome::kWriteFailed;
    // A community song's record names the chart it was made on, and is never written through a link.
    // The stored play, when it stays, keeps the chart it was made on.
    if (!storedBetter) record.olderChart = false;
    const std::string hash = storedBetter && !storedHash.empty() ? storedHash : song.chartHash;
    std::string text = FormatRecordFile(out);
    if (!hash.empty()) text += std::string(kRecordChartHashKey) + "=" + hash + "\r\n";
    std::string data = DataFolderPath(root);
    data.pop_back();
    return WriteFileAtomicBelow(data, RecordPathBelowData(category, song) + RecordStem(input.chartCode) + ".ski", text,
                                !song.recordFolder.empty())
               ? RecordWriteOutcome::kWritten
               : RecordWriteOutcome::kWriteFailed;
}

RecordWriteOutcome StoreResultRecord(SongLibrary& library, const RecordWriteInput& input, const std::string& newVer,
                                     const std::string& root) {
    const RecordWriteOutcome outcome = RecordWriter(library, input, root);
    // The library's rate may change even when the file cannot be written: rebuild in every case.
    BuildSkillTable(library, newVer);
    return outcome;
}
