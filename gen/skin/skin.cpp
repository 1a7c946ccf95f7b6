// Placeholder until the skin generator lands.
#include "gen/skin/skin.h"

bool GenerateSkin(const std::string&) { return true; }
