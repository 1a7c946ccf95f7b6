// Self-update: download, signature check, checked extraction and the installation into the program folder.
#include "update/self_update.h"
#include "lang/tr.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kit/files.h"
#include "update/http_fetch.h"
#include "update/version_check.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kSignatureBytes = crypto_sign_BYTES;   // 64

// Returns false only when the archive did not arrive with status 200. A failed signature fetch
// still returns true with signature left empty, which VerifyArchiveSignature then rejects because
// of its size.
bool DownloadArchive(const std::string& programFolder, const UpdateServer& server, const std::string& version,
                     UpdateMonitor& monitor, std::string& signature) {
    const std::string archivePath = programFolder + "/" + kDownloadedArchive;
    // FetchToFile creates the archive inside temp but does not create the folder itself.
    MakeFolders(programFolder + "/temp");
    FetchControl control;
    control.cancel = &monitor.cancel();
    control.progress = [&monitor](uint64_t receivedBytes, uint64_t totalBytes) {
        monitor.SetBytes(receivedBytes, totalBytes);
    };
    const FetchResult archive =
        FetchToFile(UpdateServerUrl(server, ArchiveUrlPath(version)), archivePath, ArchiveFetchLimits(), control);
    if (!archive.transferred || archive.httpStatus != 200) return false;
    FetchLimits signatureLimits;
    signatureLimits.maxBytes = kSignatureBytes;
    // Only the archive's bytes are reported, so the signature fetch cannot overwrite the counts on
    // the screen. The cancel request still applies.
    control.progress = nullptr;
    const FetchResult answer =
        FetchToMemory(UpdateServerUrl(server, SignatureUrlPath(version)), signatureLimits, control);
    signature = answer.transferred && answer.httpStatus == 200 ? answer.body : std::string();
    return true;
}

// A cancelled attempt leaves nothing behind: neither the download nor the extracted files.
bool EndCancelled(const std::string& archivePath, const std::string& extractionFolder,
                  std::string& UpdateStatusText) {
    // Errors are ignored because either path may not exist yet at the point of cancelling. The
    // function always returns false, so callers can return its result directly.
    std::error_code ignored;
    fs::remove(archivePath, ignored);
    fs::remove_all(extractionFolder, ignored);
    UpdateStatusText = Tr(kUpdateMsgCancelled);
    return false;
}

}  // namespace

UpdateMonitor::UpdateMonitor(std::function<void(const std::string& message)> onStep) : onStep_(std::move(onStep)) {}

// Must be called with mutex_ held. It unlocks before notifying, so woken readers do not block at
// once on the mutex; the caller's unique_lock is then left unlocked.
void UpdateMonitor::Changed(std::unique_lock<std::mutex>& lock) {
    ++view_.news;
    lock.unlock();
    newsArrived_.notify_all();
}

// The callback runs before the mutex is taken, so a slow printer never holds back Read or
// WaitForNews.
void UpdateMonitor::StartStep(UpdateStep step, const char* message) {
    if (onStep_) onStep_(message);
    std::unique_lock<std::mutex> lock(mutex_);
    view_.step = step;
    Changed(lock);
}

void UpdateMonitor::SetBytes(uint64_t receivedBytes, uint64_t totalBytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    view_.receivedBytes = receivedBytes;
    view_.totalBytes = totalBytes;
    Changed(lock);
}

void UpdateMonitor::SetFinished() {
    std::unique_lock<std::mutex> lock(mutex_);
    view_.finished = true;
    Changed(lock);
}

void UpdateMonitor::RequestCancel() {
    // The atomic is set before the view, so a transfer polling cancel() stops even while the
    // screen is blocked on the mutex. A repeated request adds no news.
    cancel_ = true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (view_.cancelRequested) return;
    view_.cancelRequested = true;
    Changed(lock);
}

UpdateView UpdateMonitor::Read() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return view_;
}

void UpdateMonitor::WaitForNews(uint64_t seenNews, int maxMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate makes it return at once when news already differs from seenNews, and it
    // ignores spurious wakeups.
    newsArrived_.wait_for(lock, std::chrono::milliseconds(maxMs), [&] { return view_.news != seenNews; });
}

bool VerifyArchiveSignature(const std::string& archivePath, const std::string& signature,
                            const std::array<uint8_t, 32>& publicKey) {
    if (signature.size() != kSignatureBytes || sodium_init() < 0) return false;
    const int fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = false;
    // Only a regular file is checked. An empty file is verified without mmap, because a
    // zero-length mapping fails.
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
    // The total deadline is derived from the size cap, so the largest allowed archive still fits
    // the deadline.
    limits.totalTimeoutMs = static_cast<long>(ArchiveDownloadDeadlineMs(kMaxArchiveBytes));
    limits.checkPace = true;
    limits.pace = PaceRule{};   // 16 KiB in every 10 s
    return limits;
}

