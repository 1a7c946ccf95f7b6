// CP932 <-> UTF-8 through iconv. No SDL here: the rules libraries link this.
#include "kit/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Converts with iconv; on a byte that cannot be converted writes `replacement` and skips
// `skipBytes` input bytes (one character's worth), so a broken file still reads.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
                    bool utf8Input) {
    // Passes the input through unchanged when iconv cannot open this pair of encodings.
    std::string out;
    if (in.empty()) return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    // Reserves about one and a half times the input size up front; the output string still grows
    // if the conversion needs more.
    out.reserve(in.size() * 3 / 2 + 4);
    // iconv's POSIX signature takes a non-const char** for the input even though it only reads
    // through it, hence the const_cast.
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    std::vector<char> buf(4096);
    while (inLeft > 0) {
        char* outPtr = buf.data();
        size_t outLeft = buf.size();
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Appends whatever iconv produced before it stopped, so on an error the text before the
        // bad byte is kept.
        out.append(buf.data(), buf.size() - outLeft);
        if (r != static_cast<size_t>(-1)) continue;
        // E2BIG only means the 4096-byte buffer filled; it has already been appended, so the loop
        // goes round with an empty buffer.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace one character and go on.
        out.append(replacement);
        size_t skip = 1;
        if (utf8Input) {
            const unsigned char c = static_cast<unsigned char>(*inPtr);
            // Skips one whole character by the UTF-8 lead byte, e.g. 0xE3 gives 3; a stray
            // continuation byte (0x80..0xBF) gives 1.
            skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        } else if (IsCp932LeadByte(static_cast<unsigned char>(*inPtr)) && inLeft >= 2) {
            // A CP932 lead byte with at least one byte after it skips the pair; a lead byte that
            // is the last byte skips alone.
            skip = 2;
        }
        // Keeps a truncated sequence at the end of the input from stepping past it.
        if (skip > inLeft) skip = inLeft;
        inPtr += skip;
        inLeft -= skip;
        // Resets iconv's conversion state so the character after the skipped bytes starts fresh.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    // Plain ASCII needs no conversion (most file lines).
    bool ascii = true;
    for (const char c : cp932) {
        if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
    }
    // The bytes are returned as they are and iconv is not opened at all.
    if (ascii) return std::string(cp932);
    return Convert("UTF-8", "CP932", cp932, "\xEF\xBF\xBD", false);
}

std::string Utf8ToCp932(std::string_view utf8) {
    bool ascii = true;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
    }
    // Same ASCII shortcut as Cp932ToUtf8.
    if (ascii) return std::string(utf8);
    return Convert("CP932", "UTF-8", utf8, "?", true);
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) { ++i; continue; }
        // Decodes the code point from the lead byte's payload bits; any other lead byte, including
        // a stray continuation byte or 0xF8 and up, is rejected.
        if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
        else return false;
        // Needs all n continuation bytes inside the text: with size 3, i 1 and n 2 the last one
        // would sit at index 3, so the text is rejected.
        if (i + n >= text.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Rejects overlong forms, surrogates and values past U+10FFFF, e.g. "\xC0\x80" decodes to
        // 0 with n 1 and fails the 0x80 test.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string FileNameToUtf8(std::string_view rawName) {
    // A name that is already valid UTF-8 is never decoded as CP932.
    if (IsValidUtf8(rawName)) return std::string(rawName);
    return Cp932ToUtf8(rawName);
}

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // If either name fails the UTF-8 test, both are walked as CP932.
    const bool cp932 = !IsValidUtf8(a) || !IsValidUtf8(b);
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        // A pair is compared byte for byte: 0x82 0x61 and 0x82 0x41 differ, although ASCII folding
        // alone would match them.
        if (cp932 && IsCp932LeadByte(x) && i + 1 < a.size()) {
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        // In UTF-8 mode every non-ASCII byte is 0x80 or more, so lower leaves it as it is and it
        // must match exactly.
        if (lower(x) != lower(y)) return false;
    }
    return true;
}

bool FitsCp932(std::string_view utf8) {
    // A character with no CP932 form comes back as "?" and breaks equality; a literal "?" in the
    // text still round-trips.
    return IsValidUtf8(utf8) && Cp932ToUtf8(Utf8ToCp932(utf8)) == utf8;
}

size_t Cp932PrefixLength(std::string_view cp932, size_t maxBytes) {
    size_t i = 0;
    while (i < cp932.size()) {
        // A lead byte on the last position counts as one byte.
        const size_t len = IsCp932LeadByte(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
        // Example: "a" followed by a two-byte character with maxBytes 2 stops at 1, since 1 + 2 >
        // 2.
        if (i + len > maxBytes) break;
        i += len;
    }
    return i;
}

std::string Utf8TruncateCp932Bytes(std::string_view utf8, size_t maxBytes) {
    const std::string cp = Utf8ToCp932(utf8);
    // If the text already fits, the UTF-8 text is returned as given, not the round-tripped form.
    if (cp.size() <= maxBytes) return std::string(utf8);
    // Characters without a CP932 form come back as "?" in the cut text.
    return Cp932ToUtf8(std::string_view(cp).substr(0, Cp932PrefixLength(cp, maxBytes)));
}
