// Rules of the update: conf/update.conf, the version answer, archive names, entry names, the plan.
#include <gtest/gtest.h>

#include "update/update_rules.h"

namespace {

// Each row gives a conf text and the host, port and TLS flag ParseUpdateConfText must yield. Port
// 0 means no port was written, and a refused value leaves all three fields at their empty values
// instead of keeping part of the line.
TEST(UpdateConf, HostAndKeyValues) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        bool tls;
    };
    const Case cases[] = {
        {"Host=update.example\r\n", "update.example", 0, false},
        {"Host=192.0.2.7:8080\r\n", "192.0.2.7", 8080, false},
        {"Host=https://update.example\r\n", "update.example", 0, true},
        {"Host=http://update.example:81", "update.example", 81, false},
        {"Host= update.example \r\n", "update.example", 0, false},
        {"Host=\r\n", "", 0, false},
        {"", "", 0, false},
        {"Host =update.example\r\n", "", 0, false},           // the key is exact, like the other conf files
        {"Host=update.example/evil?x=\r\n", "", 0, false},    // never more than a host
        {"Host=update.example:0\r\n", "", 0, false},
        {"Host=update.example:70000\r\n", "", 0, false},
        {"Host=user@update.example\r\n", "", 0, false},
        {"Host=ftp://update.example\r\n", "", 0, false},
        {"Host=a.example\r\nHost=\r\n", "", 0, false},        // the last line wins
    };
    for (const Case& c : cases) {
        const UpdateServer server = ParseUpdateConfText(c.text);
        EXPECT_EQ(server.host, c.host) << c.text;
        EXPECT_EQ(server.port, c.port) << c.text;
        EXPECT_EQ(server.useTls, c.tls) << c.text;
        // HasUpdateServer must agree with a non-empty host, so each refused line also counts as no
        // server at all.
        EXPECT_EQ(HasUpdateServer(server), *c.host != '\0') << c.text;
    }
}

TEST(UpdateConf, PublicKeyIs64HexDigits) {
    // 64 digits in mixed case decode to the 32 key bytes: "00ff10A0" gives 0x00, 0xFF, 0x10 and
    // 0xA0, and the 56 sevens give 28 bytes of 0x77.
    const std::string hex = "00ff10A0" + std::string(56, '7');
    const UpdateServer server = ParseUpdateConfText("Host=h\r\nPublicKey=" + hex + "\r\n");
    ASSERT_TRUE(server.hasPublicKey);
    EXPECT_EQ(server.publicKey[0], 0x00);
    EXPECT_EQ(server.publicKey[1], 0xFF);
    EXPECT_EQ(server.publicKey[2], 0x10);
    EXPECT_EQ(server.publicKey[3], 0xA0);
    EXPECT_EQ(server.publicKey[31], 0x77);
    // Refused in turn: 62 digits (one byte short), 66 digits, a pair that is not hex, and an empty
    // value. Each must leave hasPublicKey false.
    for (const std::string& bad : {hex.substr(2), hex + "0", "zz" + hex.substr(2), std::string()}) {
        EXPECT_FALSE(ParseUpdateConfText("PublicKey=" + bad + "\r\n").hasPublicKey) << bad;
    }
}

TEST(UpdateConf, Urls) {
    EXPECT_EQ(UpdateServerUrl(ParseUpdateConfText("Host=127.0.0.1:8080"), kVersionFilePath),
              "http://127.0.0.1:8080/kvt/sim/ver.txt");
    EXPECT_EQ(UpdateServerUrl(ParseUpdateConfText("Host=https://u.example"), ArchiveUrlPath("1.3.2")),
              "https://u.example/kvt/sim/PlektoraVX_1_3_2.zip");
    EXPECT_EQ(SignatureUrlPath("1.3.2"), "/kvt/sim/PlektoraVX_1_3_2.zip.sig");
    EXPECT_EQ(ArchiveStem("1.3.2"), "PlektoraVX_1_3_2");
}

