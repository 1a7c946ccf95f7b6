// The version check made once during the start-up scan: asks the update server named in
// conf/update.conf for the newest version text and compares it with the program's own.
#pragma once

#include <string>

#include "update/update_rules.h"

// Reads programFolder + "/conf/update.conf". When the file is missing, writes the empty template
// (no host, no key) so the player finds the keys, and returns no server.
UpdateServer LoadUpdateConf(const std::string& programFolder);

// Fills version.NewestVersion for 0 and 1 and returns VersionCheckResult. Without a host it
// returns 2 at once with no network traffic; otherwise it waits at most about 5 s.
int CheckVersion(VersionInfo& version);
