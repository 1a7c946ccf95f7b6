// ADJUST modes and the hand-over to the chart exports.
#include "play/play_modes.h"

#include <string>

#include "kit/files.h"
#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "lang/tr.h"
#include "screens/waits.h"
#include "tools/export_modes.h"

namespace {

void ResetForAdjust(PlayState& state) {
    // Only the first field is reset.
    PlayField& field = state.fields[0];
    // Notes passed so far become unjudged again; the RISKY lives and the wailing window carry on.
    ResetJudgementForAdjust(field.chart, field.judge);
    // The scroll goes back to its origin first because both visible ranges below are rebuilt from
    // scrollPx. The combo pulse and click index are cleared so the replay starts like the play's
    // beginning.
    field.scrollPx = field.geometry.scrollOrigin;
    field.notesVisible = StartVisibleRange(field.chart.notePositions, field.scrollPx, field.options.reverse != 0);
    field.barsVisible = StartVisibleRange(field.chart.barLines, field.scrollPx, field.options.reverse != 0);
    field.pulse = ComboPulse{};
    state.clickIndex = 0;
}

void DrawAdjustLine(int japaneseX, int y, const char* text, uint32_t colour) {
    // The x comes from the Japanese layout's x, 320 and the width of the text actually drawn, so a
    // translated line of another width is still placed.
    KitDrawText(TranslatedTextX(japaneseX, 320, KitTextWidth(text)), y, text, colour);
}

void DrawAdjustScreen(const PlayState& state, const GameRecords& game) {
    const uint32_t white = KitColor(255, 255, 255);
    KitClearScreen();
    // The timer shows the stored offset plus the change made on this screen so far; the change is
    // folded in only when the screen closes.
    const std::string timer = TrFormat("AdjustTimer %d ms 曲の開始時間をキーボードの↓で早くする。↑で遅くする",
                                       state.musicTiming.musicOffsetMs + state.adjustChangeMs);
    DrawAdjustLine(140, 120, Tr("曲と譜面のズレを調整します。↓↑で調整した後Enterで曲開始。"), white);
    DrawAdjustLine(180, 160, Tr("もう一度Enterを押すとこの画面に戻ります。"), white);
    DrawAdjustLine(70, 200, timer.c_str(), white);
    DrawAdjustLine(190, 240, Tr("(SHIFTキーを押しながらで+10,-10) "), white);
    DrawAdjustLine(195, 280, Tr("自動でオートネックが追加されます"), white);
    DrawAdjustLine(200, 320, Tr("このモードでは記録はつきません"), white);
    if (game.settings.PLAYMODE == 2)
        DrawAdjustLine(60, 360, Tr("+Effect機能を使う場合は、必ずConfigのDelayConfigで音の調整を行ってください"),
                       KitColor(255, 100, 100));
}

}  // namespace

MusicOffsetWrite WriteMusicOffset(const std::string& songFolder, int32_t offsetMs) {
    const std::string folder = ResolvePath(songFolder + "music");
    // The link test comes before the folder test, so a link to a folder is reported as not written
    // and is never written through.
    if (IsSymbolicLink(folder)) return MusicOffsetWrite::kNotWritten;
    if (!IsFolder(folder)) return MusicOffsetWrite::kNoMusicFolder;
    return WriteFileAtomic(folder + "/AdjustTimer.txt", std::to_string(offsetMs)) ? MusicOffsetWrite::kWritten
                                                                                   : MusicOffsetWrite::kNotWritten;
}

void RunAdjustStep(PlayState& state, const GameRecords& game) {
    // Before a request, each call only draws the hint. Enter sets the request and waits 300 ms,
    // and the adjust screen runs on a later call.
    if (!state.adjustRequested) {
        KitClearScreen();
        KitDrawText(300, 300, Tr("Enterでずれの調整"), KitColor(255, 255, 255));
        if (KitKeyDown(KitKey::Enter)) {
            state.adjustRequested = true;
            KitWait(300);
        }
        return;
    }
    ResetForAdjust(state);
    // The Enter that opened the screen (or started the play) must be let go first.
    bool enterWasDown = KitKeyDown(KitKey::Enter) != 0;
    while (KitPumpMessages() == 0) {
        const bool enterDown = KitKeyDown(KitKey::Enter) != 0;
        if (enterDown && !enterWasDown) break;
        enterWasDown = enterDown;
        KitStopSound(state.music);
        DrawAdjustScreen(state, game);
        const bool shift = KitKeyDown(KitKey::LeftShift) || KitKeyDown(KitKey::RightShift);
        // Up takes 1 ms off the change and Down adds 1 ms, or 10 with Shift. The 30 ms wait slows
        // the repeat while a key is held.
        if (KitKeyDown(KitKey::Up)) {
            state.adjustChangeMs -= shift ? 10 : 1;
            KitWait(30);
        } else if (KitKeyDown(KitKey::Down)) {
            state.adjustChangeMs += shift ? 10 : 1;
            KitWait(30);
        }
        KitPresent();
    }
    // The change is folded into the offset and zeroed, so a later adjust screen starts from no
    // change.
    state.musicTiming.musicOffsetMs += state.adjustChangeMs;
    state.adjustChangeMs = 0;
    // An offset below 1 gives start state 1, and any other gives 2: an offset of 0 gives 1, and an
    // offset of 15 gives 2.
    state.startState = state.musicTiming.musicOffsetMs < 1 ? 1 : 2;
    const bool community = !state.communityRecordFolder.empty();
    // A community song writes under the record folder in "data". A song without a music folder
    // counts as written, so no message is shown for it.
    const bool written =
        community ? WriteFileAtomicBelow("data", state.communityRecordFolder + "AdjustTimer.txt",
                                         std::to_string(state.musicTiming.musicOffsetMs), true)
                  : WriteMusicOffset(state.songFolder, state.musicTiming.musicOffsetMs) != MusicOffsetWrite::kNotWritten;
    if (!written) {
        // Said as the exports say it; the new offset still holds for this play.
        const std::string file = community ? "data/" + state.communityRecordFolder + "AdjustTimer.txt"
                                           : state.songFolder + "music/AdjustTimer.txt";
        const std::string message = FileNameToUtf8(file) + Tr(" に書き込めませんでした。");
        KitDebugPrint("adjust: %s", message.c_str());
        ShowMessageAndWait(message.c_str());
    }
    state.adjustRequested = false;
    KitWait(300);
    // The clock restarts at zero from now, so the play runs again from its start with the new
    // offset.
    state.clockStartMs = KitNow();
    state.clockMs = 0;
}

void RunExportMode(PlayState& state, const PlaySelection& selection, const GameRecords& game) {
    const SongCategory& category = game.library.categories[selection.categoryIndex];
    ExportTarget target;
    target.categoryFolder = category.folderName;
    // A community song in a tree (Artist/Album/Song) is named by its path with "_" for "/": one
    // file name under the export folders.
    target.songFolder = category.songs[selection.songIndex].folderName;
    for (char& c : target.songFolder)
        if (c == '/') c = '_';
    target.chartCode = selection.chartCode;
    // The speed comes from the SPEED setting, not from the field's own options.
    target.hiSpeedTenths = game.settings.SPEED;
    ChartContext& chart = state.fields[0].chart;
    // Only PLAYMODE 3 gets the chart sheet; any other mode that reaches here gets the delay report
    // of the first field's chart.
    if (game.settings.PLAYMODE == 3)
        RunChartSheetExport(chart, target);
    else
        RunDelaySheetExport(chart, target, AnalysisSettingsFrom(game.settings));
}