TEST(VersionAnswer, Table) {
    struct Case {
        long status;
        std::string body;
        int result;
    };
    // With the current version 1.3.1, result 0 means a newer release is offered, 1 means the same
    // or an older one, and 2 means the answer cannot be used, whether from a non-200 status, extra
    // bytes or a malformed version.
    const Case cases[] = {
        {200, "1.3.1", 1},
        {200, "1.3.2", 0},
        {200, "1.3.0", 1},                      // an older release is never offered
        {200, "1.2.9", 1},
        {200, "0.9", 1},
        {200, "1.3", 1},                        // 1.3.0, older
        {200, "1.3.1.0", 1},                    // the same version
        {200, "1.3.10", 0},
        {200, "2", 0},
        {200, "1.3.1\r\n", 2},                  // not a version: a line end is not allowed
        {200, "1.3.2 ", 2},
        {200, "v1.3.2", 2},
        {200, "1.3.2-rc1", 2},
        {200, "", 2},
        {200, std::string(19, '9'), 0},          // 19 bytes fit NewestVersion
        {200, std::string(20, '9'), 2},
        {200, std::string(100, '9'), 2},
        {200, "1.3.\x01", 2},
        {200, "1.3.\xE3\x81\x82", 2},
        {200, std::string("1.3\0.1", 6), 2},
        {404, "1.3.2", 2},
        {301, "1.3.2", 2},
        {0, "1.3.2", 2},
    };
    for (const Case& c : cases) {
        std::string newest = "unchanged";
        // "1.3.10" gives 0 because its last part is compared as the number 10, which is above 1,
        // and not as text.
        EXPECT_EQ(JudgeVersionAnswer(c.status, c.body, "1.3.1", newest), c.result) << c.status << " " << c.body;
        // newest takes the raw body on results 0 and 1 alike and stays untouched on 2, so an
        // unusable answer never overwrites the version already held.
        EXPECT_EQ(newest, c.result == 2 ? "unchanged" : c.body) << c.body;
    }
}

// CompareVersions returns the sign of a against b, or nothing when either side is not
// dot-separated digits. IsNewerVersion must follow it.
TEST(VersionAnswer, NumericDottedComparison) {
    struct Case {
        const char* a;
        const char* b;
        int order;      // a against b; 2: not comparable
    };
    // The twenty-digit parts do not fit any 64-bit integer, yet they must still order correctly,
    // so the parts are compared as digit strings of any length.
    const Case cases[] = {
        {"1.3.10", "1.3.9", 1},    // numbers, not text
        {"1.3.9", "1.3.10", -1},
        {"1.3", "1.3.0", 0},       // a missing part is 0
        {"1.3.0.0", "1.3", 0},
        {"1.3.0.1", "1.3", 1},
        {"1.03", "1.3", 0},        // leading zeros do not count
        {"010", "9", 1},
        {"0", "0.0.0", 0},
        {"2", "1.99.99", 1},
        {"1.3.1", "1.3.1", 0},
        {"1.3.0", "1.3.1", -1},
        {"12345678901234567890.1", "12345678901234567889.9", 1},   // wider than any integer type
        {"99999999999999999999", "100000000000000000000", -1},
        {"", "1", 2},
        {"1..3", "1.3", 2},
        {".1", "1", 2},
        {"1.", "1", 2},
        {"1.3a", "1.3", 2},
        {"1.-3", "1.3", 2},
        {"+1", "1", 2},
        {"1 .3", "1.3", 2},
        {"1.3", "x", 2},
    };
    for (const Case& c : cases) {
        const std::optional<int> order = CompareVersions(c.a, c.b);
        // A pair that cannot be compared is never newer, so a malformed offer is not taken as an
        // update.
        if (c.order == 2) {
            EXPECT_FALSE(order.has_value()) << c.a << " " << c.b;
            EXPECT_FALSE(IsNewerVersion(c.a, c.b)) << c.a << " " << c.b;
            continue;
        }
        ASSERT_TRUE(order.has_value()) << c.a << " " << c.b;
        EXPECT_EQ(*order, c.order) << c.a << " " << c.b;
        // Swapping the two arguments must negate the order, which also holds for 0.
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.order) << c.a << " " << c.b;
        EXPECT_EQ(IsNewerVersion(c.a, c.b), c.order > 0) << c.a << " " << c.b;
    }
}

// The version name is joined into the archive and signature paths, as Urls shows. Refused names
// carry path separators, spaces, line ends, percent or query signs, or run to 20 characters.
// "2.0.0-rc1" is usable here, though JudgeVersionAnswer refuses it as an answer.
TEST(VersionAnswer, UsableVersionNames) {
    for (const char* good : {"1.3.2", "2.0.0-rc1", "1_4"}) EXPECT_TRUE(IsUsableVersionName(good)) << good;
    for (const char* bad : {"", "1.3.1\r\n", "../1", "1/2", "1 2", "1%2e", "1?x", "12345678901234567890"})
        EXPECT_FALSE(IsUsableVersionName(bad)) << bad;
}

