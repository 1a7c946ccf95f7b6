// Start-up, the scene loop and shutdown.
#pragma once

#include "app/command_line.h"

// Runs the whole game in the current folder. Returns the process exit code: 0 after a normal
// exit, -1 when the kit cannot start.
int RunGame(const CommandLine& commandLine);
