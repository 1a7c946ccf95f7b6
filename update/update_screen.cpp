// Progress frame of the self-update.
#include "update/update_screen.h"

#include "kit/kit.h"

void ShowUpdateMessage(int backgroundImage, int titleImage, const std::string& message) {
    KitClearScreen();
    KitDrawImage(0, 0, backgroundImage, 0);
    KitDrawImage(0, 40, titleImage, 1);
    KitDrawTextFormat(5, 460, KitColor(255, 255, 255), "%s", message.c_str());
    KitPresent();
}
