// The game's effect sounds: menu cursor, decide and cancel, the wailing sound, the calibration
// click and the stage-failed sting, each synthesised from oscillators, noise and envelopes.
#pragma once

#include <string>
#include <vector>

#include "gen/songs/synth.h"

struct EffectSound {
    const char* fileName;  // under sound/; the ending picks WAV or MP3
    const char* use;
    double minSeconds;     // the length a player should hear, for the checks
    double maxSeconds;
};

// Every effect sound the game loads, with what it is for.
const std::vector<EffectSound>& EffectSoundList();
// Renders the effect of that file name (an empty buffer for an unknown name).
StereoBuffer RenderEffectSound(const std::string& fileName);
