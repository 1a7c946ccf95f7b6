// The computer-played second field (PlayerMode 2): its fixed options, its chart, and its step in
// the frame loop beside the player's field.
#include "play/second_field.h"

#include "kit/kit.h"
#include "play/chart_load.h"
#include "play/play_draw.h"
#include "play/play_steps.h"
#include "screens/waits.h"

// Only SPEED, DARK and TIMING follow the player's settings. Position, combo and AUTO are fixed at
// 3, 0 and 3.
FieldOptions SecondPlayerFieldOptions(const Settings& s) {
    FieldOptions o;
    o.hiSpeedTenths = s.SPEED;
    o.dark = s.DARK;
    o.timing = s.TIMING;
    o.position = 3;
    o.combo = 0;
    o.autoValue = 3;
    return o;
}

// The hi-speed is read from fields[1].options, so those options must be set before this call. The
// shuffle draws from the same PlayRandom as the player's field.
bool LoadSecondChart(PlayState& state, int& sceneId, const PlaySelection& selection, const Settings& settings) {
    ChartLoadRequest request;
    request.songFolder = state.songFolder;
    request.player = 2;
    request.categoryIndex = selection.categoryIndex;
    request.songIndex = selection.songIndex;
    request.hiSpeedTenths = state.fields[1].options.hiSpeedTenths;
    PlayField& field = state.fields[1];
    const ChartLoadResult loaded = LoadChart(request, field.chart, PlayRandom());
    if (!loaded.ok) {
        KitClearScreen();
        KitDrawTextFormat(0, 0, KitColor(255, 255, 255), "%s", loaded.message.c_str());
        sceneId = 1;
        WaitAnyKey();
        ReleasePlayResources(state);
        return false;
    }
    // StartFieldView runs after SetUpField because it lays out the view from the geometry that
    // SetUpField sets.
    SetUpField(field, settings);
    StartFieldView(field);
    return true;
}

void PlaySecondField(PlayState& state, const GameRecords& game) {
    PlayField& second = state.fields[1];
    const Settings& s = game.settings;
    // The scroll is taken from the shared clock before judging, so the automatic player judges at
    // this frame's scroll. Passing false makes the input automatic.
    second.scrollPx = ScrollAt(second.geometry, state.clockMs, s.MSPEED);
    JudgeField(state, second, s, game.bindings, false);
    UpdateFieldView(state, second, s);
    DrawFieldLayers(state, second, game);
}
