// The version check against a real HTTP server on the loopback address.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/data/temp_folder.h"
#include "tests/update/loopback_server.h"
#include "update/version_check.h"

namespace {

using namespace update_test;

// Parses a conf text that names only the loopback server's host, runs CheckVersion on it and
// returns its code unchanged, copying NewestVersion out only when the caller asks for it.
int CheckAgainst(const LoopbackServer& server, std::string* newest = nullptr) {
    VersionInfo version;
    version.server = ParseUpdateConfText("Host=" + server.host() + "\r\n");
    const int result = CheckVersion(version);
    if (newest != nullptr) *newest = version.NewestVersion;
    return result;
}

TEST(VersionCheck, Answers) {
    struct Case {
        const char* what;
        Reply reply;
        int result;
    };
    const Case cases[] = {
        {"same version", Ok("1.3.1"), 1},
        {"newer version", Ok("1.3.2"), 0},
        {"newer by number", Ok("1.3.10"), 0},
        {"older version", Ok("1.3.0"), 1},
        {"same version written short", Ok("1.3.1.0"), 1},
        {"version with line end", Ok("1.3.2\r\n"), 2},
        {"not a version", Ok("latest"), 2},
        {"header ended by LF LF", Raw("HTTP/1.0 200 OK\nContent-Type: text/plain\n\n1.3.1"), 1},
        {"not found", Status(404), 2},
        {"server error", Status(500), 2},
        {"redirect", Raw("HTTP/1.0 302 Found\r\nLocation: http://192.0.2.1/kvt/sim/ver.txt\r\n\r\n1.3.2"), 2},
        {"100-byte body", Ok(std::string(100, '1')), 2},
        {"endless body", Endless(), 2},
        {"not HTTP", Raw("1.3.2"), 2},
        {"nothing", Raw(""), 2},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](const std::string&) { return c.reply; });
        std::string newest;
        EXPECT_EQ(CheckAgainst(server, &newest), c.result) << c.what;
        if (c.result == 0) {
            // For a newer version, NewestVersion must equal the body after the first CRLF CRLF;
            // Ok("1.3.2") gives "1.3.2".
            EXPECT_EQ(newest, c.reply.bytes.substr(c.reply.bytes.find("\r\n\r\n") + 4)) << c.what;
        }
        // Every case, the redirect included, makes exactly one request to the fixed path, so a
        // Location header is never followed.
        ASSERT_EQ(server.paths().size(), 1u) << c.what;
        EXPECT_EQ(server.paths()[0], "/kvt/sim/ver.txt");
    }
}

TEST(VersionCheck, SilentServerEndsWithinTheTimeout) {
    LoopbackServer server([](const std::string&) { return Silent(); });
    const auto start = std::chrono::steady_clock::now();
    // A server that never answers still gives code 2 after a single connection.
    EXPECT_EQ(CheckAgainst(server), 2);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(server.connections(), 1);
    // The whole request is limited to 5 s; the margin is for a loaded machine.
    EXPECT_LT(seconds, 9.0);
}

TEST(VersionCheck, NoHostMeansNoCheck) {
    LoopbackServer server([](const std::string&) { return Ok("1.3.2"); });
    TempFolder folder;
    // An empty file, an empty Host and a Host with a space all give code 2 before any connection,
    // and NewestVersion stays empty.
    for (const char* conf : {"", "Host=\r\nPublicKey=\r\n", "Host=bad host\r\n"}) {
        folder.Write("conf/update.conf", conf);
        VersionInfo version;
        version.server = LoadUpdateConf(folder.path());
        EXPECT_EQ(CheckVersion(version), 2) << conf;
        EXPECT_TRUE(version.NewestVersion.empty());
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST(VersionCheck, MissingConfFileGetsTheEmptyTemplate) {
    TempFolder folder;
    folder.MakeFolder("conf");
    // A missing file counts as no server and is written out as the empty template.
    EXPECT_FALSE(HasUpdateServer(LoadUpdateConf(folder.path())));
    EXPECT_EQ(folder.Read("conf/update.conf"), "Host=\r\nPublicKey=\r\n");
    // A player's own file is read, never rewritten.
    folder.Write("conf/update.conf", "Host=127.0.0.1:9\r\n# mine\r\n");
    EXPECT_EQ(LoadUpdateConf(folder.path()).port, 9);
    EXPECT_EQ(folder.Read("conf/update.conf"), "Host=127.0.0.1:9\r\n# mine\r\n");
}

}  // namespace
