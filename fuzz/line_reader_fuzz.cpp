// libFuzzer target: the kit's line reader, which every text file of the game goes through, over a
// file of any bytes and a buffer of any size from 1 to 300 bytes (1: room for the NUL only). The pieces it returns must never
// exceed the buffer, must together give back every byte of the file except the line ends, and the
// reader must come to the end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/files.h"

namespace {

void Expect(bool condition) {
    if (!condition) std::abort();
}

// The file's text without its line ends: LF, and one CR right before an LF.
std::string WithoutLineEnds(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') continue;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        // A CR as the last byte of the file ends its last line too.
        if (bytes[i] == '\r' && i + 1 == bytes.size()) continue;
        out += bytes[i];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = "/tmp/plektora-fuzz-lines-" + std::to_string(getpid()) + ".txt";
    const int bufferSize = 1 + data[0] % 300;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const int handle = FileRead_open(path.c_str());
    // The handle holds the bytes read on opening: the file goes at once, so nothing piles up in /tmp.
    unlink(path.c_str());
    Expect(handle > 0);
    std::vector<char> buffer(static_cast<size_t>(bufferSize) + 1, '#');
    if (bufferSize == 1) {
        // Room for the NUL only: the reader delivers nothing and says so at once.
        Expect(KitFileGets(buffer.data(), bufferSize, handle) == -1 && buffer[0] == '\0');
        KitFileClose(handle);
        return 0;
    }
    std::string joined;
    size_t calls = 0;
    while (true) {
        const int length = KitFileGets(buffer.data(), bufferSize, handle);
        if (length < 0) break;
        Expect(length <= bufferSize - 1);
        Expect(buffer[static_cast<size_t>(length)] == '\0');
        joined.append(buffer.data(), static_cast<size_t>(length));
        Expect(++calls <= bytes.size() + 2);
    }
    Expect(KitFileEof(handle) == 1);
    KitFileClose(handle);
    Expect(joined == WithoutLineEnds(bytes));
    return 0;
}
