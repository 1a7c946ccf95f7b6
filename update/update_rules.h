// Rules of the online update: the update server setting (conf/update.conf), the judgement of the
// version answer, the names built from a version, the check of archive entries before anything is
// written, and the plan that moves an extracted version into the program folder. No kit, no
// network and no file access here: the update library feeds these functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* kProgramVersion = "1.3.1";

// The update server, as conf/update.conf names it. An empty host means no check at all.
struct UpdateServer {
    std::string host;                    // host name or dotted address, without scheme and port
    int port = 0;                        // 0: the scheme's own port
    bool useTls = false;                 // "https://" in front of the host
    bool hasPublicKey = false;           // PublicKey= held 64 hex digits
    std::array<uint8_t, 32> publicKey{}; // Ed25519 public key that signs the update archives
};

// The version check's outcome and the server it asked, kept for the whole run.
struct VersionInfo {
    std::string CurrentVersion = kProgramVersion;
    std::string NewestVersion;           // the server's answer, filled when the check succeeded
    int VersionCheckResult = 2;          // 0 a different version exists, 1 up to date, 2 could not check
    UpdateServer server;
};

constexpr const char* kUpdateConfPath = "conf/update.conf";
// The file the game writes when conf/update.conf is missing, so the player finds the keys.
constexpr const char* kUpdateConfTemplate = "Host=\r\nPublicKey=\r\n";

// Reads the conf lines ("Key=Value", CR LF). Unknown keys are ignored; a host that is not a plain
// host name or dotted address with an optional ":port" counts as no host; a key that is not
// 64 hex digits counts as no key.
UpdateServer ParseUpdateConfText(std::string_view text);
bool HasUpdateServer(const UpdateServer& server);
// The title's status line for a check result: the newer version with the update arrow, the
// current version, or "could not check".
std::string VersionStatusText(const VersionInfo& version);
// "http://host:port" + path (or https). The host and port have been checked by the parser.
std::string UpdateServerUrl(const UpdateServer& server, std::string_view path);

constexpr const char* kVersionFilePath = "/kvt/sim/ver.txt";
// The largest update archive downloaded (and program file copied as the backup).
constexpr uint64_t kMaxArchiveBytes = uint64_t{512} << 20;
constexpr size_t kVersionTextBytes = 20;   // NewestVersion holds at most 19 bytes

// The version check's verdict on the server's answer: 2 unless the status is 200 and the body is a
// numeric dotted version of 1 to 19 bytes (nothing after it, not even a line end); then 0 when it
// is greater than currentVersion and 1 when it is equal or older, so an old release offered as the
// newest is never installed. newestVersion is set to the body for 0 and 1.
int JudgeVersionAnswer(long httpStatus, std::string_view body, std::string_view currentVersion,
                       std::string& newestVersion);
// "1", "1.3", "1.3.10": decimal numbers joined by single dots, nothing else.
bool IsNumericVersion(std::string_view version);
// Compares two numeric dotted versions part by part as numbers of any length: -1, 0 or 1. Missing
// parts count as 0 ("1.3" equals "1.3.0") and leading zeros do not count ("1.03" equals "1.3").
// nullopt when either is not a numeric version.
std::optional<int> CompareVersions(std::string_view a, std::string_view b);
// True only when offered is a numeric version greater than current.
bool IsNewerVersion(std::string_view offered, std::string_view current);
// True when a version text may be used in a URL and a file name: 1 to 19 bytes of letters, digits,
// ".", "-" and "_".
bool IsUsableVersionName(std::string_view version);
// "PlektoraVX_" + version with every "." replaced by "_": the archive's name stem and its top folder.
std::string ArchiveStem(std::string_view version);
std::string ArchiveUrlPath(std::string_view version);     // "/kvt/sim/PlektoraVX_1_3_2.zip"
std::string SignatureUrlPath(std::string_view version);   // the same + ".sig"

