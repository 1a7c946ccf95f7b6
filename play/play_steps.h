// The steps of five-button play that its phases share (the normal frame loop, the practice passes,
// the second field): setting a field up, judging it, moving its view. Used inside play/ only.
#pragma once

#include <cstdint>

#include "menus/settings.h"
#include "play/lane_shuffle.h"
#include "play/play_screen.h"
#include "practice/practice_rules.h"

// How a frame loop ended. kQuit: the pause menu's Quit in practice (normal play ends such a play as kEscape).
enum class LoopEnd { kSongEnd, kWindowClosed, kEscape, kStageFailed, kRetry, kQuit };

// The random numbers of the lane shuffles, seeded once a run.
ShuffleRandom& PlayRandom();

// The field's geometry, judgement rules, gauge steps and automatic modes for its loaded chart.
void SetUpField(PlayField& field, const Settings& settings);
// Phase 8 for one field: the start scroll, the visible items, and the reverse layout.
void StartFieldView(PlayField& field);

void PlayEffect(int sound);

// Step 9 for one field: input (manual or automatic), judgement, wailing, holds, passed notes. A
// practice pass gives its clock: the play clock then runs in song time.
void JudgeField(PlayState& state, PlayField& field, const Settings& settings, const Bindings& bindings, bool manual,
                const PassClock* pass = nullptr);
// Before drawing: the gauge, its danger state, the visible ranges and the combo pulse.
void UpdateFieldView(PlayState& state, PlayField& field, const Settings& settings);
