// The prompt line every waiting screen draws.
#include "screens/prompts.h"

#include "kit/kit.h"

void DrawPromptLine(const char* text, int y) {
    KitSetFontSize(12);
    const int width = KitTextWidth(text);
    KitSetBlend(kKitBlendAlpha, 170);
    // The strip runs from 16 px left of the text to the right edge, and the text sits 8 px inside
    // it.
    KitDrawBox(640 - width - 16, y - 3, 640, y + 15, KitColor(0, 0, 0), 1);
    KitSetBlend(kKitBlendNone, 0);
    KitDrawText(640 - width - 8, y, text, KitColor(235, 235, 245));
}
