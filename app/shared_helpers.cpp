// Loading image and the shared "hit any key" pause.
#include "app/shared_helpers.h"

#include "app/prompts.h"
#include "kit/kit.h"

#include <string>

namespace {
// Handle of the loading picture, -1 until the first DrawLoadingImage call.
int g_loadingImage = -1;
// The load is tried once per run; every later call reuses the stored handle.
bool g_loadingImageLoaded = false;
}  // namespace

void DrawLoadingImage() {
    if (!g_loadingImageLoaded) {
        g_loadingImage = KitLoadImage("img/nowloading.png");
        g_loadingImageLoaded = true;
    }
    KitDrawImage(330, 440, g_loadingImage, 1);
}

void WaitAnyKey() {
    KitSetFontSize(28);
    // The prompt is drawn over whatever the caller left on the draw target, without clearing it.
    KitDrawTextFormat(180, 100, KitColor(255, 0, 0), "%s", "Please Hit Any Key");
    KitPresent();
    KitWaitKey();
    // After the key press, the loading picture is drawn for the next present, and the font size is
    // left at 12.
    DrawLoadingImage();
    KitWait(200);
    KitSetFontSize(12);
}

void ShowMessageAndWait(const char* message) {
    KitClearScreen();
    const std::string text = message != nullptr ? message : "";
    int y = 0;
    size_t start = 0;
    // Using <= means an empty message still passes once, and a trailing newline adds one more
    // empty line. "a\nb" draws a at y 0 and b at y 16.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        KitDrawText(0, y, text.substr(start, end - start).c_str(), KitColor(255, 255, 255));
        y += 16;
        start = end + 1;
    }
    WaitAnyKey();
}

void RunPlaceholderScreen(const char* name) {
    KitSetFontSize(24);
    // Esc counts only on its press edge, so a key still held from the previous screen does not
    // close this one at once.
    bool escWasDown = KitKeyDown(KitKey::Esc) != 0;
    while (KitPumpMessages() == 0) {
        const bool escDown = KitKeyDown(KitKey::Esc) != 0;
        if (escDown && !escWasDown) break;
        escWasDown = escDown;
        KitClearScreen();
        KitDrawBox(0, 0, 640, 480, KitColor(16, 18, 40), 1);
        KitDrawText(40, 200, name, KitColor(255, 255, 255));
        // The hint uses size 12, and size 24 is restored so the next frame's name is drawn large
        // again.
        KitSetFontSize(12);
        KitDrawText(40, 240, "Esc: back", KitColor(180, 180, 200));
        KitSetFontSize(24);
        KitPresent();
    }
    KitSetFontSize(12);
}

void DrawPromptLine(const char* text, int y) {
    KitSetFontSize(12);
    const int width = KitTextWidth(text);
    KitSetBlend(kKitBlendAlpha, 170);
    // The box reaches the right edge with 8 px of margin on either side of the text. A 100 px text
    // gives a box from x 524 and text at x 532, spanning y-3 to y+15.
    KitDrawBox(640 - width - 16, y - 3, 640, y + 15, KitColor(0, 0, 0), 1);
    // Blending is switched off again so the text and any later drawing are opaque.
    KitSetBlend(kKitBlendNone, 0);
    KitDrawText(640 - width - 8, y, text, KitColor(235, 235, 245));
}
