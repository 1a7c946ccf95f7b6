// Skin generator: every image of img/ listed in the manifest, the private font in KD/.
#pragma once

#include <string>

bool GenerateSkin(const std::string& outDir);
