// The loading image and the shared "hit any key" and message waits.
#include "screens/waits.h"

#include "kit/kit.h"

#include <string>

namespace {
int g_loadingImage = -1;
// The flag marks that loading was tried, so KitLoadImage runs at most once, whatever handle it
// returns.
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
    KitDrawTextFormat(180, 100, KitColor(255, 0, 0), "%s", "Please Hit Any Key");
    KitPresent();
    KitWaitKey();
    DrawLoadingImage();
    KitWait(200);
    KitSetFontSize(12);
}

void ShowMessageAndWait(const char* message) {
    KitClearScreen();
    const std::string text = message != nullptr ? message : "";
    int y = 0;
    size_t start = 0;
    // Using <= means a text ending in "\n" still draws a last, empty line. For "a\nb": "a" at y 0,
    // then "b" at y 16, then start is 4, which is past size 3, and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        KitDrawText(0, y, text.substr(start, end - start).c_str(), KitColor(255, 255, 255));
        y += 16;
        start = end + 1;
    }
    WaitAnyKey();
}
