// Plays a song's note events on General MIDI instruments through FluidSynth (the library's own
// synthesizer, no audio device): drums on the percussion channel, an overdriven guitar for the lead,
// a bass and keys or pads for the chords. Each part is rendered on its own and the parts are mixed,
// then the mix is brought to the demo songs' loudness.
#pragma once

#include <string>

#include "gen/songs/composer.h"
#include "gen/songs/synth.h"

// Debian's General MIDI sound font (package fluid-soundfont-gm).
inline constexpr const char* kSoundFontPath = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Loudness of every demo song's music and the highest true peak allowed before encoding (the lossy
// encoders add a little on their way; the files stay below -1 dBTP).
inline constexpr double kSongLoudnessLufs = -14.0;
inline constexpr double kSongTruePeakCeilingDbtp = -2.5;

enum class BandPart { Drums, Guitar, Bass, Keys };

// One part alone: its instrument playing its note events from frame 0 (the lead-in included), as
// the synthesizer gives it, without any level processing. False with a message in `error` when
// the sound font cannot be read.
bool RenderBandPart(const SongScore& score, BandPart part, StereoBuffer& out, std::string& error,
                    const std::string& soundFont = kSoundFontPath);

// The whole mix with the lead-in silence and a short tail, at the demo songs' loudness.
bool RenderSong(const SongScore& score, StereoBuffer& out, std::string& error);
