// The start-up scan in its fixed order: each room does its own step (the library its scan and
// progress lines, the update room the version check).
#include "app/start_up.h"

#include "kit/kit.h"
#include "library/library_scan_screen.h"
#include "library/skill_table.h"
#include "library/song_scan.h"
#include "menus/settings.h"
#include "update/version_check.h"

void RunLibraryScan(GameRecords& game) {
    ScanCounts counts;
    game.library = ScanLibraryWithProgress(counts);
    if (counts.cancelled) return;
    ShowUnreadableFolders(counts.unreadable);
    game.bindings = LoadBindings();
    game.setFile = LoadSetFile();
    KitRegisterFontFile(kPrivateFontFile);
    BuildSkillTable(game.library, game.setFile.newVer);
    DrawScanProgress(4);
    game.version.server = LoadUpdateConf(".");
    game.version.VersionCheckResult = CheckVersion(game.version);
    DrawScanProgress(5);
    KitWait(100);
}
