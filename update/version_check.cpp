// Version check: one GET of the version file with short timeouts.
#include "update/version_check.h"

#include "kit/files.h"
#include "update/http_fetch.h"

UpdateServer LoadUpdateConf(const std::string& programFolder) {
    const std::string path = programFolder + "/" + kUpdateConfPath;
    const auto text = ReadWholeFile(path, 1u << 16);
    if (!text) {
        if (!PathExists(path)) WriteFileAtomic(path, kUpdateConfTemplate);
        return {};
    }
    return ParseUpdateConfText(*text);
}

int CheckVersion(VersionInfo& version) {
    if (!HasUpdateServer(version.server)) return 2;
    FetchLimits limits;
    limits.connectTimeoutMs = 3000;
    limits.totalTimeoutMs = 5000;
    // One byte more than a usable answer: enough to tell that an answer is too long.
    limits.maxBytes = kVersionTextBytes;
    const FetchResult answer = FetchToMemory(UpdateServerUrl(version.server, kVersionFilePath), limits);
    if (!answer.transferred) return 2;
    return JudgeVersionAnswer(answer.httpStatus, answer.body, version.CurrentVersion, version.NewestVersion);
}
