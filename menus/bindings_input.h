// The one way screens ask whether a controller function is pressed: its binding against the live input.
#pragma once

#include "menus/settings.h"

int IsFunctionDown(const Bindings& bindings, int function);
// The live input of joypad 1 and the keyboard as the kit reports it now.
LiveInput ReadLiveInput(uint8_t (&keysDown)[256]);
// Whether a key of a menu's key table (menus/menu_keys.h, the kit's key names) is down now.
bool MenuKeyDown(const char* keyName);
