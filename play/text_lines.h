// Splits file bytes into the lines that the kit's line reader (KitFileGets with a 256-byte
// buffer) delivers, for readers that take a file in chunks or from memory: a line ends at LF,
// with a CR before it removed; a line longer than 255 bytes arrives in pieces of at most 255
// bytes that never split a double-byte Shift_JIS character. No SDL here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kit/text_encoding.h"

class TextLineSplitter {
public:
    static constexpr size_t kMaxLineBytes = 255;

    // Appends a chunk and hands every line that is complete to onLine(std::string_view).
    template <typename LineFn>
    void Feed(std::string_view chunk, LineFn&& onLine) {
        pending_.append(chunk.data(), chunk.size());
        Emit(false, onLine);
    }
    // Hands the rest (a last line without LF) to onLine.
    template <typename LineFn>
    void Finish(LineFn&& onLine) {
        Emit(true, onLine);
        pending_.clear();
    }

private:
    template <typename LineFn>
    void Emit(bool atEnd, LineFn& onLine) {
        const std::string_view all(pending_);
        size_t start = 0;
        while (start < all.size()) {
            const size_t lf = all.find('\n', start);
            if (lf == std::string_view::npos && !atEnd && all.size() - start <= kMaxLineBytes + 1) break;
            size_t lineEnd = lf == std::string_view::npos ? all.size() : lf;
            // Without LF and not at the end, more than 256 bytes are waiting: the line is too long
            // whatever follows, so its first piece can be cut now.
            if (lineEnd > start && all[lineEnd - 1] == '\r' && (lf != std::string_view::npos || atEnd)) --lineEnd;
            const std::string_view line = all.substr(start, lineEnd - start);
            if (line.size() > kMaxLineBytes) {
                size_t take = Cp932PrefixLength(line, kMaxLineBytes);
                if (take == 0) take = 1;
                onLine(line.substr(0, take));
                start += take;
                continue;
            }
            onLine(line);
            start = lf == std::string_view::npos ? all.size() : lf + 1;
        }
        pending_.erase(0, start);
    }

    std::string pending_;
};

template <typename LineFn>
void ForEachTextLine(std::string_view bytes, LineFn&& onLine) {
    TextLineSplitter splitter;
    splitter.Feed(bytes, onLine);
    splitter.Finish(onLine);
}
