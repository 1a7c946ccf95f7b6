// Update rules: conf/update.conf, the version answer, archive names, entry checks and the install plan.
#include "update/update_rules.h"
#include "lang/tr.h"

namespace {

// With neither prefix, the host is taken as it stands and plain http is used.
constexpr std::string_view kHttpsPrefix = "https://";
constexpr std::string_view kHttpPrefix = "http://";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Only spaces and tabs are trimmed; a trailing CR was removed before.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Gives -1 for any byte that is not a hex digit.
int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "name.example" or "192.0.2.7", optionally ":port"; letters, digits, "-" and "." only, so the
// value can never steer the URL beyond the host.
bool ParseHostValue(std::string_view value, UpdateServer& server) {
    if (value.substr(0, kHttpsPrefix.size()) == kHttpsPrefix) {
        server.useTls = true;
        value.remove_prefix(kHttpsPrefix.size());
    } else if (value.substr(0, kHttpPrefix.size()) == kHttpPrefix) {
        value.remove_prefix(kHttpPrefix.size());
    }
    std::string_view host = value;
    int port = 0;
    const size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
        host = value.substr(0, colon);
        const std::string_view digits = value.substr(colon + 1);
        // At most five digits keeps port from overflowing before the range check. A second colon
        // ends up among the digits and fails.
        if (digits.empty() || digits.size() > 5) return false;
        for (const char c : digits) {
            if (!IsDigit(c)) return false;
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) return false;
    }
    // 253 is the longest DNS name. A leading "." or "-" is refused.
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    for (const char c : host) {
        if (!IsLetter(c) && !IsDigit(c) && c != '-' && c != '.') return false;
    }
    // server is written only on success. On failure the caller's UpdateServer is left as it was.
    server.host = std::string(host);
    server.port = port;
    return true;
}

