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
constexpr size_t kVersionTextBytes = 20;   // NewestVersion holds at most 19 bytes

// The version check's verdict on the server's answer: 2 unless the status is 200 and the body is a
// usable version text (1 to 19 bytes of printable ASCII, line ends allowed); then 1 when the body
// equals currentVersion byte for byte, else 0. newestVersion is set to the body for 0 and 1.
int JudgeVersionAnswer(long httpStatus, std::string_view body, std::string_view currentVersion,
                       std::string& newestVersion);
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
// backslash counts as a separator, as archives made on Windows use it.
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
enum class InstallStepKind { kMakeFolder, kMoveFile, kRemoveFolder };
struct InstallStep {
    InstallStepKind kind = InstallStepKind::kMoveFile;
    std::string from;                    // relative to the extraction folder ("" is the folder itself)
    std::string to;                      // relative to the program folder
};
// The moves that put the extracted tree into the program folder, in order: each folder's
// destination is made (a failure there is harmless), its entries handled in listing order (a file
// moved, a sub-folder handled the same way), then the emptied folder removed. Names that begin with "." are neither moved nor
// removed, so the removal of their folder fails and ends the installation there.
std::vector<InstallStep> PlanInstall(const std::vector<TreeNode>& extracted);
