// Placeholder until the song generator lands.
#include "gen/songs/songs.h"

bool GenerateSoundsAndSongs(const std::string&) { return true; }
