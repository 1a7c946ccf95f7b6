// Self-update: download, signature check, checked extraction and the installation into the program folder.
#include "update/self_update.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kit/files.h"
#include "update/http_fetch.h"
#include "update/version_check.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kSignatureBytes = crypto_sign_BYTES;   // 64

bool DownloadArchive(const std::string& programFolder, const UpdateServer& server, const std::string& version,
                     std::string& signature) {
    const std::string archivePath = programFolder + "/" + kDownloadedArchive;
    MakeFolders(programFolder + "/temp");
    const FetchResult archive =
        FetchToFile(UpdateServerUrl(server, ArchiveUrlPath(version)), archivePath, ArchiveFetchLimits());
    if (!archive.transferred || archive.httpStatus != 200) return false;
    FetchLimits signatureLimits;
    signatureLimits.maxBytes = kSignatureBytes;
    const FetchResult answer = FetchToMemory(UpdateServerUrl(server, SignatureUrlPath(version)), signatureLimits);
    signature = answer.transferred && answer.httpStatus == 200 ? answer.body : std::string();
    return true;
}

}  // namespace

bool VerifyArchiveSignature(const std::string& archivePath, const std::string& signature,
                            const std::array<uint8_t, 32>& publicKey) {
    if (signature.size() != kSignatureBytes || sodium_init() < 0) return false;
    const int fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const size_t size = static_cast<size_t>(st.st_size);
        const auto* sig = reinterpret_cast<const unsigned char*>(signature.data());
        if (size == 0) {
            ok = crypto_sign_verify_detached(sig, nullptr, 0, publicKey.data()) == 0;
        } else if (void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0); map != MAP_FAILED) {
            ok = crypto_sign_verify_detached(sig, static_cast<const unsigned char*>(map), size, publicKey.data()) == 0;
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return ok;
}

FetchLimits ArchiveFetchLimits() {
    FetchLimits limits;
    limits.connectTimeoutMs = 3000;
    limits.maxBytes = kMaxArchiveBytes;
    limits.totalTimeoutMs = static_cast<long>(ArchiveDownloadDeadlineMs(kMaxArchiveBytes));
    limits.checkPace = true;
    limits.pace = PaceRule{};   // 16 KiB in every 10 s
    return limits;
}

bool RunSelfUpdate(const std::string& programFolder, const VersionInfo& version, std::string& UpdateStatusText,
                   const UpdateProgress& show) {
    const std::string& newest = version.NewestVersion;
    // Never the same or an older release, whoever offers it.
    if (!IsUsableVersionName(newest) || !IsNewerVersion(newest, version.CurrentVersion)) {
        UpdateStatusText = kUpdateMsgBadVersion;
        return false;
    }
    if (!version.server.hasPublicKey) {
        UpdateStatusText = kUpdateMsgNoKey;
        return false;
    }
    const std::string stem = ArchiveStem(newest);
    const std::string archivePath = programFolder + "/" + kDownloadedArchive;
    const std::string extractionFolder = programFolder + "/temp/" + stem;

    show(kUpdateMsgDownload);
    std::string signature;
    if (!DownloadArchive(programFolder, version.server, newest, signature)) {
        UpdateStatusText = kUpdateMsgDownloadFailed;
        return false;
    }
    // Nothing from an archive whose signature does not verify is ever unpacked or kept.
    if (!VerifyArchiveSignature(archivePath, signature, version.server.publicKey)) {
        std::remove(archivePath.c_str());
        UpdateStatusText = kUpdateMsgBadSignature;
        return false;
    }

    show(kUpdateMsgExtract);
    std::error_code ignored;
    fs::remove_all(extractionFolder, ignored);   // leftovers of an earlier attempt are not part of this version
    if (!ExtractArchive(programFolder + "/temp", archivePath, stem)) {
        fs::remove_all(extractionFolder, ignored);
        UpdateStatusText = kUpdateMsgExtractFailed;
        return false;
    }
    if (!RemoveTree(extractionFolder + "/data")) {
        UpdateStatusText = kUpdateMsgTempData;
        return false;
    }
    if (!RemoveTree(extractionFolder + "/conf")) {
        UpdateStatusText = kUpdateMsgTempConf;
        return false;
    }

    show(kUpdateMsgMove);
    // The running program stays in place until the new one replaces it by the last rename; a
    // failure before that leaves it as it was, with the files moved so far.
    if (!InstallExtractedTree(extractionFolder, programFolder)) {
        UpdateStatusText = kUpdateMsgNotCompleted;
        return false;
    }
    UpdateStatusText = kUpdateMsgDone;
    return true;
}

int RunDirectUpdate(const std::string& programFolder) {
    VersionInfo version;
    version.server = LoadUpdateConf(programFolder);
    version.VersionCheckResult = CheckVersion(version);
    std::printf("%s\n", VersionStatusText(version).c_str());
    if (version.VersionCheckResult != 0) return 1;
    std::string status;
    const bool done = RunSelfUpdate(programFolder, version, status, [](const std::string& message) {
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
    });
    std::printf("%s\n", status.c_str());
    return done ? 0 : 1;
}
