// libFuzzer target: the readers of what the update server and its archives send — the version
// answer, archive entry names (with the whole-archive check) — and conf/update.conf. The first
// byte picks the reader; the rest is the input.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "update/update_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string top = "PlektoraVX_1_3_2";
    switch (data[0] % 3) {
        case 0: {
            std::string newest;
            const int result = JudgeVersionAnswer(200, input, "1.3.1", newest);
            assert(result >= 0 && result <= 2);
            if (result != 2) {
                assert(newest.size() < kVersionTextBytes);
                // A usable name never climbs or leaves the archive folder.
                if (IsUsableVersionName(newest)) assert(ArchiveStem(newest).find('/') == std::string::npos);
            }
            break;
        }
        case 1: {
            const auto path = CheckArchiveEntryName(input, top);
            if (path) {
                // An accepted name always stays under the top folder and never climbs.
                assert(path->compare(0, top.size() + 1, top + "/") == 0 || *path == top);
                assert(path->find("/../") == std::string::npos && path->find('\\') == std::string::npos);
                assert(path->find(':') == std::string::npos);
            }
            std::vector<ArchiveEntryInfo> entries = {{std::string(input), input.size()}};
            CheckArchiveEntries(entries, top, ArchiveLimits{});
            break;
        }
        default: {
            const UpdateServer server = ParseUpdateConfText(input);
            if (HasUpdateServer(server)) {
                const std::string url = UpdateServerUrl(server, kVersionFilePath);
                assert(url.find_first_of("/?#@ ", url.find("//") + 2) == url.find("/kvt/"));
            }
            break;
        }
    }
    return 0;
}