// 32 key bytes need exactly 64 hex digits. A failure can leave some bytes already written, so the
// caller resets the array.
bool ParsePublicKeyValue(std::string_view value, UpdateServer& server) {
    if (value.size() != server.publicKey.size() * 2) return false;
    for (size_t i = 0; i < server.publicKey.size(); ++i) {
        const int high = HexDigit(value[2 * i]);
        const int low = HexDigit(value[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        server.publicKey[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

}  // namespace

// Lines are split at LF, with a trailing CR dropped. The key is neither trimmed nor folded to one
// case, so "Host =" is ignored. A later Host or PublicKey line overrides an earlier one, and a bad
// Host line clears a host set before.
UpdateServer ParseUpdateConfText(std::string_view text) {
    UpdateServer server;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // On the last line end equals text.size(), so pos passes the size and the loop ends.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = TrimBlanks(line.substr(eq + 1));
        if (key == "Host") {
            // Parsing into a scratch copy keeps a failed parse from leaving part of a value
            // behind.
            UpdateServer parsed;
            if (!value.empty() && ParseHostValue(value, parsed)) {
                server.host = parsed.host;
                server.port = parsed.port;
                server.useTls = parsed.useTls;
            } else {
                server.host.clear();
                server.port = 0;
                server.useTls = false;
            }
        } else if (key == "PublicKey") {
            server.hasPublicKey = ParsePublicKeyValue(value, server);
            if (!server.hasPublicKey) server.publicKey = {};
        }
    }
    return server;
}

bool HasUpdateServer(const UpdateServer& server) { return !server.host.empty(); }

std::string VersionStatusText(const VersionInfo& version) {
    // Any result other than 0 or 1 gives the "could not check" text.
    if (version.VersionCheckResult == 0) {
        return TrFormat("最新バージョン%sが公開されています(現在 %s)　アップデート⇒", version.NewestVersion.c_str(),
                        version.CurrentVersion.c_str());
    }
    if (version.VersionCheckResult == 1) return TrFormat("現在最新バージョンです %s", version.CurrentVersion.c_str());
    return Tr("バージョンが確認できませんでした");
}

std::string UpdateServerUrl(const UpdateServer& server, std::string_view path) {
    std::string url = server.useTls ? "https://" : "http://";
    url += server.host;
    if (server.port != 0) url += ":" + std::to_string(server.port);
    url += path;
    return url;
}

int JudgeVersionAnswer(long httpStatus, std::string_view body, std::string_view currentVersion,
                       std::string& newestVersion) {
    // A 20-byte body or longer is refused. A trailing line end fails IsNumericVersion below.
    if (httpStatus != 200 || body.empty() || body.size() >= kVersionTextBytes) return 2;
    if (!IsNumericVersion(body)) return 2;
    newestVersion = std::string(body);
    // With current "1.3.1", a body of "1.3.2" gives 0, while "1.3.1" or "1.2" gives 1.
    return IsNewerVersion(body, currentVersion) ? 0 : 1;
}

bool IsNumericVersion(std::string_view version) {
    if (version.empty() || version.front() == '.' || version.back() == '.') return false;
    for (size_t i = 0; i < version.size(); ++i) {
        if (version[i] == '.') {
            if (version[i + 1] == '.') return false;   // i + 1 exists: the text does not end with "."
        } else if (!IsDigit(version[i])) {
            return false;
        }
    }
    return true;
}

namespace {

// The next part of a numeric version without its leading zeros ("" for 0 or a missing part).
std::string_view NextVersionPart(std::string_view& rest) {
    // "010.2" gives part "10" and rest "2". When rest is empty, part is "", which counts as 0.
    const size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    while (!part.empty() && part.front() == '0') part.remove_prefix(1);
    return part;
}

}  // namespace

std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
    if (!IsNumericVersion(a) || !IsNumericVersion(b)) return std::nullopt;
    // The loop runs until both sides run out; a side already empty keeps yielding "", so "1.3"
    // against "1.3.0" ends equal.
    while (!a.empty() || !b.empty()) {
        const std::string_view partA = NextVersionPart(a);
        const std::string_view partB = NextVersionPart(b);
        // Without leading zeros, the longer digit string is the larger number.
        if (partA.size() != partB.size()) return partA.size() < partB.size() ? -1 : 1;
        // Digit strings of equal length order the same as text and as numbers. "1.10" against
        // "1.9" is decided above by length, 2 against 1, giving 1.
        if (partA != partB) return partA < partB ? -1 : 1;
    }
    return 0;
}

bool IsNewerVersion(std::string_view offered, std::string_view current) {
    const std::optional<int> order = CompareVersions(offered, current);
    return order.has_value() && *order > 0;
}

// Looser than IsNumericVersion: letters, "-" and "_" pass, but no "/", ":" or "%".
bool IsUsableVersionName(std::string_view version) {
    if (version.empty() || version.size() >= kVersionTextBytes) return false;
    for (const char c : version) {
        if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '-' && c != '_') return false;
    }
    return true;
}

// "1.3.2" gives the prefix followed by "1_3_2".
std::string ArchiveStem(std::string_view version) {
    std::string stem = "PlektoraVX_";
    for (const char c : version) stem += c == '.' ? '_' : c;
    return stem;
}

std::string ArchiveUrlPath(std::string_view version) { return "/kvt/sim/" + ArchiveStem(version) + ".zip"; }
std::string SignatureUrlPath(std::string_view version) { return ArchiveUrlPath(version) + ".sig"; }

// "Top\data\a.txt" with topFolder "Top" gives "Top/data/a.txt".
std::optional<std::string> CheckArchiveEntryName(std::string_view name, std::string_view topFolder) {
    if (name.empty() || topFolder.empty()) return std::nullopt;
    std::string path;
    path.reserve(name.size());
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // A ':' is refused anywhere in the name, not only in second place.
        if (u < 0x20 || u == 0x7F || c == ':') return std::nullopt;   // control bytes, drive letters
        path += c == '\\' ? '/' : c;
    }
    if (path.front() == '/') return std::nullopt;
    const bool isFolder = path.back() == '/';
    // The trailing slash of a folder is cut off before the segments are split, so "Top/" is
    // checked as the single segment "Top" and accepted.
    const std::string_view body = std::string_view(path).substr(0, path.size() - (isFolder ? 1 : 0));
    size_t start = 0;
    bool first = true;
    // The <= lets a trailing empty segment, as in "Top//", be seen and refused. After the last
    // segment, start is body.size() + 1 and the loop ends.
    while (start <= body.size()) {
        size_t slash = body.find('/', start);
        if (slash == std::string_view::npos) slash = body.size();
        const std::string_view segment = body.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
        // The first segment must equal topFolder exactly, byte for byte.
        if (first && segment != topFolder) return std::nullopt;
        // Right under the top folder: the backup and the update's working folder are not the
        // archive's to write.
        if (start == topFolder.size() + 1 && (segment == kProgramBackupFile || segment == "temp")) return std::nullopt;
        first = false;
        start = slash + 1;
    }
    return path;
}

