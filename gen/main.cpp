// The content generator: plektora-gen --out DIR [--only skin|songs|icons]. Writes the program folder's
// img/, sound/, KD/, KD.gvp, the demo songs under data/ and the desktop icons under icons/.
#include <cstdio>
#include <cstring>
#include <string>

#include "gen/skin/app_icon.h"
#include "gen/skin/skin.h"
#include "gen/songs/songs.h"

int main(int argc, char** argv) {
    std::string out;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: plektora-gen --out DIR [--only skin|songs|icons]\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: plektora-gen --out DIR [--only skin|songs|icons]\n");
        return 2;
    }
    if ((only.empty() || only == "skin") && !GenerateSkin(out)) return 1;
    if ((only.empty() || only == "icons") && !GenerateAppIcons(out)) return 1;
    if ((only.empty() || only == "songs") && !GenerateSoundsAndSongs(out)) return 1;
    return 0;
}
