// The pause menu: its rules and its frame loop. Knows nothing of the play it interrupts.
#include "screens/pause_overlay.h"

#include "kit/key_alias.h"
#include "kit/kit.h"
#include "lang/tr.h"
#include "screens/prompts.h"

// Adding kPauseEntryCount - 1 instead of subtracting 1 keeps the modulo from going negative: from
// entry 0, Up gives (0 + 2) % 3 = 2, the last entry. Up wins when both keys are pressed on the
// same frame.
int PauseCursorStep(int selected, bool upPressed, bool downPressed) {
    if (upPressed) return (selected + kPauseEntryCount - 1) % kPauseEntryCount;
    if (downPressed) return (selected + 1) % kPauseEntryCount;
    return selected;
}

// Every index other than 0 and 1 maps to Quit, including one out of range.
PauseChoice PauseChoiceOf(int selected) {
    switch (selected) {
        case 0: return PauseChoice::kContinue;
        case 1: return PauseChoice::kRetry;
        default: return PauseChoice::kQuit;
    }
}

// kWindowClosed has no case of its own and takes the default name.
const char* PauseChoiceName(PauseChoice choice) {
    switch (choice) {
        case PauseChoice::kContinue: return "continue";
        case PauseChoice::kRetry: return "retry";
        case PauseChoice::kQuit: return "quit";
        default: return "window closed";
    }
}

// True only on the frame START goes from up to down. Because startWasDown starts true, a START
// held on entry must be released first.
bool PausePressed(PauseRequest& request, bool startDown) {
    const bool pressed = startDown && !request.startWasDown;
    request.startWasDown = startDown;
    return pressed;
}

namespace {

constexpr const char* kEntryNames[kPauseEntryCount] = {"CONTINUE", "RETRY", "QUIT"};

// The starting state comes from the key itself at construction, so a key already held when the
// menu opens does not act until it is released and pressed again.
struct KeyEdge {
    int scanCode;
    bool wasDown;
    explicit KeyEdge(int code) : scanCode(code), wasDown(KitKeyDown(code) != 0) {}
    bool Pressed() {
        const bool down = KitKeyDown(scanCode) != 0;
        const bool pressed = down && !wasDown;
        wasDown = down;
        return pressed;
    }
};

// Each draw covers the one before: the frozen frame, a translucent black over the whole 640 x 480
// screen, the panel, then its outline drawn opaque.
void DrawPauseMenu(int frozenImage, int selected, int titleFont, int entryFont) {
    KitClearScreen();
    KitDrawImage(0, 0, frozenImage, 0);
    KitSetBlend(kKitBlendAlpha, 150);
    KitDrawBox(0, 0, 640, 480, KitColor(0, 0, 0), 1);
    KitSetBlend(kKitBlendAlpha, 240);
    KitDrawBox(200, 140, 440, 340, KitColor(20, 24, 60), 1);
    KitSetBlend(kKitBlendNone, 0);
    KitDrawBox(200, 140, 440, 340, KitColor(120, 140, 255), 0);
    const uint32_t white = KitColor(255, 255, 255);
    const char* title = "PAUSE";
    // Subtracting half the text width from 320 centres the text on the 640-pixel screen.
    KitDrawTextFont(320 - KitTextWidthFont(title, titleFont) / 2, 152, title, white, titleFont);
    for (int i = 0; i < kPauseEntryCount; ++i) {
        const int y = 200 + 36 * i;
        if (i == selected) KitDrawBox(220, y - 4, 420, y + 26, KitColor(200, 60, 90), 1);
        const uint32_t colour = i == selected ? white : KitColor(170, 170, 190);
        KitDrawTextFont(320 - KitTextWidthFont(kEntryNames[i], entryFont) / 2, y, kEntryNames[i], colour, entryFont);
    }
    KitSetFontSize(12);
    const std::string hint = TrFormat("%s  選択    %s  決定", kPromptCursor, kPromptConfirm);
    KitDrawText(320 - KitTextWidth(hint.c_str()) / 2, 312, hint.c_str(), KitColor(200, 200, 220));
}

}  // namespace

// The loop breaks instead of returning, so both fonts are freed on every exit. If KitPumpMessages
// reports non-zero first, the choice stays kWindowClosed.
PauseChoice RunPauseOverlay(int frozenImage) {
    // In play the stand-ins are off (the buttons play); the menu takes START, SELECT, R and G again.
    const KitKeyAliasScope aliases(kKitAliasConfirm | kKitAliasCursor);
    const int titleFont = CreateFontToHandle(nullptr, 28, -1, 3);
    const int entryFont = CreateFontToHandle(nullptr, 20, -1, 2);
    KeyEdge up(KitKey::Up), down(KitKey::Down), enter(KitKey::Enter), esc(KitKey::Esc);
    int selected = 0;
    PauseChoice choice = PauseChoice::kWindowClosed;
    while (KitPumpMessages() == 0) {
        // Up and Down are read every frame, even when Esc or Enter ends the loop, so their edge
        // states stay current.
        const bool upPressed = up.Pressed();
        const bool downPressed = down.Pressed();
        // Esc is checked before Enter, so it wins when both are pressed on one frame.
        if (esc.Pressed()) {
            choice = PauseChoice::kQuit;
            break;
        }
        if (enter.Pressed()) {
            choice = PauseChoiceOf(selected);
            break;
        }
        // The cursor moves after the choice checks, so an Enter on the same frame as a move
        // chooses the entry shown before the move.
        selected = PauseCursorStep(selected, upPressed, downPressed);
        DrawPauseMenu(frozenImage, selected, titleFont, entryFont);
        KitPresent();
    }
    KitFreeFont(titleFont);
    KitFreeFont(entryFont);
    return choice;
}
