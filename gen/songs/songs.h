// Sound and song generator: sound/, KD.gvp, the demo songs under data/ with their charts and music.
#pragma once

#include <string>

bool GenerateSoundsAndSongs(const std::string& outDir);
