// Update archives for the tests: zip files written with minizip, signed with a test key pair made
// by libsodium at run time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace update_test {

struct ZipEntry {
    std::string name;
    std::string data;
    uint32_t unixMode = 0;               // 0: a plain entry without Unix attributes
};
// The zip file's bytes.
std::string MakeZip(const std::vector<ZipEntry>& entries);

struct KeyPair {
    std::array<uint8_t, 32> publicKey{};
    std::array<uint8_t, 64> secretKey{};
    std::string publicHex;               // as conf/update.conf holds it
};
KeyPair MakeKeyPair();
std::string Sign(const std::string& bytes, const KeyPair& key);   // 64 raw bytes

// A well-formed release of the given version: top folder PlektoraVX_x_y_z/ with the program file,
// a new image, empty data/ and conf/ folders that must not reach the program folder.
std::vector<ZipEntry> ReleaseEntries(const std::string& version);

}  // namespace update_test