bool CheckArchiveEntries(const std::vector<ArchiveEntryInfo>& entries, std::string_view topFolder,
                         const ArchiveLimits& limits) {
    // Counts and sizes are checked before any name, and one bad entry refuses everything.
    if (entries.size() > limits.maxEntries) return false;
    uint64_t total = 0;
    for (const ArchiveEntryInfo& entry : entries) {
        if (entry.isSymlink || entry.isEncrypted) return false;
        if (!CheckArchiveEntryName(entry.name, topFolder)) return false;
        // Written as a subtraction so that total + size cannot overflow; total never exceeds
        // maxTotalBytes here. With 1.5 GiB counted, a 600 MiB entry is refused under the 2 GiB
        // limit.
        if (entry.uncompressedBytes > limits.maxTotalBytes - total) return false;
        total += entry.uncompressedBytes;
    }
    return true;
}

namespace {

std::string JoinRelative(const std::string& base, const std::string& name) {
    return base.empty() ? name : base + "/" + name;
}

// Each folder is made, filled, flushed and removed in that order. A sub-folder's own remove step
// comes before its parent's flush and remove, so the parent is empty by then.
void PlanFolder(const std::vector<TreeNode>& entries, const std::string& from, const std::string& to,
                std::vector<InstallStep>& steps) {
    steps.push_back({InstallStepKind::kMakeFolder, from, to});
    for (const TreeNode& entry : entries) {
        // Dot names are left behind, so the folder's kRemoveFolder step fails later.
        if (entry.name.empty() || entry.name.front() == '.') continue;
        const std::string childFrom = JoinRelative(from, entry.name);
        const std::string childTo = JoinRelative(to, entry.name);
        if (entry.isFolder) {
            PlanFolder(entry.children, childFrom, childTo, steps);
        } else if (from.empty() && entry.name == kProgramFile) {
            // The running program stays until everything else is in place.
            steps.push_back({InstallStepKind::kMoveFile, childFrom, kStagedProgramName});
        } else {
            steps.push_back({InstallStepKind::kMoveFile, childFrom, childTo});
        }
    }
    steps.push_back({InstallStepKind::kSyncFolder, from, to});
    steps.push_back({InstallStepKind::kRemoveFolder, from, to});
}

}  // namespace

// For a listing {kProgramFile, data/{a}}: backup, make "", move kProgramFile to the staging name,
// make data, move data/a, flush data, remove data, flush "", remove "" (the extraction folder
// itself), replace. The order follows the listing.
std::vector<InstallStep> PlanInstall(const std::vector<TreeNode>& extracted) {
    std::vector<InstallStep> steps;
    steps.push_back({InstallStepKind::kBackupProgram, kProgramFile, kProgramBackupFile});
    PlanFolder(extracted, "", "", steps);
    steps.push_back({InstallStepKind::kReplaceProgram, kStagedProgramName, kProgramFile});
    return steps;
}

bool KeepsPace(PaceWindow& window, const PaceRule& rule, int64_t nowMs, uint64_t receivedBytes) {
    // Within a window nothing is judged. From start 0 ms and 0 bytes with the default rule, 20000
    // bytes at 10000 ms starts a new window, while 10000 bytes there gives false.
    if (nowMs - window.startMs < rule.windowMs) return true;
    if (receivedBytes - window.startBytes < rule.minBytes) return false;
    window.startMs = nowMs;
    window.startBytes = receivedBytes;
    return true;
}

int64_t ArchiveDownloadDeadlineMs(uint64_t maxBytes) {
    // Dividing first avoids overflow. 512 MiB at 256 KiB/s is 2048 s, or 2,048,000 ms; a cap under
    // 256 KiB gives 0.
    return static_cast<int64_t>(maxBytes / kDeadlineBytesPerSecond * 1000);
}

int DownloadPercent(uint64_t receivedBytes, uint64_t totalBytes) {
    if (totalBytes == 0) return -1;
    if (receivedBytes >= totalBytes) return 100;
    // Both below the archive cap in practice; dividing first keeps any size from overflowing.
    if (receivedBytes > UINT64_MAX / 100) return static_cast<int>(receivedBytes / (totalBytes / 100));
    // 12,345 of 1,048,576 bytes gives 1234500 / 1048576, which is 1 after truncation.
    return static_cast<int>(receivedBytes * 100 / totalBytes);
}

namespace {

// "1,048,576": digits in groups of three.
std::string GroupedDigits(uint64_t value) {
    // A comma goes before each digit with a multiple of three digits after it: for 7 digits,
    // before index 1 and index 4.
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace

std::string DownloadProgressText(uint64_t receivedBytes, uint64_t totalBytes) {
    const int percent = DownloadPercent(receivedBytes, totalBytes);
    // -1 means the size is unknown, and only the received count is shown.
    if (percent < 0) return TrFormat("%s バイト", GroupedDigits(receivedBytes).c_str());
    return TrFormat("%s / %s バイト (%d%%)", GroupedDigits(receivedBytes).c_str(), GroupedDigits(totalBytes).c_str(),
                    percent);
}
