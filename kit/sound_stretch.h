// Music at another speed with its pitch kept, for the practice mode. The sound's position
// (KitSoundPosition, KitSetSoundPosition) stays in the file's own time.
#pragma once

#include <cstdint>

// Plays the sound at speedPercent (50..150) with its pitch kept; 100 plays it as it is.
void KitSetSoundStretch(int sound, int32_t speedPercent);
// Plays the sound from its own time fromMs so that this point sounds exactly when KitNow reads atMs
// (a negative fromMs: that much silence first). Other buffers of the sound stop.
void KitPlaySoundFromAt(int sound, int32_t fromMs, int32_t atMs);
