// Text: the default font and font handles over SDL_ttf. The Windows face names the screens use map
// to the installed IPA fonts of a matching style; a face registered from a file wins for its own
// family name. Rendered strings are cached (mask, colours and edge composed once) and drawn like
// images, so blend modes and brightness apply to text too.
#include <SDL.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <set>
#include <unordered_map>

#include "kit/files.h"
#include "kit/frame_internal.h"

namespace kitf {
namespace {

// Parameters of one font as the game asks for them; ResolveFace turns them into a file and a bold
// flag. A thickness of 7 or more counts as bold, type picks smoothing and edging, and edgeSize
// matters only for edged types.
struct FontSpec {
    std::string face;
    int size = 12;
    int thickness = 6;
    int type = 0;
    int edgeSize = 1;
};

// A font file registered at run time. It answers to its embedded family name or,
// case-insensitively, to its file name without extension.
struct RegisteredFace {
    std::string family;
    std::string stem;
    std::string path;
};

// The surface holds the composed text plus a border of `edge` pixels on every side. DrawRendered
// moves the drawing back by that border so the glyphs land on the caller's point.
struct RenderedText {
    Surface surface;     // straight alpha; the glyphs start at (edge, edge)
    int edge = 0;
};

// Shared by every function here through T(). fonts and fontUsed run in parallel: a freed handle
// only clears its flag, so handles are never reused until TextStop empties both.
struct TextState {
    bool started = false;
    FontSpec defaultFont;
    std::vector<FontSpec> fonts;   // handle = index + 1
    std::vector<bool> fontUsed;
    std::vector<RegisteredFace> registered;
    std::map<std::string, TTF_Font*> open;   // "path|size|bold"
    // Least recently used cache of rendered strings.
    std::list<std::string> order;
    // position points at the key's node in order, so a cache hit moves it to the front with splice
    // instead of searching the list.
    struct Entry {
        RenderedText text;
        std::list<std::string>::iterator position;
    };
    // Keyed by everything that changes the pixels (see Rendered), so one string in two colours
    // takes two entries.
    std::unordered_map<std::string, Entry> cache;
    // Sum of the pixel counts of every cached surface, checked against kCachePixels before each
    // insert.
    size_t cachedPixels = 0;
};

// A function-local static, built on first use, so fonts can be registered or created before
// TextStart runs.
TextState& T() {
    static TextState state;
    return state;
}

constexpr size_t kCacheEntries = 4096;
// 8 << 20 is 8,388,608 pixels, which is 32 MiB of 32-bit pixels. The cache can pass this by one
// entry, since eviction runs only before an insert.
constexpr size_t kCachePixels = size_t(8) << 20;

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Each byte goes through unsigned char, because bytes of UTF-8 names at or above 0x80 are negative
// as plain char and tolower does not accept them.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An empty result means none of the candidates exists.
std::string FirstExisting(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (PathExists(p)) return p;
    return "";
}

// A fixed-pitch request takes the first existing mono file. A proportional request takes the
// proportional file, or the mono file if that is missing. It returns empty only when neither
// exists.
std::string GothicPath(bool proportional) {
    const std::string mono = FirstExisting({"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                            "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"});
    if (!proportional && !mono.empty()) return mono;
    const std::string prop = FirstExisting({"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"});
    return prop.empty() ? mono : prop;
}

std::string MinchoPath(bool proportional) {
    const std::string mono = FirstExisting({"/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
                                            "/usr/share/fonts/truetype/fonts-japanese-mincho.ttf"});
    if (!proportional && !mono.empty()) return mono;
    const std::string prop = FirstExisting({"/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf"});
    return prop.empty() ? mono : prop;
}

// Any font at all, so text still shows on a machine without the Japanese fonts.
std::string AnyFontPath() {
    // Looked up once per process, so a font installed while the game runs is not seen.
    static const std::string path = FirstExisting({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                   "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"});
    return path;
}

// Maps a Windows face name to a font file and whether SDL_ttf's bold style stands in for its weight.
void ResolveFace(const FontSpec& spec, std::string& path, bool& bold) {
    const std::string& face = spec.face;
    // A registered face returns early with only this thickness rule for bold, so the heavy-face
    // names below never add bold to it. An empty face matches no registered file and resolves to
    // the fixed-pitch Gothic.
    bold = spec.thickness >= 7;
    for (const RegisteredFace& r : T().registered) {
        // The game asks for its private caption face by its Japanese name; our copy of that file
        // carries another family name, so the file's stem answers for it too.
        const bool captionFace = face == "しねきゃぷしょん" && Lower(r.stem).rfind("cinecaption", 0) == 0;
        if (!face.empty() && (face == r.family || Lower(face) == Lower(r.stem) || captionFace)) {
            path = r.path;
            return;
        }
    }
    const std::string lower = Lower(face);
    // Heavy faces: "HG創英角ｺﾞｼｯｸUB" (ultra bold), "HGｺﾞｼｯｸE" (extra bold), anything named bold.
    if (Contains(face, "UB") || Contains(face, "ｺﾞｼｯｸE") || Contains(lower, "bold")) bold = true;
    // "ＭＳ ゴシック" and "ＭＳ 明朝" are fixed-pitch; "ＭＳ Ｐゴシック", "HGS…" and "HGP…" are proportional.
    const bool proportional = Contains(face, "Ｐ") || Contains(face, "HGS") || Contains(face, "HGP") ||
                              Contains(face, "UI") || Contains(face, "HG創英角") || Contains(lower, "pgothic") ||
                              Contains(lower, "pmincho");
    const bool mincho = Contains(face, "明朝") || Contains(lower, "mincho") || Contains(face, "ﾐﾝﾁｮｳ");
    path = mincho ? MinchoPath(proportional) : GothicPath(proportional);
    if (path.empty()) path = AnyFontPath();
}

// Fonts are opened through the kit's reader (plain files only, so a FIFO named like a font cannot
// hold the game) and handed to SDL_ttf as an open file, which it closes with the font.
TTF_Font* OpenFontFile(const std::string& path, int size) {
    // A negative fd covers a missing file as well as one that is not a plain file.
    const int fd = OpenPlainFileForReading(path);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    // From here the FILE belongs to the RWops (autoclose), and closing the RWops closes the
    // descriptor. Each failure branch above releases exactly what exists at that point.
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
    if (rw == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    return TTF_OpenFontRW(rw, 1, size);
}

// One TTF_Font per resolved file, size and boldness, shared by every FontSpec that resolves to it.
TTF_Font* OpenFont(const FontSpec& spec) {
    std::string path;
    bool bold = false;
    ResolveFace(spec, path, bold);
    if (path.empty()) return nullptr;
    const int size = std::clamp(spec.size, 1, 400);
    // The key uses the resolved path, not the face. For example "ＭＳ ゴシック" at 16 and an empty face
    // at 16 both give ".../ipag.ttf|16|r" and share one font.
    const std::string key = path + "|" + std::to_string(size) + "|" + (bold ? "b" : "r");
    TextState& t = T();
    auto found = t.open.find(key);
    if (found != t.open.end()) return found->second;
    TTF_Font* font = OpenFontFile(path, size);
    if (font != nullptr && bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    // A failed open is stored as null too, so the same key returns null at once until TextStop
    // clears the map.
    t.open[key] = font;
    return font;
}

// Types 1 and 3 draw an edge, types 2 and above are anti-aliased: 0 is plain, 1 plain with edge, 2
// smooth, 3 smooth with edge.
bool Edged(const FontSpec& spec) { return spec.type == 1 || spec.type == 3; }
bool Smooth(const FontSpec& spec) { return spec.type >= 2; }

// Always returns at least one line. "" gives one empty line, and "a\n" gives "a" and "", so a
// trailing newline adds a blank line's height.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The Japanese faces put "_" below their descent, where the rasteriser's box cuts it off: draw
// each low line ourselves just under the baseline, over the glyph's advance.
void DrawLowLines(TTF_Font* font, const std::string& line, std::vector<uint8_t>& mask, int w, int h, int top) {
    // Skips the metric lookups entirely for the common line with no underscore.
    if (line.find('_') == std::string::npos) return;
    int advance = 0;
    if (TTF_GlyphMetrics(font, '_', nullptr, nullptr, nullptr, nullptr, &advance) != 0 || advance <= 0) return;
    // For example a 32-pixel font gets a 2-pixel bar. The min keeps the bar inside this line's
    // box: with ascent 26 it starts at top + 27, since top + 30 is later.
    const int thickness = std::max(1, TTF_FontHeight(font) / 16);
    const int y0 = std::min(top + TTF_FontAscent(font) + 1, top + TTF_FontHeight(font) - thickness);
    for (size_t pos = line.find('_'); pos != std::string::npos; pos = line.find('_', pos + 1)) {
        int x0 = 0;
        // x0 is the pixel width of the text before the underscore. If that width cannot be
        // measured, this underscore is skipped rather than drawn at 0.
        if (pos > 0 && TTF_SizeUTF8(font, line.substr(0, pos).c_str(), &x0, nullptr) != 0) continue;
        for (int y = std::max(0, y0); y < std::min(h, y0 + thickness); ++y) {
            for (int x = std::max(0, x0); x < std::min(w, x0 + advance); ++x) mask[size_t(y) * size_t(w) + size_t(x)] = 255;
        }
    }
}

// Coverage of the text, one byte a pixel, lines stacked at the font's height.
bool RenderMask(TTF_Font* font, const FontSpec& spec, const std::string& text, std::vector<uint8_t>& mask, int& w,
                int& h) {
    // Every line is rendered first so the mask width can be the widest line before any pixel is
    // copied.
    const std::vector<std::string> lines = SplitLines(text);
    const int lineHeight = TTF_FontHeight(font);
    std::vector<SDL_Surface*> rendered;
    w = 0;
    for (const std::string& line : lines) {
        // Plain types use FreeType's monochrome rasteriser, which keeps thin strokes that a
        // threshold over smoothed coverage would lose at small sizes.
        const SDL_Color white{255, 255, 255, 255};
        // An empty line gets no surface but still takes a line's height below, so "a\n\nb" is
        // three line heights tall.
        SDL_Surface* s = line.empty()        ? nullptr
                         : Smooth(spec) ? TTF_RenderUTF8_Blended(font, line.c_str(), white)
                                        : TTF_RenderUTF8_Solid(font, line.c_str(), white);
        SDL_Surface* argb = s != nullptr ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (s != nullptr) SDL_FreeSurface(s);
        if (argb != nullptr) w = std::max(w, argb->w);
        rendered.push_back(argb);
    }
    // Lines are spaced at TTF_FontHeight, not at each surface's own height, so line i always
    // starts at i times lineHeight.
    h = lineHeight * int(lines.size());
    // Text of empty lines only has width 0. It returns false with every surface freed, and
    // Rendered then draws nothing.
    if (w <= 0 || h <= 0) {
        for (SDL_Surface* s : rendered)
            if (s != nullptr) SDL_FreeSurface(s);
        return false;
    }
    mask.assign(size_t(w) * size_t(h), 0);
    const bool smooth = Smooth(spec);
    for (size_t i = 0; i < rendered.size(); ++i) {
        SDL_Surface* s = rendered[i];
        if (s == nullptr) continue;
        SDL_LockSurface(s);
        for (int y = 0; y < s->h && y + int(i) * lineHeight < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
            uint8_t* out = mask.data() + size_t(y + int(i) * lineHeight) * size_t(w);
            for (int x = 0; x < s->w; ++x) {
                const uint8_t a = uint8_t(row[x] >> 24);
                // Only alpha is read, since the glyphs were rendered white. Plain types keep
                // coverage of 128 and up as fully opaque, anything less as clear.
                out[x] = smooth ? a : (a >= 128 ? 255 : 0);
            }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
        // Drawn after the glyphs of this line so the bar overwrites their coverage.
        DrawLowLines(font, lines[i], mask, w, h, int(i) * lineHeight);
    }
    return true;
}

RenderedText Compose(const std::vector<uint8_t>& mask, int w, int h, int edge, uint32_t colour, uint32_t edgeColour) {
    RenderedText out;
    out.edge = edge;
    // The mask is padded by edge on every side so the dilated outline has room. For example a
    // 40×16 mask with edge 2 becomes 44×20.
    const int W2 = w + 2 * edge, H2 = h + 2 * edge;
    out.surface = Surface(W2, H2, 0u);
    std::vector<uint8_t> text(size_t(W2) * size_t(H2), 0);
    for (int y = 0; y < h; ++y)
        std::copy(mask.begin() + size_t(y) * size_t(w), mask.begin() + size_t(y + 1) * size_t(w),
                  text.begin() + size_t(y + edge) * size_t(W2) + size_t(edge));
    std::vector<uint8_t> outline;
    if (edge > 0) {
        // The edge is the text widened by a disc of the edge size.
        outline.assign(text.size(), 0);
        // Taking edge² + edge rather than edge² rounds the disc out slightly. Edge 1 gives limit
        // 2, a full 3×3 square; edge 2 gives 6, which takes offset (2,1) but not (2,2).
        const int limit = edge * edge + edge;
        for (int y = 0; y < H2; ++y)
            for (int x = 0; x < W2; ++x) {
                uint8_t best = 0;
                // Stops scanning rows once full coverage is found, since the maximum cannot grow
                // past 255.
                for (int dy = -edge; dy <= edge && best < 255; ++dy) {
                    const int yy = y + dy;
                    if (yy < 0 || yy >= H2) continue;
                    for (int dx = -edge; dx <= edge; ++dx) {
                        const int xx = x + dx;
                        if (xx < 0 || xx >= W2 || dx * dx + dy * dy > limit) continue;
                        best = std::max(best, text[size_t(yy) * size_t(W2) + size_t(xx)]);
                    }
                }
                outline[size_t(y) * size_t(W2) + size_t(x)] = best;
            }
    }
    // Colours are 0xRRGGBB; the top byte is ignored, as the cache key also masks it off.
    const int tr = (colour >> 16) & 255, tg = (colour >> 8) & 255, tb = colour & 255;
    const int er = (edgeColour >> 16) & 255, eg = (edgeColour >> 8) & 255, eb = edgeColour & 255;
    for (size_t i = 0; i < text.size(); ++i) {
        const int ta = text[i];
        const int ea = edge > 0 ? outline[i] : 0;
        // The edge shows only where the text does not cover. For example ta 128 with ea 255 gives
        // under 127 and a 255, the colour mixing text and edge about half and half.
        const int under = ea * (255 - ta) / 255;
        const int a = ta + under;
        if (a == 0) continue;
        // The result is straight alpha: colour is the coverage-weighted mean, and pixels with a of
        // 0 keep the surface's initial 0.
        const int r = (tr * ta + er * under) / a, g = (tg * ta + eg * under) / a, b = (tb * ta + eb * under) / a;
        out.surface.pixels[i] = (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    return out;
}

// The pointer lives in the cache and stays valid until a later miss evicts its entry or the cache
// is cleared, so callers use it at once.
const RenderedText* Rendered(const FontSpec& spec, const std::string& text, uint32_t colour, uint32_t edgeColour) {
    TextState& t = T();
    if (!t.started || text.empty()) return nullptr;
    // The edge size is clamped to 1..8 and counts only for edged types, so unedged text never pays
    // for the outline pass.
    const int edge = Edged(spec) ? std::clamp(spec.edgeSize, 1, 8) : 0;
    char head[160];
    // Thickness enters only as the bold bit ResolveFace uses, and the edge colour only when there
    // is an edge. Thickness 3 and 6, or an unedged text in two edge colours, share one entry.
    std::snprintf(head, sizeof head, "%s|%d|%d|%d|%d|%06x|%06x|", spec.face.c_str(), spec.size, spec.thickness >= 7 ? 1 : 0,
                  spec.type, edge, colour & 0xFFFFFFu, edge > 0 ? edgeColour & 0xFFFFFFu : 0u);
    std::string key = head;
    key += text;
    auto found = t.cache.find(key);
    if (found != t.cache.end()) {
        t.order.splice(t.order.begin(), t.order, found->second.position);
        return &found->second.text;
    }
    TTF_Font* font = OpenFont(spec);
    if (font == nullptr) return nullptr;
    std::vector<uint8_t> mask;
    int w = 0, h = 0;
    if (!RenderMask(font, spec, text, mask, w, h)) return nullptr;
    // Evicts from the back, the least recently used, until there is room for one more entry and
    // the pixel total is back under its cap.
    while (!t.order.empty() && (t.cache.size() >= kCacheEntries || t.cachedPixels > kCachePixels)) {
        auto old = t.cache.find(t.order.back());
        t.cachedPixels -= old->second.text.surface.pixels.size();
        t.cache.erase(old);
        t.order.pop_back();
    }
    // The key goes onto the list before the map entry is made, so entry.position can point at the
    // new front node.
    t.order.push_front(key);
    TextState::Entry& entry = t.cache[key];
    entry.text = Compose(mask, w, h, edge, colour, edgeColour);
    entry.position = t.order.begin();
    t.cachedPixels += entry.text.surface.pixels.size();
    return &entry.text;
}

const FontSpec* FindFont(int font) {
    TextState& t = T();
    // -1 means the default font here. Handle n refers to fonts[n - 1], so handle 3 is fonts[2],
    // and it is rejected once freed.
    if (font == -1) return &t.defaultFont;
    if (font < 1 || font > int(t.fonts.size()) || !t.fontUsed[size_t(font - 1)]) return nullptr;
    return &t.fonts[size_t(font - 1)];
}

// PLEKTORA_LOG_TEXT=1: every text drawn is reported on stderr as "text: FRAME X1 Y1 X2 Y2 TEXT"
// (the frame it is drawn for, the drawn rectangle with its edge; line ends as " | "), so tests can
// measure texts against the boxes they belong in. A text standing in one place is reported once a
// second, not every frame; a run reports at most 20000 lines.
void LogDrawnText(int x1, int y1, int x2, int y2, const char* text) {
    // The variable is read once, on the first text drawn.
    static const bool enabled = [] {
        const char* value = std::getenv("PLEKTORA_LOG_TEXT");
        return value != nullptr && std::string(value) == "1";
    }();
    if (!enabled) return;
    // The cap counts distinct entries, so once 20000 are in the set, later texts are not reported
    // at all.
    static std::set<std::string> reported;
    if (reported.size() >= 20000) return;
    std::string line = std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                       std::to_string(y2) + " ";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') line += " | ";
        else if (*c != '\r') line += *c;
    }
    const int64_t frame = PresentedFrames();
    // Frame / 60 groups sixty frames, so the same text and rectangle inside one group insert the
    // same string and are reported only once.
    if (!reported.insert(std::to_string(frame / 60) + " " + line).second) return;
    std::fprintf(stderr, "text: %lld %s\n", static_cast<long long>(frame), line.c_str());
}

void DrawRendered(int x, int y, double scaleX, double scaleY, const FontSpec* spec, const char* text, uint32_t colour,
                  uint32_t edgeColour) {
    if (spec == nullptr || text == nullptr) return;
    const RenderedText* r = Rendered(*spec, text, colour, edgeColour);
    if (r == nullptr) return;
    SourceView v;
    v.pixels = r->surface.pixels.data();
    v.pitch = r->surface.width;
    v.width = r->surface.width;
    v.height = r->surface.height;
    PixelRule rule;
    rule.transparent = true;
    rule.keyed = false;
    rule.hasAlpha = true;
    // The surface's top-left lies edge pixels before the glyphs, scaled like the text. Edge 2 at
    // scale 1.5 starts the blit 3 pixels up and left of (x, y).
    const int x1 = x - int(r->edge * scaleX), y1 = y - int(r->edge * scaleY);
    const int x2 = x1 + int(v.width * scaleX + 0.5), y2 = y1 + int(v.height * scaleY + 0.5);
    // Straight-alpha blending with no colour key. Blit is told whether it must stretch.
    const bool scaled = scaleX != 1.0 || scaleY != 1.0;
    Blit(DrawTarget(), v, 0, 0, v.width, v.height, x1, y1, x2, y2, rule, CurrentDrawState(), false, scaled);
    LogDrawnText(x1, y1, x2, y2, text);
}

// Width of the widest line in unscaled pixels, edge not included; it is 0 before TextStart, for an
// empty string or when no font opens.
int Width(const FontSpec* spec, const char* text) {
    if (spec == nullptr || text == nullptr || !T().started || text[0] == '\0') return 0;
    TTF_Font* font = OpenFont(*spec);
    if (font == nullptr) return 0;
    int widest = 0;
    for (const std::string& line : SplitLines(text)) {
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
    }
    return widest;
}

// args is read twice, once to measure and once to write. The copy is consumed by the measuring
// call so the second call still sees every argument.
std::string Format(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return "";
    // One extra byte holds vsnprintf's terminator and is cut off again. For example n = 5 writes
    // into 6 bytes and leaves a string of 5.
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
    return out;
}

}  // namespace

// A second call does nothing. The first call resets the default font to FontSpec's defaults: size
// 12, thickness 6, type 0.
bool TextStart() {
    TextState& t = T();
    if (t.started) return true;
    if (TTF_Init() != 0) return false;
    t.started = true;
    t.defaultFont = FontSpec();
    return true;
}

// Cached surfaces and open fonts go before TTF_Quit, since they belong to SDL_ttf. Handles are
// dropped, so numbering restarts at 1, while registered faces and the default font's settings
// stay.
void TextStop() {
    TextState& t = T();
    if (!t.started) return;
    t.cache.clear();
    t.order.clear();
    t.cachedPixels = 0;
    for (auto& entry : t.open)
        if (entry.second != nullptr) TTF_CloseFont(entry.second);
    t.open.clear();
    t.fonts.clear();
    t.fontUsed.clear();
    TTF_Quit();
    t.started = false;
}

}  // namespace kitf

using namespace kitf;

// Negative values take the defaults. A size of 0 or less becomes 16, unlike FontSpec's 12. The
// returned handle is the new vector size, so the first handle is 1 and a handle is never 0 or -1.
int CreateFontToHandle(const char* face, int size, int thickness, int type, int edgeSize) {
    FontSpec spec;
    spec.face = face != nullptr ? face : "";
    spec.size = size > 0 ? size : 16;
    spec.thickness = thickness >= 0 ? thickness : 6;
    spec.type = type >= 0 ? type : 0;
    spec.edgeSize = edgeSize > 0 ? edgeSize : 1;
    TextState& t = T();
    t.fonts.push_back(spec);
    t.fontUsed.push_back(true);
    return int(t.fonts.size());
}

void KitFreeFont(int font) {
    TextState& t = T();
    // Out-of-range handles are ignored, and freeing twice only clears the flag again.
    if (font >= 1 && font <= int(t.fonts.size())) t.fontUsed[size_t(font - 1)] = false;
}

// Each setter changes only the default font (handle -1). Its rendered strings need no flush, since
// every cache key carries the spec.
void KitSetFontSize(int size) { T().defaultFont.size = size > 0 ? size : 16; }
void KitSetFontThickness(int thickness) { T().defaultFont.thickness = thickness >= 0 ? thickness : 6; }
void KitSetFontFace(const char* face) { T().defaultFont.face = face != nullptr ? face : ""; }
void KitSetFontType(int type) { T().defaultFont.type = type >= 0 ? type : 0; }

void KitDrawText(int x, int y, const char* text, uint32_t colour, uint32_t edgeColour) {
    ReadEventsIfDue();
    DrawRendered(x, y, 1.0, 1.0, FindFont(-1), text, colour, edgeColour);
}

void KitDrawTextFormat(int x, int y, uint32_t colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Format(format, args);
    va_end(args);
    DrawRendered(x, y, 1.0, 1.0, FindFont(-1), text.c_str(), colour, 0);
}

void KitDrawTextScaled(int x, int y, double scaleX, double scaleY, const char* text, uint32_t colour,
                       uint32_t edgeColour) {
    ReadEventsIfDue();
    DrawRendered(x, y, scaleX, scaleY, FindFont(-1), text, colour, edgeColour);
}

void KitDrawTextFormatScaled(int x, int y, double scaleX, double scaleY, uint32_t colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Format(format, args);
    va_end(args);
    DrawRendered(x, y, scaleX, scaleY, FindFont(-1), text.c_str(), colour, 0);
}

void KitDrawTextFont(int x, int y, const char* text, uint32_t colour, int font, uint32_t edgeColour) {
    ReadEventsIfDue();
    if (font == -1) return;   // -1 is a failed handle here, not the default font
    DrawRendered(x, y, 1.0, 1.0, FindFont(font), text, colour, edgeColour);
}

// The check comes before FindFont, because FindFont would turn -1 into the default font.
void KitDrawTextFontFormat(int x, int y, uint32_t colour, int font, const char* format, ...) {
    if (font == -1) return;
    va_list args;
    va_start(args, format);
    const std::string text = Format(format, args);
    va_end(args);
    DrawRendered(x, y, 1.0, 1.0, FindFont(font), text.c_str(), colour, 0);
}

void KitDrawTextFontScaled(int x, int y, double scaleX, double scaleY, const char* text, uint32_t colour, int font,
                           uint32_t edgeColour) {
    ReadEventsIfDue();
    if (font == -1) return;
    DrawRendered(x, y, scaleX, scaleY, FindFont(font), text, colour, edgeColour);
}

// Like the draw calls, these measure by the same SplitLines rule, so the result matches the widest
// line drawn.
int KitTextWidth(const char* text) { return Width(FindFont(-1), text); }

int KitTextWidthFont(const char* text, int font) { return font == -1 ? 0 : Width(FindFont(font), text); }

int KitFontLineHeight(int font) {
    const FontSpec* spec = FindFont(font);
    if (spec == nullptr || !T().started) return 0;
    TTF_Font* f = OpenFont(*spec);
    // When no font opens, the requested size stands in for the line height.
    return f != nullptr ? TTF_FontHeight(f) : spec->size;
}

bool KitRegisterFontFile(const char* path) {
    if (path == nullptr) return false;
    const std::string resolved = ResolvePath(path);
    if (!PathExists(resolved)) return false;
    // A font may be registered before TextStart. SDL_ttf is then started just long enough to read
    // the family name at size 12, then shut down again.
    const bool wasStarted = TTF_WasInit() != 0;
    if (!wasStarted && TTF_Init() != 0) return false;
    TTF_Font* font = OpenFontFile(resolved, 12);
    RegisteredFace face;
    face.path = resolved;
    if (font != nullptr) {
        const char* family = TTF_FontFaceFamilyName(font);
        face.family = family != nullptr ? family : "";
        TTF_CloseFont(font);
    }
    if (!wasStarted) TTF_Quit();
    if (font == nullptr) return false;
    const size_t slash = resolved.find_last_of('/');
    const std::string file = resolved.substr(slash == std::string::npos ? 0 : slash + 1);
    face.stem = file.substr(0, file.find_last_of('.'));
    // Registering the same resolved path again replaces its entry instead of adding a second
    // match.
    KitUnregisterFontFile(path);
    T().registered.push_back(face);
    // Cached strings are dropped because a face name may now resolve to this file. Entries in the
    // open-font map are kept, since they are keyed by file path.
    T().cache.clear();
    T().order.clear();
    T().cachedPixels = 0;
    return true;
}

// Matches on the resolved path, so the same file given by another relative spelling is removed
// too.
void KitUnregisterFontFile(const char* path) {
    if (path == nullptr) return;
    const std::string resolved = ResolvePath(path);
    auto& r = T().registered;
    r.erase(std::remove_if(r.begin(), r.end(), [&](const RegisteredFace& f) { return f.path == resolved; }), r.end());
}
