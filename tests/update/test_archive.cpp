// Test archives and signatures.
#include "tests/update/test_archive.h"

#include <minizip/zip.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace update_test {

// Writes the entries with minizip into a temporary file made by mkstemp, reads the whole file back
// into a string and removes the file, so the caller gets only the archive's bytes. Entries go in
// the given order, which tests that drop entries by index depend on.
std::string MakeZip(const std::vector<ZipEntry>& entries) {
    char path[] = "/tmp/plektora-test-zip-XXXXXX";
    const int fd = mkstemp(path);
    ::close(fd);
    zipFile zip = zipOpen64(path, APPEND_STATUS_CREATE);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        // The Unix mode goes in the high 16 bits of the external attributes, where zip readers
        // look for it; 0100755 becomes 0100755 << 16, and a mode of 0 leaves the field empty.
        info.external_fa = static_cast<uLong>(entry.unixMode) << 16;
        // Version made by: Unix (3) when the entry carries a Unix mode.
        const uLong madeBy = entry.unixMode != 0 ? (3u << 8) | 20u : 20u;
        // Each entry is deflated raw (-MAX_WBITS), as zip stores data without a zlib header, and
        // madeBy is passed as the version-made-by field so a reader knows whether to read the
        // external attributes as a Unix mode.
        zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                madeBy, 0, 0);
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::remove(path);
    return bytes.str();
}

// sodium_init must succeed before any other libsodium call, so a failure aborts the run. publicHex
// holds two lowercase digits per byte, high nibble first: byte 0xA7 gives "a7", so the 32 bytes
// give 64 digits.
KeyPair MakeKeyPair() {
    if (sodium_init() < 0) std::abort();
    KeyPair key;
    crypto_sign_keypair(key.publicKey.data(), key.secretKey.data());
    static const char* digits = "0123456789abcdef";
    for (const uint8_t b : key.publicKey) {
        key.publicHex += digits[b >> 4];
        key.publicHex += digits[b & 15];
    }
    return key;
}

// Detached: only the signature is returned, not the message with it prepended, so it can be served
// as the separate .sig file. Its length is fixed, hence no length output.
std::string Sign(const std::string& bytes, const KeyPair& key) {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key.secretKey.data());
    return signature;
}

// Dots in the version become underscores in the top folder: "1.3.2" gives PlektoraVX_1_3_2, which
// the tests call kTop. 040755 marks a folder and 0100755 an executable file. The tests erase by
// position: index 1 is the program, 4 and 5 are data/, and the last two are conf/.
std::vector<ZipEntry> ReleaseEntries(const std::string& version) {
    std::string top = "PlektoraVX_";
    for (const char c : version) top += c == '.' ? '_' : c;
    return {
        {top + "/", "", 040755},
        {top + "/PlektoraVX", "#!/bin/sh\necho new program " + version + "\n", 0100755},
        {top + "/img/", "", 040755},
        {top + "/img/new.png", "new picture", 0100644},
        {top + "/data/", "", 040755},
        {top + "/data/Demo/Song/conf.txt", "NovG5=1.00\r\n", 0100644},
        {top + "/conf/", "", 040755},
        {top + "/conf/seq.conf", "SPEED=99\r\n", 0100644},
    };
}

}  // namespace update_test
