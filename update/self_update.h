// The self-update started from the title's "Click!" link or from --update: download the offered
// version's archive and its signature, check the signature, extract the archive after checking
// every entry, keep the player's data and conf, and move the new files into the program folder.
#pragma once

#include <array>
#include "lang/tr.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "lang/tr.h"
#include "update/http_fetch.h"
#include "update/update_files.h"
#include "update/update_rules.h"

// Progress messages, each drawn on a fresh frame (or printed) before its step.
constexpr const char* kUpdateMsgDownload =
    TrMark("ダウンロード開始...　パソコンを操作しないで下さい。1分程度かかる場合があります。");
constexpr const char* kUpdateMsgExtract = TrMark("解凍中...パソコンを操作しないで下さい。1分程度かかる場合があります。");
constexpr const char* kUpdateMsgMove = TrMark("ファイルの移動中...パソコンを操作しないで下さい。1分程度かかる場合があります。");
// Final messages, put into UpdateStatusText.
constexpr const char* kUpdateMsgDownloadFailed =
    TrMark("ファイルのダウンロードに失敗しました。ネットワークに接続しているか確認してください。");
constexpr const char* kUpdateMsgNoKey = TrMark("conf/update.confに公開鍵(PublicKey)がないため、更新ファイルを確認できません。");
constexpr const char* kUpdateMsgBadVersion = TrMark("公開されているバージョン番号が正しくないため、アップデートできません。");
constexpr const char* kUpdateMsgBadSignature = TrMark("更新ファイルの署名を確認できませんでした。");
constexpr const char* kUpdateMsgExtractFailed = TrMark("ダウンロードファイルを解凍できませんでした");
constexpr const char* kUpdateMsgTempData = TrMark("ダウンロードファイル(tempdata)の削除に失敗しました");
constexpr const char* kUpdateMsgTempConf = TrMark("ダウンロードファイル(tempconf)の削除に失敗しました");
constexpr const char* kUpdateMsgNotCompleted =
    TrMark("アップデートが完了しませんでした。tempフォルダ内にある全ファイルを上書きして下さい");
constexpr const char* kUpdateMsgDone = TrMark("アップデート完了。Enterで終了して再起動してください。");
constexpr const char* kUpdateMsgCancelled = TrMark("アップデートを中止しました。");

constexpr const char* kDownloadedArchive = "temp/plektora.zip";

// The steps of an attempt as the player sees them.
enum class UpdateStep { kStarting, kDownload, kExtract, kMove };

// What the screen shows of an attempt.
struct UpdateView {
    UpdateStep step = UpdateStep::kStarting;
    uint64_t receivedBytes = 0;          // of the archive download
    uint64_t totalBytes = 0;             // the archive's announced size, 0 while unknown
    bool cancelRequested = false;
    bool finished = false;               // the attempt has returned
    uint64_t news = 0;                   // counts every change, so a reader can wait for the next
};

// True while Esc may still cancel: up to the start of the file move, which is not stopped halfway.
inline bool IsCancellable(UpdateStep step) { return step != UpdateStep::kMove; }

// What an attempt shares with whoever shows it, possibly on another thread: the attempt reports its
// step and the download's bytes and looks at the cancel request; the screen reads a view, waits for
// news and may ask the attempt to stop.
class UpdateMonitor {
public:
    // onStep, if given, is called with each step's progress message on the attempt's thread.
    explicit UpdateMonitor(std::function<void(const std::string& message)> onStep = {});

    // The attempt's side.
    void StartStep(UpdateStep step, const char* message);
    void SetBytes(uint64_t receivedBytes, uint64_t totalBytes);
    void SetFinished();
    const std::atomic<bool>& cancel() const { return cancel_; }
    bool CancelRequested() const { return cancel_.load(); }

    // The screen's side.
    void RequestCancel();
    UpdateView Read() const;
    // Returns when the view has news beyond seenNews, or after maxMs.
    void WaitForNews(uint64_t seenNews, int maxMs) const;

private:
    void Changed(std::unique_lock<std::mutex>& lock);

    std::function<void(const std::string&)> onStep_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable newsArrived_;
    UpdateView view_;
};

// Runs one attempt in programFolder for version.NewestVersion. Returns true when the update
// completed; UpdateStatusText then holds the success message, else the failure's message, or
// kUpdateMsgCancelled when the monitor's cancel request stopped it before the file move (the
// download and the extracted files are then removed). Refuses at once (kUpdateMsgBadVersion) a
// version that is not greater than the program's own.
bool RunSelfUpdate(const std::string& programFolder, const VersionInfo& version, std::string& UpdateStatusText,
                   UpdateMonitor& monitor);

// The steps, for tests (the file steps are in update_files.h). Paths are full paths.
bool VerifyArchiveSignature(const std::string& archivePath, const std::string& signature,
                            const std::array<uint8_t, 32>& publicKey);
// The archive download's limits in the game: the size cap, its deadline and the pace rule.
FetchLimits ArchiveFetchLimits();

// --update: the version check and, when a different version is offered, the self-update, with
// every message printed on stdout. Returns the exit code: 0 after a completed update, 1 otherwise.
int RunDirectUpdate(const std::string& programFolder);
