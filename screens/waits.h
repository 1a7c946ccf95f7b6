// The loading image and the waits every screen shares: the "hit any key" pause and the message
// wait. Above the kit, below every screen; knows no game records.
#pragma once

// Draws img/nowloading.png at (330, 440) with transparency; loads it on first use. Does not present.
void DrawLoadingImage();
// Draws "Please Hit Any Key" in red at (180, 100) (font size 28), presents, waits for a key,
// draws the loading image, waits 200 ms and sets the default font size back to 12.
void WaitAnyKey();
// Draws a data error the way every screen reports one: the message at the top left in white,
// then WaitAnyKey. Texts are UTF-8; lines separated by "\n".
void ShowMessageAndWait(const char* message);
