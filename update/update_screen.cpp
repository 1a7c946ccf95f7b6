// The self-update's screen: a frame loop beside the attempt's thread.
#include "update/update_screen.h"
#include "lang/tr.h"

#include <thread>

#include "kit/kit.h"
#include "update/self_update.h"

namespace {

// The loop sleeps until the attempt has news or a frame's time has passed: it redraws as the
// download moves on, and a headless run follows the real transfer instead of racing through
// frames while nothing changes.
constexpr int kFrameMs = 1000 / 60;

constexpr const char* kCancelHint = TrMark("Escキーで中止できます");
constexpr const char* kCancelling = TrMark("中止しています...");

// The attempt on a thread of its own, so the window keeps being drawn and read while the network or
// the disk is slow. That thread never calls the kit: it talks to the screen through the monitor.
class UpdateAttempt {
public:
    UpdateAttempt(const std::string& programFolder, const VersionInfo& version)
        : thread_([this, programFolder, version] {
              completed_ = RunSelfUpdate(programFolder, version, status_, monitor_);
              monitor_.SetFinished();
          }) {}
    ~UpdateAttempt() {
        monitor_.RequestCancel();
        if (thread_.joinable()) thread_.join();
    }
    UpdateAttempt(const UpdateAttempt&) = delete;
    UpdateAttempt& operator=(const UpdateAttempt&) = delete;

    UpdateMonitor& monitor() { return monitor_; }
    // Waits for the attempt to return; true when the update completed.
    bool Join(std::string& UpdateStatusText) {
        thread_.join();
        UpdateStatusText = status_;
        return completed_;
    }

private:
    // Made before the thread starts, which uses them.
    UpdateMonitor monitor_;
    std::string status_;
    bool completed_ = false;
    std::thread thread_;
};

bool EscPressed(bool& escWasDown) {
    const bool down = KitKeyDown(KitKey::Esc) != 0;
    const bool pressed = down && !escWasDown;
    escWasDown = down;
    return pressed;
}

const char* StepMessage(UpdateStep step) {
    switch (step) {
        case UpdateStep::kStarting: return nullptr;
        case UpdateStep::kDownload: return kUpdateMsgDownload;
        case UpdateStep::kExtract: return kUpdateMsgExtract;
        case UpdateStep::kMove: return kUpdateMsgMove;
    }
    return nullptr;
}

void DrawUpdateFrame(const UpdateBackdrop& backdrop, const UpdateView& view) {
    KitClearScreen();
    KitDrawImage(0, 0, backdrop.backgroundImage, 0);
    KitDrawImage(0, 40, backdrop.titleImage, 1);
    const uint32_t white = KitColor(255, 255, 255);
    const char* message = StepMessage(view.step);
    if (message == nullptr) return;
    KitDrawTextFormat(5, 460, white, "%s", Tr(message));
    std::string line;
    if (view.step == UpdateStep::kDownload) line = DownloadProgressText(view.receivedBytes, view.totalBytes) + Tr("　");
    if (IsCancellable(view.step)) line += Tr(view.cancelRequested ? kCancelling : kCancelHint);
    KitDrawText(5, 442, line.c_str(), white);
}

}  // namespace

bool RunUpdateScreen(const UpdateBackdrop& backdrop, const std::string& programFolder, const VersionInfo& version,
                     std::string& UpdateStatusText) {
    UpdateAttempt attempt(programFolder, version);
    UpdateMonitor& monitor = attempt.monitor();
    bool escWasDown = KitKeyDown(KitKey::Esc) != 0;   // an Esc held since before the click does not count
    uint64_t shownNews = 0;
    for (;;) {
        if (KitPumpMessages() != 0) {
            // The window is closing: the attempt stops at its next look at the request (the file
            // move, once begun, is finished first).
            monitor.RequestCancel();
            break;
        }
        if (EscPressed(escWasDown) && IsCancellable(monitor.Read().step)) monitor.RequestCancel();
        monitor.WaitForNews(shownNews, kFrameMs);
        const UpdateView view = monitor.Read();
        if (view.finished) break;
        DrawUpdateFrame(backdrop, view);
        KitPresent();
        shownNews = view.news;
    }
    return attempt.Join(UpdateStatusText);
}
