// Title screen: the picture, the five entries with their pulse, the hidden player-mode switch and
// the version line.
#include "menus/title_screen.h"

#include <cmath>

#include "kit/kit.h"
#include "lang/tr.h"
#include "menus/bindings_input.h"
#include "menus/menu_keys.h"
#include "screens/waits.h"
#include "update/update_screen.h"

namespace {

constexpr int kStepPauseMs = 150;

void LoadTitleImages(TitleState& state) {
    KitLoadImageCells("img/menu_notselect.png", 5, 1, 5, 200, 39, state.menuPlain);
    KitLoadImageCells("img/menu_select.png", 5, 1, 5, 200, 39, state.menuSelected);
    state.titleImage = KitLoadImage("img/title.png");
    state.backgroundImage = KitLoadImage("img/top_bg.png");
    state.loaded = true;
}

// Held state of Esc and the left mouse button in the last frame; both start as they are on entry,
// so an Esc held from the screen before does not count as a press.
struct TitleEdges {
    bool escWasDown = false;
    bool clickWasDown = false;
};

bool TitleKeyDown(TitleKey key) { return MenuKeyDown(kTitleKeys[key]); }

void ReadMenuKeys(TitleState& state, const SharedSounds& sounds) {
    if (TitleKeyDown(kTitleUp)) {
        state.selection = TitleSelectionUp(state.selection);
        state.pulsePhase = 0.0;
        state.waitFlag = true;
        KitPlaySound(sounds.SoundAff, kKitPlayBackground);
    }
    if (TitleKeyDown(kTitleDown)) {
        state.selection = TitleSelectionDown(state.selection);
        state.pulsePhase = 0.0;
        state.waitFlag = true;
        KitPlaySound(sounds.SoundAff, kKitPlayBackground);
    }
}

void MoveSelection(TitleState& state, int selection, const SharedSounds& sounds) {
    if (selection == state.selection) return;
    state.selection = selection;
    state.pulsePhase = 0.0;
    KitPlaySound(sounds.SoundAff, kKitPlayBackground);
}

// Esc and a click on an entry, both on their press: returns true when an entry is chosen.
bool ReadEscapeAndMouse(TitleState& state, TitleEdges& edges, const SharedSounds& sounds) {
    const bool escDown = KitKeyDown(KitKey::Esc) != 0;
    const bool clickDown = (KitMouseButtons() & kKitMouseLeft) != 0;
    const bool escPressed = escDown && !edges.escWasDown;
    const bool clickPressed = clickDown && !edges.clickWasDown;
    edges.escWasDown = escDown;
    edges.clickWasDown = clickDown;
    if (escPressed) {
        const TitleEscape step = TitleEscapePressed(state.selection);
        MoveSelection(state, step.selection, sounds);
        return step.choose;
    }
    const int entry = clickPressed ? TitleEntryAt(state.mouseX, state.mouseY) : 0;
    if (entry == 0) return false;
    state.selection = entry;
    return true;
}

void ReadPlayerModeSwitch(TitleState& state, int& playerMode) {
    if (KitAnyInput(7) == 0) return;
    playerMode = UpdatePlayerModeSwitch(state.modeSwitch, playerMode, TitleKeyDown(kTitleModeP),
                                        TitleKeyDown(kTitleModeTwo), TitleKeyDown(kTitleModeOne), state.modeText);
}

void DrawTitleBackdrop(const TitleState& state) {
    KitClearScreen();
    KitDrawImage(0, 0, state.backgroundImage, 0);
    KitDrawImage(0, 40, state.titleImage, 1);
}

void DrawTitle(const TitleState& state) {
    DrawTitleBackdrop(state);
    for (int k = 1; k <= 5; ++k) {
        const int y = 212 + 38 * k;
        if (k == state.selection) {
            KitSetBlend(kKitBlendAlpha, 185 + static_cast<int>(70 * std::sin(state.pulsePhase)));
            KitDrawImage(420, y, state.menuSelected[k - 1], 1);
            KitSetBlend(kKitBlendNone, 0);
        } else {
            KitDrawImage(420, y, state.menuPlain[k - 1], 1);
        }
    }
    if (!state.modeText.empty()) KitDrawText(5, 2, state.modeText.c_str(), KitColor(255, 255, 255));
}

void DrawStatusLine(const TitleState& state) {
    KitDrawTextFormat(5, 460, KitColor(200, 200, 200), "%s", state.UpdateStatusText.c_str());
}

bool UpdateLinkShown(const TitleState& state, const VersionInfo& version) {
    return version.VersionCheckResult == 0 && state.updateState == 1;
}

bool PointerOnUpdateLink(const TitleState& state) {
    return state.mouseX > state.statusWidth + 10 && state.mouseX < state.statusWidth + 55 && state.mouseY >= 457 &&
           state.mouseY <= 475;
}

void DrawUpdateLink(const TitleState& state) {
    const uint32_t colour = PointerOnUpdateLink(state) ? KitColor(200, 0, 200) : KitColor(0, 255, 255);
    KitDrawText(state.statusWidth + 15, 460, "Click!", colour);
}

// One attempt per visit: the link disappears once it has been clicked.
void RunUpdateFromLink(TitleState& state, const VersionInfo& version) {
    const UpdateBackdrop backdrop{state.backgroundImage, state.titleImage};
    const bool done = RunUpdateScreen(backdrop, ".", version, state.UpdateStatusText);
    state.statusFromCheck = false;
    state.updateState = done ? 2 : 0;
}

// After a completed update the program must be started again: the title shows the success line
// until Enter is down, then the program ends.
void WaitForEnterAfterUpdate(const TitleState& state) {
    while (KitPumpMessages() == 0) {
        DrawTitleBackdrop(state);
        DrawStatusLine(state);
        KitPresent();
        if (KitKeyDown(KitKey::Enter) != 0) break;
    }
}

}  // namespace

