// The controller functions as stand-ins for the menu keys: START for Enter, SELECT for Esc, R and G
// for Up and Down, PICK(UP) and PICK(DOWN) for Left and Right, each as it is bound.
#pragma once

#include <vector>

#include "kit/key_alias.h"
#include "menus/settings.h"

// The stand-ins of the given bindings (a plain rule over the bindings record).
std::vector<KitKeyAlias> MenuKeyAliases(const Bindings& bindings);
// Hands them to the kit; called whenever the bindings change.
void ApplyMenuKeyAliases(const Bindings& bindings);