// CheckArchiveEntryName returns the name with backslashes turned into slashes, or nothing when the
// name is refused. Each accepted name begins with the exact top folder followed by a slash.
TEST(ArchiveEntries, NameCheck) {
    const std::string top = "PlektoraVX_1_3_2";
    struct Case {
        std::string name;
        const char* expected;   // nullptr: refused
    };
    // Refused rows cover absolute and drive-letter names, "..", "." and empty parts, another top
    // folder, and NUL or line-end bytes; the NUL row gives its length of 20 so the string keeps
    // the byte. Only PlektoraVX.old and temp right under the top folder are reserved, so the same
    // names deeper and longer names sharing the prefix pass.
    const Case cases[] = {
        {"PlektoraVX_1_3_2/", "PlektoraVX_1_3_2/"},
        {"PlektoraVX_1_3_2/PlektoraVX", "PlektoraVX_1_3_2/PlektoraVX"},
        {"PlektoraVX_1_3_2/img/a.png", "PlektoraVX_1_3_2/img/a.png"},
        {"PlektoraVX_1_3_2\\img\\a.png", "PlektoraVX_1_3_2/img/a.png"},
        {"PlektoraVX_1_3_2/.hidden", "PlektoraVX_1_3_2/.hidden"},
        {"PlektoraVX_1_3_2/img/", "PlektoraVX_1_3_2/img/"},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"/PlektoraVX_1_3_2/a", nullptr},
        {"\\PlektoraVX_1_3_2\\a", nullptr},
        {"C:/PlektoraVX_1_3_2/a", nullptr},
        {"PlektoraVX_1_3_2/C:a", nullptr},
        {"../PlektoraVX_1_3_2/a", nullptr},
        {"PlektoraVX_1_3_2/../a", nullptr},
        {"PlektoraVX_1_3_2/img/../../a", nullptr},
        {"PlektoraVX_1_3_2\\..\\..\\a", nullptr},
        {"PlektoraVX_1_3_2/./a", nullptr},
        {"PlektoraVX_1_3_2//a", nullptr},
        {"PlektoraVX_1_3_2/..", nullptr},
        {"PlektoraVX_1_3_1/a", nullptr},           // another top folder
        {"PlektoraVX_1_3_2x/a", nullptr},
        {"PlektoraVX_1_3_", nullptr},
        {"a", nullptr},
        {std::string("PlektoraVX_1_3_2/a\0b", 20), nullptr},
        {"PlektoraVX_1_3_2/a\nb", nullptr},
        // The backup of the running program and the update's working folder are not the archive's.
        {"PlektoraVX_1_3_2/PlektoraVX.old", nullptr},
        {"PlektoraVX_1_3_2\\PlektoraVX.old", nullptr},
        {"PlektoraVX_1_3_2/PlektoraVX.old/", nullptr},
        {"PlektoraVX_1_3_2/PlektoraVX.old/x", nullptr},
        {"PlektoraVX_1_3_2/temp/", nullptr},
        {"PlektoraVX_1_3_2/temp/PlektoraVX.new", nullptr},
        {"PlektoraVX_1_3_2/img/PlektoraVX.old", "PlektoraVX_1_3_2/img/PlektoraVX.old"},
        {"PlektoraVX_1_3_2/img/temp/a", "PlektoraVX_1_3_2/img/temp/a"},
        {"PlektoraVX_1_3_2/PlektoraVX.older", "PlektoraVX_1_3_2/PlektoraVX.older"},
        {"PlektoraVX_1_3_2/temporary", "PlektoraVX_1_3_2/temporary"},
    };
    for (const Case& c : cases) {
        const auto checked = CheckArchiveEntryName(c.name, top);
        if (c.expected == nullptr) {
            EXPECT_FALSE(checked.has_value()) << c.name;
        } else {
            ASSERT_TRUE(checked.has_value()) << c.name;
            EXPECT_EQ(*checked, c.expected);
        }
    }
}