// One entry of the archive's directory, as read before anything is extracted.
struct ArchiveEntryInfo {
    std::string name;                    // raw name bytes as stored
    uint64_t uncompressedBytes = 0;
    bool isSymlink = false;
    bool isEncrypted = false;
};
struct ArchiveLimits {
    size_t maxEntries = 20000;
    uint64_t maxTotalBytes = uint64_t{2} << 30;   // unpacked bytes of all entries together
};
// The path an entry may be written to, relative to the extraction target, with "/" separators and
// a trailing "/" for a folder; nullopt when the name is absolute, holds a drive letter, a "." or
// ".." segment, an empty segment, a control byte, or does not lie under topFolder + "/". A
// backslash counts as a separator, as archives made on Windows use it. Two names right under the
// top folder are the installation's own and are refused with everything below them: the backup
// "PlektoraVX.old" (an entry there would replace the backup of the running program) and "temp"
// (the download and the extraction live there while the installation runs).
std::optional<std::string> CheckArchiveEntryName(std::string_view name, std::string_view topFolder);
// The whole archive is refused when one entry fails its name check, is a symbolic link or is
// encrypted, or when the entry count or the total unpacked size exceeds the limits.
bool CheckArchiveEntries(const std::vector<ArchiveEntryInfo>& entries, std::string_view topFolder,
                         const ArchiveLimits& limits);

// The extracted version's tree, as listed from the extraction folder.
struct TreeNode {
    std::string name;
    bool isFolder = false;
    std::vector<TreeNode> children;      // folders only, in listing order
};
enum class InstallStepKind {
    kBackupProgram,    // the running program linked (or copied) to PlektoraVX.old; it stays in place
    kMakeFolder,       // to: made when missing (a failure there is harmless)
    kMoveFile,         // from -> to by one rename
    kSyncFolder,       // to: flushed to the disk, so the renames into it survive a power cut
    kRemoveFolder,     // from: the emptied folder removed
    kReplaceProgram,   // from -> to by one rename over the running program, then its folder flushed
};
struct InstallStep {
    InstallStepKind kind = InstallStepKind::kMoveFile;
    // Relative to the extraction folder ("" is the folder itself); for kBackupProgram and
    // kReplaceProgram relative to the program folder.
    std::string from;
    std::string to;                      // relative to the program folder ("" is the folder itself)
};
constexpr const char* kProgramFile = "PlektoraVX";
constexpr const char* kProgramBackupFile = "PlektoraVX.old";
// Where the new program waits, relative to the program folder, between leaving the extraction
// folder and replacing the running program.
constexpr const char* kStagedProgramName = "temp/PlektoraVX.new";

// The steps that put the extracted tree into the program folder so that a crash at any moment
// leaves a whole program: first the backup of the running program; then each folder's destination
// made, its entries handled in listing order (a file moved, a sub-folder handled the same way), the
// destination flushed and the emptied folder removed, with the new program file moved aside to
// kStagedProgramName instead of over the running one; last the one rename of the staged program
// over PlektoraVX. Names that begin with "." are neither moved nor removed, so the removal of
// their folder fails and ends the installation there, before the program is replaced.
std::vector<InstallStep> PlanInstall(const std::vector<TreeNode>& extracted);

// The download's pace rule: a transfer is given up when fewer than minBytes arrived in a window
// of windowMs, so a server that trickles cannot hold the attempt for ever; the whole download also
// has a deadline (see ArchiveDownloadDeadlineMs).
struct PaceRule {
    int64_t windowMs = 10000;
    uint64_t minBytes = 16 * 1024;
};
// The measure of the window in progress.
struct PaceWindow {
    int64_t startMs = 0;
    uint64_t startBytes = 0;
};
// Called with the transfer's clock and the bytes received so far (both growing): false when a
// whole window has passed with fewer than rule.minBytes in it; a window that met the rule starts
// the next one.
bool KeepsPace(PaceWindow& window, const PaceRule& rule, int64_t nowMs, uint64_t receivedBytes);
// The whole download's deadline for an archive of at most maxBytes: the time the cap takes at
// kDeadlineBytesPerSecond, a pace that any usable connection beats.
constexpr uint64_t kDeadlineBytesPerSecond = 256 * 1024;
int64_t ArchiveDownloadDeadlineMs(uint64_t maxBytes);

// The download's progress for the screen beside it: the whole per cent of the announced size
// received (at most 100), or -1 while the size is unknown (0).
int DownloadPercent(uint64_t receivedBytes, uint64_t totalBytes);
// "12,345 / 1,048,576 バイト (1%)", or "12,345 バイト" while the size is unknown.
std::string DownloadProgressText(uint64_t receivedBytes, uint64_t totalBytes);
