// The chunked line splitter must deliver exactly the lines the kit's line reader delivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/files.h"
#include "play/text_lines.h"
#include "temp_folder.h"

namespace {

// Reads the file back through the kit's line reader. The 255- and 256-byte test inputs sit at the
// edge of this 256-byte buffer.
std::vector<std::string> KitLines(const std::string& path) {
    std::vector<std::string> lines;
    const int handle = FileRead_open(path.c_str());
    char buffer[256];
    while (!KitFileEof(handle)) {
        const int n = KitFileGets(buffer, sizeof buffer, handle);
        if (n < 0) break;
        // n is taken as the line's length, so a zero byte inside a line does not cut the copy
        // short.
        lines.emplace_back(buffer, static_cast<size_t>(n));
    }
    KitFileClose(handle);
    return lines;
}

// Feeds the bytes in pieces of chunk bytes, the last one possibly shorter: 10 bytes in chunks of 7
// give pieces 0..7 and 7..10. Finish then hands over whatever the pieces left unfinished.
std::vector<std::string> SplitterLines(const std::string& bytes, size_t chunk) {
    std::vector<std::string> lines;
    auto add = [&lines](std::string_view line) { lines.emplace_back(line); };
    TextLineSplitter splitter;
    for (size_t i = 0; i < bytes.size(); i += chunk) splitter.Feed(std::string_view(bytes).substr(i, chunk), add);
    splitter.Finish(add);
    return lines;
}

TEST(TextLines, SameLinesAsTheKitReaderInAnyChunking) {
    TempFolder temp;
    std::vector<std::string> inputs = {
        "", "a", "a\r\n", "a\r\nb", "\r\n\r\n", "a\rb\n", "x\r", std::string(255, 'a') + "\r\nb",
        std::string(256, 'a') + "\r\n", std::string(255, 'a') + "\r", std::string(254, 'a') + "\x82\xa0" + "tail\r\n",
        std::string(600, 'z') + "\n" + std::string(10, 'y'),
    };
    // Random bytes weighted towards line ends and Shift_JIS lead bytes.
    uint32_t state = 77;
    for (int k = 0; k < 40; ++k) {
        std::string bytes;
        // The length comes from the state before this input's bytes, giving 1..1500 bytes: the
        // first is 1 + 77 % 1500 = 78.
        const int length = 1 + static_cast<int>(state % 1500);
        for (int i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            const uint32_t pick = state >> 24;
            // The top byte picks: 0..19 a newline, 20..39 a carriage return, 40..89 byte 0x82,
            // 90..255 itself.
            bytes += pick < 20 ? '\n' : pick < 40 ? '\r' : pick < 90 ? '\x82' : static_cast<char>(pick);
        }
        inputs.push_back(bytes);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string path = temp.Write("f" + std::to_string(i), inputs[i]);
        const std::vector<std::string> expected = KitLines(path);
        for (const size_t chunk : {size_t{1}, size_t{7}, size_t{256}, size_t{257}, size_t{4096}})
            EXPECT_EQ(SplitterLines(inputs[i], chunk), expected) << "input " << i << " chunk " << chunk;
    }
}

}  // namespace