// CheckArchiveEntries judges the list as a whole: one bad entry, or going past a limit, refuses
// every entry.
TEST(ArchiveEntries, WholeArchiveRefusedByOneEntryOrTheLimits) {
    const std::string top = "PlektoraVX_1_3_2";
    // Each entry is a name and a size. The rows at 829 and 830 each set one of the two later
    // fields, and each is refused.
    const std::vector<ArchiveEntryInfo> good = {{top + "/", 0}, {top + "/PlektoraVX", 100}, {top + "/a", 200}};
    ArchiveLimits limits;
    EXPECT_TRUE(CheckArchiveEntries(good, top, limits));

    auto with = [&](ArchiveEntryInfo extra) {
        std::vector<ArchiveEntryInfo> entries = good;
        entries.push_back(extra);
        return entries;
    };
    EXPECT_FALSE(CheckArchiveEntries(with({"../x", 1}), top, limits));
    EXPECT_FALSE(CheckArchiveEntries(with({top + "/link", 10, true, false}), top, limits));
    EXPECT_FALSE(CheckArchiveEntries(with({top + "/secret", 10, false, true}), top, limits));
    // A bomb: sizes that together pass the limit, also when they would wrap around.
    limits.maxTotalBytes = 300;
    // The three sizes sum to exactly 300, so a total equal to maxTotalBytes passes and only going
    // past it fails.
    EXPECT_TRUE(CheckArchiveEntries(good, top, limits));
    EXPECT_FALSE(CheckArchiveEntries(with({top + "/b", 1}), top, limits));
    // 0 + 100 + 200 + UINT64_MAX wraps to 299 in 64-bit arithmetic, which would pass a naive sum
    // check; it must still be refused.
    EXPECT_FALSE(CheckArchiveEntries(with({top + "/b", UINT64_MAX}), top, limits));
    limits = ArchiveLimits{};
    // Three entries at a limit of 3 pass, and a fourth fails, so this limit is also inclusive.
    limits.maxEntries = 3;
    EXPECT_TRUE(CheckArchiveEntries(good, top, limits));
    EXPECT_FALSE(CheckArchiveEntries(with({top + "/b", 1}), top, limits));
}

TEST(InstallPlan, ProgramReplacedLastAfterEverythingIsFlushed) {
    // .keep and .git begin with a dot and get no step at all. Only the top-level PlektoraVX is
    // treated as the program; the one under tools/ is moved like any other file.
    const std::vector<TreeNode> tree = {
        {"PlektoraVX", false, {}},
        {"img", true, {{"a.png", false, {}}, {".keep", false, {}}, {"sub", true, {{"b.png", false, {}}}}}},
        {".git", true, {{"x", false, {}}}},
        {"readme.txt", false, {}},
        {"tools", true, {{"PlektoraVX", false, {}}}},   // only the top one is the program
    };
    using K = InstallStepKind;
    // After the backup and the temp folder, the program is first moved aside to
    // temp/PlektoraVX.new. Each folder is then made, its files moved and its sub-folders handled
    // depth-first in tree order, then it is flushed and removed. The root is flushed and removed
    // after everything else, and the program is replaced only in the last step.
    const std::vector<InstallStep> expected = {
        {K::kBackupProgram, "PlektoraVX", "PlektoraVX.old"},
        {K::kMakeFolder, "", ""},
        {K::kMoveFile, "PlektoraVX", "temp/PlektoraVX.new"},
        {K::kMakeFolder, "img", "img"},
        {K::kMoveFile, "img/a.png", "img/a.png"},
        {K::kMakeFolder, "img/sub", "img/sub"},
        {K::kMoveFile, "img/sub/b.png", "img/sub/b.png"},
        {K::kSyncFolder, "img/sub", "img/sub"},
        {K::kRemoveFolder, "img/sub", "img/sub"},
        {K::kSyncFolder, "img", "img"},
        {K::kRemoveFolder, "img", "img"},
        {K::kMoveFile, "readme.txt", "readme.txt"},
        {K::kMakeFolder, "tools", "tools"},
        {K::kMoveFile, "tools/PlektoraVX", "tools/PlektoraVX"},
        {K::kSyncFolder, "tools", "tools"},
        {K::kRemoveFolder, "tools", "tools"},
        {K::kSyncFolder, "", ""},
        {K::kRemoveFolder, "", ""},
        {K::kReplaceProgram, "temp/PlektoraVX.new", "PlektoraVX"},
    };
    // The sizes are compared first so the index loop cannot read past either vector.
    const std::vector<InstallStep> plan = PlanInstall(tree);
    ASSERT_EQ(plan.size(), expected.size());
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].kind, expected[i].kind) << i;
        EXPECT_EQ(plan[i].from, expected[i].from) << i;
        EXPECT_EQ(plan[i].to, expected[i].to) << i;
    }
}