void RunTitleScreen(TitleState& state, int& sceneId, int& playerMode, VersionInfo& version,
                    const SharedSounds& sounds) {
    KitSetFontSize(12);
    if (!state.loaded) {
        LoadTitleImages(state);
        state.statusFromCheck = true;
    }
    // The version check's line follows a language chosen since it was built; an update's own
    // message stays as it was reported.
    if (state.statusFromCheck && (state.UpdateStatusText.empty() || state.statusLanguage != CurrentLanguage())) {
        state.UpdateStatusText = VersionStatusText(version);
        state.statusLanguage = CurrentLanguage();
    }
    state.updateState = 1;
    KitShowCursor(1);
    if (version.VersionCheckResult == 0) state.statusWidth = KitTextWidth(state.UpdateStatusText.c_str());

    TitleEdges edges{KitKeyDown(KitKey::Esc) != 0, (KitMouseButtons() & kKitMouseLeft) != 0};
    while (KitPumpMessages() == 0) {
        KitMousePos(&state.mouseX, &state.mouseY);
        ReadMenuKeys(state, sounds);
        const bool chosen = ReadEscapeAndMouse(state, edges, sounds);
        ReadPlayerModeSwitch(state, playerMode);
        DrawTitle(state);
        state.pulsePhase += 0.25;
        DrawStatusLine(state);
        if (UpdateLinkShown(state, version)) {
            DrawUpdateLink(state);
            if (PointerOnUpdateLink(state) && (KitMouseButtons() & kKitMouseLeft) != 0) {
                RunUpdateFromLink(state, version);
                // An Esc that cancelled the update is not also a press on the title's menu.
                edges = TitleEdges{KitKeyDown(KitKey::Esc) != 0, (KitMouseButtons() & kKitMouseLeft) != 0};
            }
        }
        KitPresent();
        if (state.waitFlag) {
            KitWait(kStepPauseMs);
            state.waitFlag = false;
        }
        if (state.updateState == 2) {
            WaitForEnterAfterUpdate(state);
            sceneId = 5;
            break;
        }
        if (chosen || TitleKeyDown(kTitleEnter)) {
            if (state.selection != 5) KitPlaySound(sounds.SoundDecide, kKitPlayBackground);
            KitClearScreen();
            if (state.selection == 2 || state.selection == 3 || state.selection == 5) {
                DrawLoadingImage();
                KitPresent();
                KitWait(1000);
            }
            sceneId = state.selection;
            break;
        }
    }
    KitShowCursor(0);
}
