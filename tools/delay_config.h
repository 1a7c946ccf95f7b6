// Delay calibration screen: measures the controller and screen delay (phase one) and the sound
// delay (phase two) on a real five-lane field and hands them back to the caller.
#pragma once

#include <cstdint>

#include "menus/settings.h"

// Runs both phases; either may be skipped. soundDelay (AVDELAY, milliseconds) is read when phase
// two starts and written only when the player saves it there; controllerDelay (TIMING,
// milliseconds) is written only when the player saves the phase-one result. settings gives SPEED,
// JUDGE, REVERSE, LEFT, DARK, HIDSUD, INSHUTTER, OUTSHUTTER and AUTO; bindings the pick.
void DelayConfig(int32_t& soundDelay, int32_t& controllerDelay, const Settings& settings, const Bindings& bindings);