// (clock ms, bytes so far, still in pace) in order, on the game's rule of 16 KiB in every 10 s.
TEST(DownloadPace, SixteenKibInEveryTenSeconds) {
    struct Tick {
        int64_t nowMs;
        uint64_t bytes;
        bool keeps;
    };
    // Each inner vector is one transfer with cumulative byte counts. In the fourth, 16384 bytes by
    // 10000 ms passes, the next window starts there, and by 20000 it needs 32768: 32767 fails. In
    // the last, the burst meets the first window, but no byte arrives from 10000 to 20000, so that
    // window fails.
    const std::vector<std::vector<Tick>> transfers = {
        // A fast transfer.
        {{1000, 100000, true}, {10000, 2000000, true}, {20000, 4000000, true}},
        // Nothing at all: the first whole window ends it.
        {{1000, 0, true}, {9999, 0, true}, {10000, 0, false}},
        // 2 bytes a second: far below.
        {{5000, 10, true}, {10000, 20, false}},
        // Exactly 16 KiB in the first window passes; the next window counts from there.
        {{10000, 16384, true}, {15000, 30000, true}, {20000, 32767, false}},
        {{10000, 16384, true}, {20000, 32768, true}, {30500, 49152, true}},
        // A burst that met one window does not carry a later stall.
        {{2000, 1000000, true}, {10000, 1000000, true}, {19999, 1000000, true}, {20000, 1000000, false}},
    };
    for (size_t t = 0; t < transfers.size(); ++t) {
        // A fresh window for each transfer. The default PaceRule is the 16 KiB in 10 s rule that
        // the ticks are written for.
        PaceWindow window;
        const PaceRule rule;
        // A window ends at its full 10000 ms and not before: 0 bytes still passes at 9999 but
        // fails at 10000.
        for (const Tick& tick : transfers[t]) {
            EXPECT_EQ(KeepsPace(window, rule, tick.nowMs, tick.bytes), tick.keeps) << t << " at " << tick.nowMs;
        }
    }
}

TEST(DownloadPace, DeadlineFollowsTheSizeCap) {
    // 512 MiB at 256 KiB/s: 2048 s.
    EXPECT_EQ(ArchiveDownloadDeadlineMs(uint64_t{512} << 20), 2048000);
    // The deadline grows in proportion to the cap: 1 MiB at 256 KiB/s takes 4 s, so 4000 ms.
    EXPECT_EQ(ArchiveDownloadDeadlineMs(uint64_t{1} << 20), 4000);
}

// VersionCheckResult picks the line: 0 offers the newer release, 1 says the program is current and
// 2 says the version could not be checked. The current version 1.3.1 is not set on VersionInfo
// here, yet it appears in two of the lines.
TEST(VersionStatus, TitleLines) {
    VersionInfo version;
    version.NewestVersion = "1.3.2";
    version.VersionCheckResult = 0;
    EXPECT_EQ(VersionStatusText(version), "最新バージョン1.3.2が公開されています(現在 1.3.1)　アップデート⇒");
    version.VersionCheckResult = 1;
    EXPECT_EQ(VersionStatusText(version), "現在最新バージョンです 1.3.1");
    version.VersionCheckResult = 2;
    EXPECT_EQ(VersionStatusText(version), "バージョンが確認できませんでした");
}

}  // namespace

// The download's progress line: per cent truncated, the size grouped by thousands, and no per cent
// while the server has not said the size.
TEST(DownloadProgress, BytesAndPerCent) {
    // DownloadPercent is -1 while total is 0, meaning no size was announced. Otherwise it is
    // truncated and capped at 100: 2000 of 1000 gives 100. The last row has 2^62 × 100, which is
    // past 64 bits, yet it must give 50, so the sum cannot simply be multiplied first.
    const struct {
        uint64_t received;
        uint64_t total;
        int percent;
        const char* text;
    } cases[] = {
        {0, 0, -1, "0 バイト"},
        {999, 0, -1, "999 バイト"},
        {1234567, 0, -1, "1,234,567 バイト"},
        {0, 1048576, 0, "0 / 1,048,576 バイト (0%)"},
        {10485, 1048576, 0, "10,485 / 1,048,576 バイト (0%)"},         // 0.99 %
        {10486, 1048576, 1, "10,486 / 1,048,576 バイト (1%)"},         // 1.00004 %
        {524288, 1048576, 50, "524,288 / 1,048,576 バイト (50%)"},
        {1048575, 1048576, 99, "1,048,575 / 1,048,576 バイト (99%)"},
        {1048576, 1048576, 100, "1,048,576 / 1,048,576 バイト (100%)"},
        {2000, 1000, 100, "2,000 / 1,000 バイト (100%)"},               // more than announced
        {100, 100000, 0, "100 / 100,000 バイト (0%)"},
        {uint64_t{1} << 62, uint64_t{1} << 63, 50, "4,611,686,018,427,387,904 / 9,223,372,036,854,775,808 バイト (50%)"},
    };
    for (const auto& c : cases) {
        // The text groups digits by threes with commas and adds the total and the per cent only
        // when a total is known.
        EXPECT_EQ(DownloadPercent(c.received, c.total), c.percent) << c.received << " of " << c.total;
        EXPECT_EQ(DownloadProgressText(c.received, c.total), c.text) << c.received << " of " << c.total;
    }
}
