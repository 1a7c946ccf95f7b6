// The export modes: folders, file names, the exporters, and the texts shown afterwards.
#include "tools/export_modes.h"

#include "kit/files.h"
#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "lang/tr.h"
#include "screens/waits.h"
#include "tools/analysis_screen.h"
#include "tools/sheet_draw.h"

namespace {

constexpr const char* kHiSpeedHint =
    TrMark("Hi-Speedを変更することで譜面の間隔を調整することができます(1.5くらいが丁度良いかも)");

std::string Stem(const ExportTarget& target) {
    // Chart codes that IsFiveButtonChart accepts index kChartStems; any other code, the default 9
    // included, gets the fixed stem.
    return IsFiveButtonChart(target.chartCode) ? kChartStems[target.chartCode] : "MstG5";
}

// Folder creation errors are not shown: a folder that cannot be made fails the write, which is.
void MakeFolder(const std::string& path) {
    if (!IsFolder(path)) MakeFolders(path);
}

// firstLine is a marked key and is translated here; the path is converted from the file-system
// encoding to UTF-8 before it is drawn. Blocks until a key is pressed.
void ShowWrittenTexts(const char* firstLine, const std::string& path) {
    const uint32_t white = KitColor(255, 255, 255);
    KitClearScreen();
    KitDrawText(10, 10, Tr(firstLine), white);
    KitDrawText(10, 30, FileNameToUtf8(path).c_str(), KitColor(255, 150, 150));
    KitDrawText(10, 50, Tr("に出力されました。"), white);
    KitDrawText(10, 70, Tr(kHiSpeedHint), white);
    WaitAnyKey();
}

// Logged as well as shown, then waits like the success screen.
void ShowExportProblem(const std::string& messageUtf8) {
    KitDebugPrint("export failed: %s", messageUtf8.c_str());
    ShowMessageAndWait(messageUtf8.c_str());
}

}  // namespace

std::string ChartSheetPath(const ExportTarget& target) {
    return "output_img/" + target.categoryFolder + "/" + target.songFolder + "_" + Stem(target) + ".png";
}

std::string DelayReportPath(const ExportTarget& target) {
    return "delay_output_img/" + target.songFolder + "/" + target.songFolder + "_delay_" + Stem(target) + ".txt";
}

std::string DelaySheetPath(const ExportTarget& target) {
    return "delay_output_img/" + target.songFolder + "/" + target.songFolder + "_" + Stem(target) + ".png";
}

void RunChartSheetExport(const ChartContext& chart, const ExportTarget& target) {
    // Parent before child, so the category folder has a place to go.
    MakeFolder("output_img");
    MakeFolder("output_img/" + target.categoryFolder);
    const std::string path = ChartSheetPath(target);
    const std::string problem = ExportChartImage(chart, path);
    if (!problem.empty()) {
        ShowExportProblem(FileNameToUtf8(problem));
        return;
    }
    ShowWrittenTexts(TrMark("譜面は"), path);
}

void RunDelaySheetExport(ChartContext& chart, const ExportTarget& target, const AnalysisSettings& settings) {
    MakeFolder("delay_output_img");
    MakeFolder("delay_output_img/" + target.songFolder);
    const std::string reportPath = DelayReportPath(target);
    // The report comes first; a stopped analysis returns with nothing shown, and a failed report
    // write stops before the sheet is drawn.
    const DelayReportEnd end = WriteDelayReport(reportPath, chart.wailingRecords, settings);
    if (end == DelayReportEnd::kStopped) return;
    if (end == DelayReportEnd::kNotWritten) {
        ShowExportProblem(FileNameToUtf8(reportPath) + Tr(" に書き込めませんでした。"));
        return;
    }
    const std::string sheetPath = DelaySheetPath(target);
    // ExportDelaySheet frees the option lists of the wailing records on both its success and
    // failure paths.
    const std::string problem = ExportDelaySheet(chart, chart.wailingRecords, sheetPath,
                                                 PixelsPerSecond(target.hiSpeedTenths),
                                                 MakeAnalysisTimes(settings).overSec);
    if (!problem.empty()) {
        ShowExportProblem(FileNameToUtf8(problem));
        return;
    }
    ShowWrittenTexts(TrMark("譜面と遅延情報は"), sheetPath);
}