bool RunSelfUpdate(const std::string& programFolder, const VersionInfo& version, std::string& UpdateStatusText,
                   UpdateMonitor& monitor) {
    const std::string& newest = version.NewestVersion;
    // Never the same or an older release, whoever offers it.
    if (!IsUsableVersionName(newest) || !IsNewerVersion(newest, version.CurrentVersion)) {
        UpdateStatusText = Tr(kUpdateMsgBadVersion);
        return false;
    }
    // Without a key nothing could be verified, so it refuses before anything is downloaded.
    if (!version.server.hasPublicKey) {
        UpdateStatusText = Tr(kUpdateMsgNoKey);
        return false;
    }
    const std::string stem = ArchiveStem(newest);
    const std::string archivePath = programFolder + "/" + kDownloadedArchive;
    const std::string extractionFolder = programFolder + "/temp/" + stem;

    monitor.StartStep(UpdateStep::kDownload, kUpdateMsgDownload);
    std::string signature;
    const bool downloaded = DownloadArchive(programFolder, version.server, newest, monitor, signature);
    // Cancellation is checked before the download result, so a transfer stopped by Esc reports
    // kUpdateMsgCancelled rather than a download failure.
    if (monitor.CancelRequested()) return EndCancelled(archivePath, extractionFolder, UpdateStatusText);
    if (!downloaded) {
        UpdateStatusText = Tr(kUpdateMsgDownloadFailed);
        return false;
    }
    // Nothing from an archive whose signature does not verify is ever unpacked or kept.
    const bool verified = VerifyArchiveSignature(archivePath, signature, version.server.publicKey);
    if (monitor.CancelRequested()) return EndCancelled(archivePath, extractionFolder, UpdateStatusText);
    if (!verified) {
        // The unverified archive is deleted so no later step can use it.
        std::remove(archivePath.c_str());
        UpdateStatusText = Tr(kUpdateMsgBadSignature);
        return false;
    }

    monitor.StartStep(UpdateStep::kExtract, kUpdateMsgExtract);
    std::error_code ignored;
    fs::remove_all(extractionFolder, ignored);   // leftovers of an earlier attempt are not part of this version
    // Extracts under programFolder/temp into the folder named by stem, and passes the same cancel
    // flag so extraction can stop early.
    const bool extracted = ExtractArchive(programFolder + "/temp", archivePath, stem, {}, &monitor.cancel());
    if (monitor.CancelRequested()) return EndCancelled(archivePath, extractionFolder, UpdateStatusText);
    if (!extracted) {
        fs::remove_all(extractionFolder, ignored);
        UpdateStatusText = Tr(kUpdateMsgExtractFailed);
        return false;
    }
    // The extracted data and conf folders are removed so that installing the tree keeps the
    // player's own data and conf.
    if (!RemoveTree(extractionFolder + "/data")) {
        UpdateStatusText = Tr(kUpdateMsgTempData);
        return false;
    }
    if (!RemoveTree(extractionFolder + "/conf")) {
        UpdateStatusText = Tr(kUpdateMsgTempConf);
        return false;
    }
    // The last moment to stop: the move below is not broken off halfway.
    if (monitor.CancelRequested()) return EndCancelled(archivePath, extractionFolder, UpdateStatusText);

    monitor.StartStep(UpdateStep::kMove, kUpdateMsgMove);
    // The running program stays in place until the new one replaces it by the last rename; a
    // failure before that leaves it as it was, with the files moved so far.
    if (!InstallExtractedTree(extractionFolder, programFolder)) {
        UpdateStatusText = Tr(kUpdateMsgNotCompleted);
        return false;
    }
    UpdateStatusText = Tr(kUpdateMsgDone);
    return true;
}

// A nonzero version check result exits with 1 before any download. Each step message is flushed so
// it shows before the long step begins.
int RunDirectUpdate(const std::string& programFolder) {
    VersionInfo version;
    version.server = LoadUpdateConf(programFolder);
    version.VersionCheckResult = CheckVersion(version);
    std::printf("%s\n", VersionStatusText(version).c_str());
    if (version.VersionCheckResult != 0) return 1;
    std::string status;
    UpdateMonitor monitor([](const std::string& message) {
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
    });
    const bool done = RunSelfUpdate(programFolder, version, status, monitor);
    std::printf("%s\n", status.c_str());
    return done ? 0 : 1;
}
