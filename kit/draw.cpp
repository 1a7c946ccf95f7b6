// The software compositor: every draw call of the screens lands here as row loops over the kit's
// own 32-bit surfaces, so every blend mode is exact and the output is the same with or without a
// window. Blend arithmetic: channels 0..255, effective alpha a = source alpha * param / 255;
// alpha mixes, additive adds src * a / 255, subtractive takes it away, multiplicative mixes
// towards dst * src / 255. Brightness scales the source channels first.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/frame_internal.h"

namespace kitf {
namespace {

// Gives floor(v / 255) without a division: 254 gives 0, 255 gives 1, 65025 gives 255.
inline int Div255(int v) { return (v + 1 + (v >> 8)) >> 8; }  // exact for 0..65025

// Combines one source colour with effective alpha a into the destination pixel d. The alpha and
// none modes keep a = 255 as an opaque copy, otherwise mix, and set the output alpha to a + da x
// (255 - a) / 255; add, subtract and multiply keep the destination alpha. For example, alpha mode
// with a = 128, source red 255 and destination red 0 gives Div255(32640) = 128; multiply with
// destination 200, source 128 and a = 255 gives 100.
template <int Mode>
inline uint32_t Combine(uint32_t d, int r, int g, int b, int a) {
    const int dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255, da = d >> 24;
    int orr, og, ob, oa = da;
    if constexpr (Mode == kKitBlendNone || Mode == kKitBlendAlpha) {
        if (a >= 255) return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
        const int ia = 255 - a;
        orr = Div255(r * a + dr * ia);
        og = Div255(g * a + dg * ia);
        ob = Div255(b * a + db * ia);
        oa = a + Div255(da * ia);
    } else if constexpr (Mode == kKitBlendAdd) {
        orr = std::min(255, dr + Div255(r * a));
        og = std::min(255, dg + Div255(g * a));
        ob = std::min(255, db + Div255(b * a));
    } else if constexpr (Mode == kKitBlendSub) {
        orr = std::max(0, dr - Div255(r * a));
        og = std::max(0, dg - Div255(g * a));
        ob = std::max(0, db - Div255(b * a));
    } else {
        const int mr = Div255(dr * r), mg = Div255(dg * g), mb = Div255(db * b);
        const int ia = 255 - a;
        orr = Div255(mr * a + dr * ia);
        og = Div255(mg * a + dg * ia);
        ob = Div255(mb * a + db * ia);
    }
    return (uint32_t(oa) << 24) | (uint32_t(orr) << 16) | (uint32_t(og) << 8) | uint32_t(ob);
}

// Mode "none" has no opacity parameter; the other modes scale the source alpha by it.
inline int EffectiveParam(const DrawState& s) {
    return s.blend == kKitBlendNone ? 255 : std::clamp(s.param, 0, 255);
}

// True when any channel is below 255; KitSetBrightness clamps to 0..255, so brightness can only
// darken.
inline bool Bright(const DrawState& s) { return s.brightR != 255 || s.brightG != 255 || s.brightB != 255; }

// Per-blit constants shared by the row kernels: the 24-bit colour key, the effective opacity and
// the three brightness factors.
struct RowContext {
    uint32_t key = 0;
    int param = 255;
    int br = 255, bg = 255, bb = 255;
};

// The three flags are template parameters, so each combination compiles to its own loop with no
// per-pixel test of them. cols gives the source column for destination pixel i. Keyed or fully
// transparent source pixels leave the destination untouched, and the opacity scales alpha only
// outside mode none; e.g. a = 255 with param 128 gives 128.
template <int Mode, bool Keyed, bool SrcAlpha, bool Brighten>
KIT_PIXEL_LOOP void RowKernel(uint32_t* dst, const uint32_t* srcRow, const int* cols, int n, const RowContext& c) {
    for (int i = 0; i < n; ++i) {
        const uint32_t s = srcRow[cols[i]];
        if (Keyed && (s & 0xFFFFFFu) == c.key) continue;
        int a = SrcAlpha ? int(s >> 24) : 255;
        if (SrcAlpha && a == 0) continue;
        if (Mode != kKitBlendNone && c.param != 255) a = Div255(a * c.param);
        int r = (s >> 16) & 255, g = (s >> 8) & 255, b = s & 255;
        if (Brighten) {
            r = Div255(r * c.br);
            g = Div255(g * c.bg);
            b = Div255(b * c.bb);
        }
        dst[i] = Combine<Mode>(dst[i], r, g, b, a);
    }
}

// Sets the top byte so a plain copy always lands opaque, as Combine does in mode none at full
// alpha.
KIT_PIXEL_LOOP void CopyOpaque(uint32_t* dst, const uint32_t* from, int n) {
    for (int i = 0; i < n; ++i) dst[i] = from[i] | 0xFF000000u;
}

using RowFn = void (*)(uint32_t*, const uint32_t*, const int*, int, const RowContext&);

template <int Mode>
RowFn PickRow(bool keyed, bool srcAlpha, bool brighten) {
    // The flags form a three-bit index (keyed 4, source alpha 2, brighten 1); keyed with
    // brightness but no alpha is case 5.
    const int k = (keyed ? 4 : 0) | (srcAlpha ? 2 : 0) | (brighten ? 1 : 0);
    switch (k) {
        case 0: return RowKernel<Mode, false, false, false>;
        case 1: return RowKernel<Mode, false, false, true>;
        case 2: return RowKernel<Mode, false, true, false>;
        case 3: return RowKernel<Mode, false, true, true>;
        case 4: return RowKernel<Mode, true, false, false>;
        case 5: return RowKernel<Mode, true, false, true>;
        case 6: return RowKernel<Mode, true, true, false>;
        default: return RowKernel<Mode, true, true, true>;
    }
}

// Any mode outside the four named ones draws as none, the same normalisation KitSetBlend applies.
RowFn PickRowFn(int mode, bool keyed, bool srcAlpha, bool brighten) {
    switch (mode) {
        case kKitBlendAlpha: return PickRow<kKitBlendAlpha>(keyed, srcAlpha, brighten);
        case kKitBlendAdd: return PickRow<kKitBlendAdd>(keyed, srcAlpha, brighten);
        case kKitBlendSub: return PickRow<kKitBlendSub>(keyed, srcAlpha, brighten);
        case kKitBlendMul: return PickRow<kKitBlendMul>(keyed, srcAlpha, brighten);
        default: return PickRow<kKitBlendNone>(keyed, srcAlpha, brighten);
    }
}

template <int Mode>
KIT_PIXEL_LOOP void FillKernel(uint32_t* dst, int n, int r, int g, int b, int a) {
    for (int i = 0; i < n; ++i) dst[i] = Combine<Mode>(dst[i], r, g, b, a);
}

// Fills columns x1 up to x2 (exclusive) of row y after clipping both to the surface. The fill's
// alpha is the opacity parameter alone, since the colour's top byte is never read, and brightness
// scales the colour first. Mode none writes the opaque colour without blending.
void FillSpan(Surface& t, int y, int x1, int x2, uint32_t colour, const DrawState& s) {
    if (y < 0 || y >= t.height) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, t.width);
    if (x1 >= x2) return;
    uint32_t* row = t.pixels.data() + size_t(y) * size_t(t.width) + x1;
    const int n = x2 - x1;
    CheckPixelSpan(t.pixels.data(), t.pixels.size(), row, n);
    int r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
    r = Div255(r * s.brightR);
    g = Div255(g * s.brightG);
    b = Div255(b * s.brightB);
    const int a = EffectiveParam(s);
    switch (s.blend) {
        case kKitBlendAlpha: FillKernel<kKitBlendAlpha>(row, n, r, g, b, a); break;
        case kKitBlendAdd: FillKernel<kKitBlendAdd>(row, n, r, g, b, a); break;
        case kKitBlendSub: FillKernel<kKitBlendSub>(row, n, r, g, b, a); break;
        case kKitBlendMul: FillKernel<kKitBlendMul>(row, n, r, g, b, a); break;
        default:
            FillPixels(row, n, 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b));
            break;
    }
}

// Coordinates off the surface are ignored; the source alpha passed is 255, so only the blend
// parameter sets the opacity.
void PlotPixel(Surface& t, int x, int y, uint32_t colour, const DrawState& s) {
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
    uint32_t& d = t.pixels[size_t(y) * size_t(t.width) + x];
    d = BlendPixel(d, colour, 255, s);
}

// Premultiplied bilinear sample at source coordinates (u, v) in pixels (centre of pixel i at i + 0.5).
// Keyed pixels count as fully transparent so their colour does not bleed into the edges.
bool SampleBilinear(const SourceView& src, int sx, int sy, int sw, int sh, double u, double v,
                    const PixelRule& rule, int& r, int& g, int& b, int& a) {
    // Moving back half a pixel makes a pixel centre land exactly on its tap: u = 2.5 gives fu =
    // 2.0, x0 = 2 and tx = 0, so only column 2 counts.
    double fu = u - 0.5, fv = v - 0.5;
    int x0 = int(std::floor(fu)), y0 = int(std::floor(fv));
    const double tx = fu - x0, ty = fv - y0;
    double acc[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        // Taps beyond the rectangle are clamped to its edge, so the border pixels repeat.
        const int xi = std::clamp(x0 + (k & 1), 0, sw - 1);
        const int yi = std::clamp(y0 + (k >> 1), 0, sh - 1);
        const double w = ((k & 1) ? tx : 1 - tx) * ((k >> 1) ? ty : 1 - ty);
        if (w <= 0) continue;
        const uint32_t p = src.pixels[size_t(sy + yi) * size_t(src.pitch) + size_t(sx + xi)];
        int pa = 255;
        if (rule.transparent) {
            if (rule.keyed && (p & 0xFFFFFFu) == rule.colourKey) pa = 0;
            else if (rule.hasAlpha) pa = int(p >> 24);
        }
        const double wa = w * pa;
        acc[0] += wa * ((p >> 16) & 255);
        acc[1] += wa * ((p >> 8) & 255);
        acc[2] += wa * (p & 255);
        acc[3] += wa;
    }
    // acc[3] is the weight-times-alpha sum in 0..255; below 0.5 the alpha would round to 0, so
    // nothing is drawn.
    if (acc[3] < 0.5) return false;
    // Dividing by the weighted alpha undoes the premultiplication, so the colour is the
    // alpha-weighted mean of the taps.
    r = int(acc[0] / acc[3] + 0.5);
    g = int(acc[1] / acc[3] + 0.5);
    b = int(acc[2] / acc[3] + 0.5);
    a = int(acc[3] + 0.5);
    return true;
}

bool SampleNearest(const SourceView& src, int sx, int sy, int sw, int sh, double u, double v,
                   const PixelRule& rule, uint32_t& p, int& a) {
    // Flooring picks the pixel whose square holds (u, v); points outside the rectangle give false.
    const int xi = int(std::floor(u)), yi = int(std::floor(v));
    if (xi < 0 || yi < 0 || xi >= sw || yi >= sh) return false;
    p = src.pixels[size_t(sy + yi) * size_t(src.pitch) + size_t(sx + xi)];
    a = 255;
    if (rule.transparent) {
        if (rule.keyed && (p & 0xFFFFFFu) == rule.colourKey) return false;
        if (rule.hasAlpha) a = int(p >> 24);
    }
    // Also false for a pixel whose own alpha is 0, so the caller skips it.
    return a > 0;
}


// Bilinear scaling in fixed point: 8-bit fractions, alpha-weighted so keyed and transparent
// pixels do not bleed their colour into the edges.
void BlitBilinear(Surface& target, const SourceView& src, int sx, int sy, int sw, int sh, int64_t dx1, int64_t dy1,
                  int64_t dw, int64_t dh, int cx1, int cy1, int cx2, int cy2, const PixelRule& rule, const DrawState& state,
                  bool mirrored, bool flipY) {
    const int n = cx2 - cx1;
    // The column tables are kept per thread and reused between calls, so only their size changes.
    thread_local std::vector<int> x0s, x1s, fxs;
    x0s.resize(size_t(n));
    x1s.resize(size_t(n));
    fxs.resize(size_t(n));
    // Source position of a destination pixel centre, in 1/256 pixel, minus half a pixel.
    const auto position = [](int64_t d, int64_t srcLen, int64_t dstLen, bool flip) {
        // Maps the centre of destination pixel d to the source in 1/256 pixel. With sw = 2 and dw
        // = 4, d = 0 gives 64 - 128 = -64, which is clamped to 0, and d = 1 gives 192 - 128 = 64,
        // so the pixel takes column 0 with fraction 64. Flipping mirrors the position within the
        // source span.
        int64_t p = ((2 * d + 1) * srcLen * 256) / (2 * dstLen) - 128;
        if (flip) p = srcLen * 256 - 256 - p;
        return p;
    };
    for (int i = 0; i < n; ++i) {
        // Clamping to 0..(sw - 1) x 256 keeps both taps inside the rectangle, so the edge pixels
        // repeat.
        const int64_t p = std::clamp<int64_t>(position(int64_t(cx1) + i - dx1, sw, dw, mirrored), 0, int64_t(sw - 1) * 256);
        x0s[size_t(i)] = sx + int(p >> 8);
        // At the last column both taps are the same pixel.
        x1s[size_t(i)] = sx + std::min(int(p >> 8) + 1, sw - 1);
        fxs[size_t(i)] = int(p & 255);
    }
    const bool keyed = rule.transparent && rule.keyed;
    const bool srcAlpha = rule.transparent && rule.hasAlpha;
    const uint32_t key = rule.colourKey & 0xFFFFFFu;
    const auto alphaOf = [&](uint32_t p) -> int64_t {
        if (keyed && (p & 0xFFFFFFu) == key) return 0;
        return srcAlpha ? int64_t(p >> 24) : 255;
    };
    for (int y = cy1; y < cy2; ++y) {
        const int64_t q = std::clamp<int64_t>(position(int64_t(y) - dy1, sh, dh, flipY), 0, int64_t(sh - 1) * 256);
        const int y0 = int(q >> 8), y1 = std::min(y0 + 1, sh - 1);
        const int64_t fy = q & 255;
        const uint32_t* row0 = src.pixels + size_t(sy + y0) * size_t(src.pitch);
        const uint32_t* row1 = src.pixels + size_t(sy + y1) * size_t(src.pitch);
        uint32_t* dst = target.pixels.data() + size_t(y) * size_t(target.width) + cx1;
        for (int i = 0; i < n; ++i) {
            const int64_t fx = fxs[size_t(i)];
            const uint32_t p[4] = {row0[x0s[size_t(i)]], row0[x1s[size_t(i)]], row1[x0s[size_t(i)]], row1[x1s[size_t(i)]]};
            // The four weights always sum to 256 x 256 = 65536.
            const int64_t w[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
            int64_t ar = 0, ag = 0, ab = 0, aa = 0;
            for (int k = 0; k < 4; ++k) {
                const int64_t wa = w[k] * alphaOf(p[k]);
                ar += wa * ((p[k] >> 16) & 255);
                ag += wa * ((p[k] >> 8) & 255);
                ab += wa * (p[k] & 255);
                aa += wa;
            }
            // aa is at most 65536 x 255, so shifting by 16 gives an alpha of 0..255; a pixel that
            // would come out with alpha 0 is skipped.
            const int a = int(aa >> 16);
            if (a == 0) continue;
            // Each channel is the alpha-weighted mean of the four taps, truncated.
            const uint32_t colour = (uint32_t(ar / aa) << 16) | (uint32_t(ag / aa) << 8) | uint32_t(ab / aa);
            dst[i] = BlendPixel(dst[i], colour, a, state);
        }
    }
}
}  // namespace

// Aborts with a message unless first through first + count lies inside pixels[0, size); a negative
// count or a span that starts before the surface also aborts. The index is found from the address
// difference.
void CheckPixelSpan(const uint32_t* pixels, size_t size, const uint32_t* first, int64_t count) {
    const auto begin = reinterpret_cast<uintptr_t>(pixels), at = reinterpret_cast<uintptr_t>(first);
    if (count >= 0 && at >= begin && (at - begin) / sizeof(uint32_t) + uint64_t(count) <= size) return;
    std::fprintf(stderr, "kit: a drawing span of %lld pixels falls outside its surface\n", static_cast<long long>(count));
    std::abort();
}

void FillPixels(uint32_t* first, int count, uint32_t value) {
    for (int i = 0; i < count; ++i) first[i] = value;
}

// Brightness scales the colour first; the alpha is srcAlpha clamped to 0..255 times the effective
// parameter, so srcAlpha 200 with param 128 gives Div255(25600) = 100.
uint32_t BlendPixel(uint32_t dst, uint32_t src, int srcAlpha, const DrawState& s) {
    int r = Div255(int((src >> 16) & 255) * s.brightR);
    int g = Div255(int((src >> 8) & 255) * s.brightG);
    int b = Div255(int(src & 255) * s.brightB);
    const int a = Div255(std::clamp(srcAlpha, 0, 255) * EffectiveParam(s));
    switch (s.blend) {
        case kKitBlendAlpha: return Combine<kKitBlendAlpha>(dst, r, g, b, a);
        case kKitBlendAdd: return Combine<kKitBlendAdd>(dst, r, g, b, a);
        case kKitBlendSub: return Combine<kKitBlendSub>(dst, r, g, b, a);
        case kKitBlendMul: return Combine<kKitBlendMul>(dst, r, g, b, a);
        default: return Combine<kKitBlendNone>(dst, r, g, b, a);
    }
}

// Draws source rectangle (sx, sy, sw, sh) into destination [dx1, dx2) x [dy1, dy2); reversed
// destination corners mirror or flip the image. Unless bilinear filtering is asked for and the
// sizes differ, it draws nearest-pixel through a column table.
void Blit(Surface& target, const SourceView& src, int sx, int sy, int sw, int sh, int dx1, int dy1, int dx2,
          int dy2, const PixelRule& rule, const DrawState& state, bool mirrored, bool bilinear) {
    if (src.pixels == nullptr || sw <= 0 || sh <= 0) return;
    // Keep the source rectangle inside the source.
    if (sx < 0 || sy < 0 || sx + sw > src.width || sy + sh > src.height) {
        const int nx = std::max(sx, 0), ny = std::max(sy, 0);
        const int ex = std::min(sx + sw, src.width), ey = std::min(sy + sh, src.height);
        if (nx >= ex || ny >= ey) return;
        // Shift the destination so the visible part stays where it was (unscaled case).
        if (int64_t(dx2) - dx1 == sw && int64_t(dy2) - dy1 == sh) {
            // Example: sx = -3, sw = 10, image width 20, dx1 = 100 gives nx = 0, ex = 7 and a
            // destination of 103..110. When mirrored, the cut-off left columns show on the right,
            // so dx1 stays put (sx + sw - ex = 0).
            dx1 += mirrored ? (sx + sw - ex) : (nx - sx);
            dy1 += ny - sy;
            dx2 = dx1 + (ex - nx);
            dy2 = dy1 + (ey - ny);
        }
        sx = nx;
        sy = ny;
        sw = ex - nx;
        sh = ey - ny;
    }
    bool flipY = false;
    // Reversed x swaps the ends and toggles mirroring, so a mirrored request drawn with reversed x
    // comes out unmirrored.
    if (dx2 < dx1) {
        std::swap(dx1, dx2);
        mirrored = !mirrored;
    }
    if (dy2 < dy1) {
        std::swap(dy1, dy2);
        flipY = true;
    }
    // 64-bit: a stretched draw may span more than the int range.
    const int64_t dw = int64_t(dx2) - dx1, dh = int64_t(dy2) - dy1;
    if (dw <= 0 || dh <= 0) return;
    // Clipped to the target; dw and dh keep the full, unclipped size so the scaling stays the
    // same.
    const int cx1 = std::max(dx1, 0), cy1 = std::max(dy1, 0);
    const int cx2 = std::min(dx2, target.width), cy2 = std::min(dy2, target.height);
    if (cx1 >= cx2 || cy1 >= cy2) return;
    const bool scaled = dw != sw || dh != sh;

    if (bilinear && scaled) {
        BlitBilinear(target, src, sx, sy, sw, sh, dx1, dy1, dw, dh, cx1, cy1, cx2, cy2, rule, state, mirrored, flipY);
        return;
    }

    // Nearest: a column table, then one tight kernel per row.
    thread_local std::vector<int> cols;
    const int n = cx2 - cx1;
    cols.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int64_t dxi = int64_t(cx1) + i - dx1;
        // The centre of each destination pixel picks a source column: sw = 3 and dw = 6 give
        // columns 0, 0, 1, 1, 2, 2.
        int c = int(((2 * dxi + 1) * sw) / (2 * int64_t(dw)));
        if (mirrored) c = sw - 1 - c;
        cols[size_t(i)] = sx + c;
    }
    // The source columns and rows all lie inside the source rectangle, which lies inside the source.
    const auto [minCol, maxCol] = std::minmax_element(cols.begin(), cols.end());
    if (*minCol < 0 || *maxCol >= src.width || sy < 0 || sy + sh > src.height) {
        std::fprintf(stderr, "kit: a blit reads outside its source\n");
        std::abort();
    }
    RowContext ctx;
    ctx.key = rule.colourKey & 0xFFFFFFu;
    ctx.param = EffectiveParam(state);
    ctx.br = state.brightR;
    ctx.bg = state.brightG;
    ctx.bb = state.brightB;
    const bool keyed = rule.transparent && rule.keyed;
    const bool srcAlpha = rule.transparent && rule.hasAlpha;
    const bool brighten = Bright(state);
    // A straight row copy is used only when the draw is also unscaled (see below); the columns are
    // then consecutive from cols[0], so copying matches the column table.
    const bool plainCopy = state.blend == kKitBlendNone && !keyed && !srcAlpha && !brighten && !mirrored;
    const RowFn fn = PickRowFn(state.blend, keyed, srcAlpha, brighten);
    for (int y = cy1; y < cy2; ++y) {
        const int64_t dyi = int64_t(y) - dy1;
        // Rows are picked the same way as columns, then reversed when flipped.
        int r = int(((2 * dyi + 1) * sh) / (2 * int64_t(dh)));
        if (flipY) r = sh - 1 - r;
        const uint32_t* srcRow = src.pixels + size_t(sy + r) * size_t(src.pitch);
        uint32_t* dst = target.pixels.data() + size_t(y) * size_t(target.width) + cx1;
        CheckPixelSpan(target.pixels.data(), target.pixels.size(), dst, n);
        if (plainCopy && !scaled) {
            CopyOpaque(dst, srcRow + cols[0], n);
        } else {
            fn(dst, srcRow, cols.data(), n, ctx);
        }
    }
}

void BlitRotated(Surface& target, const SourceView& src, int centreX, int centreY, double scale, double angleRad,
                 const PixelRule& rule, const DrawState& state, bool bilinear) {
    // A zero scale is rejected, since the inverse mapping divides by it.
    if (src.pixels == nullptr || src.width <= 0 || src.height <= 0 || scale == 0) return;
    const double c = std::cos(angleRad), s = std::sin(angleRad);
    const double hw = src.width * scale / 2, hh = src.height * scale / 2;
    // Half the width and height of the rotated image's bounding box; a 100x50 image at scale 1
    // turned 90 degrees gives ex = 25 and ey = 50.
    const double ex = std::fabs(c) * hw + std::fabs(s) * hh, ey = std::fabs(s) * hw + std::fabs(c) * hh;
    // One extra pixel on the right and bottom covers the rounding of the box edges.
    const int x1 = std::max(0, int(std::floor(centreX - ex))), x2 = std::min(target.width, int(std::ceil(centreX + ex)) + 1);
    const int y1 = std::max(0, int(std::floor(centreY - ey))), y2 = std::min(target.height, int(std::ceil(centreY + ey)) + 1);
    for (int y = y1; y < y2; ++y) {
        uint32_t* row = target.pixels.data() + size_t(y) * size_t(target.width);
        for (int x = x1; x < x2; ++x) {
            const double px = x + 0.5 - centreX, py = y + 0.5 - centreY;
            // Inverse rotation (clockwise on screen for positive angles), then inverse scale.
            const double u = (c * px + s * py) / scale + src.width / 2.0;
            const double v = (-s * px + c * py) / scale + src.height / 2.0;
            // Destination pixels whose inverse-mapped centre falls outside the image are left
            // alone.
            if (u < 0 || v < 0 || u >= src.width || v >= src.height) continue;
            if (bilinear) {
                int r, g, b, a;
                if (!SampleBilinear(src, 0, 0, src.width, src.height, u, v, rule, r, g, b, a)) continue;
                // The bilinear alpha goes in as the source alpha, so edge pixels blend in partly.
                row[x] = BlendPixel(row[x], (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b), a, state);
            } else {
                uint32_t p;
                int a;
                if (!SampleNearest(src, 0, 0, src.width, src.height, u, v, rule, p, a)) continue;
                row[x] = BlendPixel(row[x], p, a, state);
            }
        }
    }
}

// x2 and y2 are exclusive; reversed corners are swapped, rows are clipped here and columns in
// FillSpan.
void FillRect(Surface& target, int x1, int y1, int x2, int y2, uint32_t colour, const DrawState& state) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, target.height);
    for (int y = y1; y < y2; ++y) FillSpan(target, y, x1, x2, colour, state);
}

namespace {

// Fills a convex polygon: a pixel belongs to it when its centre lies inside (left edges inclusive,
// right edges exclusive), so two polygons sharing an edge never draw a pixel twice.
void FillConvex(Surface& t, const double* xs, const double* ys, int count, uint32_t colour, const DrawState& s) {
    double minY = ys[0], maxY = ys[0];
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    // Takes the rows whose centre y + 0.5 lies in [minY, maxY): minY = 2.6 gives ceil(2.1) = 3,
    // whose centre 3.5 is inside.
    const int yStart = std::max(0, int(std::ceil(minY - 0.5)));
    const int yEnd = std::min(t.height, int(std::ceil(maxY - 0.5)));
    for (int y = yStart; y < yEnd; ++y) {
        const double cy = y + 0.5;
        double left = 1e18, right = -1e18;
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const double ya = ys[i], yb = ys[j];
            // Only edges whose half-open y range holds the row centre count, top end inclusive;
            // horizontal edges are skipped, since the edges beside them give their ends.
            if ((cy < std::min(ya, yb)) || (cy >= std::max(ya, yb)) || ya == yb) continue;
            const double x = xs[i] + (cy - ya) * (xs[j] - xs[i]) / (yb - ya);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (left > right) continue;
        // For a convex shape the crossings bound one span; the ceilings pick the pixels whose
        // centres lie in [left, right).
        FillSpan(t, y, int(std::ceil(left - 0.5)), int(std::ceil(right - 0.5)), colour, s);
    }
}

// Cuts a segment to the rectangle (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double minX, double minY, double maxX, double maxY) {
    // The segment is x1 + t x dx for t in [0, 1]; the four (p, q) pairs test the left, right, top
    // and bottom sides in turn.
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - minX, maxX - x1, y1 - minY, maxY - y1};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to a side lies wholly outside it when q is negative.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        // Entering a side raises t0 and leaving one lowers t1; if they cross, the segment misses
        // the rectangle.
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    // The far end is computed before x1 and y1 change, since both ends use the original start.
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = x1 + t0 * dx;
    y1 = y1 + t0 * dy;
    return true;
}

void LineThin(Surface& t, int x1, int y1, int x2, int y2, uint32_t colour, const DrawState& s) {
    // Far-away end points are moved onto a margin around the target first, so a wild coordinate
    // costs nothing; lines near the screen are drawn exactly as given.
    constexpr int kFar = 8192;
    if (std::abs(x1) > kFar || std::abs(y1) > kFar || std::abs(x2) > kFar || std::abs(y2) > kFar) {
        double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
        // Clipped to the target plus a 16-pixel margin, and nothing is drawn when the segment
        // misses it.
        if (!ClipSegment(fx1, fy1, fx2, fy2, -16, -16, t.width + 16, t.height + 16)) return;
        x1 = int(std::lround(fx1));
        y1 = int(std::lround(fy1));
        x2 = int(std::lround(fx2));
        y2 = int(std::lround(fy2));
    }
    // Bresenham; the end point is not drawn, so joined lines do not blend a corner twice.
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    while (x != x2 || y != y2) {
        PlotPixel(t, x, y, colour, s);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y += stepY;
        }
    }
}

}  // namespace

}  // namespace kitf

using namespace kitf;

// Packs the clamped channels as 0x00RRGGBB with a zero top byte; KitColor(300, -5, 128) gives
// 0xFF0080.
uint32_t KitColor(int r, int g, int b) {
    return (uint32_t(std::clamp(r, 0, 255)) << 16) | (uint32_t(std::clamp(g, 0, 255)) << 8) |
           uint32_t(std::clamp(b, 0, 255));
}

void KitSetBlend(int mode, int param) {
    DrawState& s = CurrentDrawState();
    // A mode outside none..mul is stored as none, and the parameter is clamped to 0..255.
    s.blend = (mode >= kKitBlendNone && mode <= kKitBlendMul) ? mode : kKitBlendNone;
    s.param = std::clamp(param, 0, 255);
}

void KitSetBrightness(int r, int g, int b) {
    DrawState& s = CurrentDrawState();
    s.brightR = std::clamp(r, 0, 255);
    s.brightG = std::clamp(g, 0, 255);
    s.brightB = std::clamp(b, 0, 255);
}

// Mode 1 turns on bilinear filtering for the scaled and rotated draws; any other value means
// nearest-pixel.
void KitSetDrawMode(int mode) { CurrentDrawState().drawMode = mode == 1 ? 1 : 0; }

namespace {

// Positions this far out can never touch the screen, and keeping to them keeps the sums in range.
bool Reasonable(int v) { return v > -(1 << 28) && v < (1 << 28); }

// False when FindImage finds no entry or ImageSource gives no view. A zero transparent flag turns
// off both the colour key and the alpha channel.
bool SourceOf(int image, SourceView& view, PixelRule& rule, int transparent) {
    const ImageEntry* entry = FindImage(image);
    if (entry == nullptr || !ImageSource(*entry, view)) return false;
    rule.transparent = transparent != 0;
    // An image with its own alpha channel uses it instead of the colour key.
    rule.keyed = !entry->hasAlpha;
    rule.colourKey = entry->colourKey;
    rule.hasAlpha = entry->hasAlpha;
    return true;
}

}  // namespace

// The whole image at its own size, never mirrored or filtered.
void KitDrawImage(int x, int y, int image, int transparent) {
    ReadEventsIfDue();
    SourceView v;
    PixelRule rule;
    if (!Reasonable(x) || !Reasonable(y) || !SourceOf(image, v, rule, transparent)) return;
    Blit(DrawTarget(), v, 0, 0, v.width, v.height, x, y, x + v.width, y + v.height, rule, CurrentDrawState(), false,
         false);
}

// The corners go to Blit without the Reasonable checks, and Blit works out the size in 64 bits.
void KitDrawImageScaled(int x1, int y1, int x2, int y2, int image, int transparent) {
    ReadEventsIfDue();
    SourceView v;
    PixelRule rule;
    if (!SourceOf(image, v, rule, transparent)) return;
    const DrawState& s = CurrentDrawState();
    // Bilinear filtering applies only when the draw mode is 1 and Blit finds the size changed.
    Blit(DrawTarget(), v, 0, 0, v.width, v.height, x1, y1, x2, y2, rule, s, false, s.drawMode == 1);
}

// The destination has the part's size, so the draw is never scaled; Blit trims a part that reaches
// past the image and moves the destination to match.
void KitDrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent,
                      int mirrored) {
    ReadEventsIfDue();
    SourceView v;
    PixelRule rule;
    if (!Reasonable(x) || !Reasonable(y) || !Reasonable(width) || !Reasonable(height) || !Reasonable(srcX) ||
        !Reasonable(srcY) || !SourceOf(image, v, rule, transparent))
        return;
    Blit(DrawTarget(), v, srcX, srcY, width, height, x, y, x + width, y + height, rule, CurrentDrawState(),
         mirrored != 0, false);
}

void KitDrawImageRotated(int centreX, int centreY, double scale, double angleRad, int image, int transparent) {
    ReadEventsIfDue();
    SourceView v;
    PixelRule rule;
    if (!SourceOf(image, v, rule, transparent)) return;
    const DrawState& s = CurrentDrawState();
    // The image's centre is placed at (centreX, centreY) and rotated about it.
    BlitRotated(DrawTarget(), v, centreX, centreY, scale, angleRad, rule, s, s.drawMode == 1);
}

void KitDrawBox(int x1, int y1, int x2, int y2, uint32_t colour, int filled) {
    ReadEventsIfDue();
    Surface& t = DrawTarget();
    const DrawState& s = CurrentDrawState();
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    // A box two pixels or less across has no inside, so filling it draws the same pixels in one
    // pass.
    if (filled != 0 || x2 - x1 <= 2 || y2 - y1 <= 2) {
        FillRect(t, x1, y1, x2, y2, colour, s);
        return;
    }
    // Top and bottom rows span the full width, and the sides fill only the rows between them, so
    // each corner is drawn once, which matters for blends that add up.
    FillRect(t, x1, y1, x2, y1 + 1, colour, s);
    FillRect(t, x1, y2 - 1, x2, y2, colour, s);
    FillRect(t, x1, y1 + 1, x1 + 1, y2 - 1, colour, s);
    FillRect(t, x2 - 1, y1 + 1, x2, y2 - 1, colour, s);
}

void KitDrawLine(int x1, int y1, int x2, int y2, uint32_t colour, int thickness) {
    ReadEventsIfDue();
    Surface& t = DrawTarget();
    const DrawState& s = CurrentDrawState();
    if (thickness <= 1) {
        LineThin(t, x1, y1, x2, y2, colour, s);
        return;
    }
    // A thick line is the rectangle around the segment, filled once.
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    // The filled rectangle has flat ends at the two points and is not extended past them.
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return;
    const double nx = -dy / len * thickness / 2.0, ny = dx / len * thickness / 2.0;
    // The offset of 0.5 runs the line through pixel centres. From (0,0) to (10,0) with thickness
    // 4, the edges lie at y = -1.5 and 2.5, so rows -2..1 and columns 0..9 are filled before
    // clipping.
    const double cx1 = x1 + 0.5, cy1 = y1 + 0.5, cx2 = x2 + 0.5, cy2 = y2 + 0.5;
    const double xs[4] = {cx1 + nx, cx2 + nx, cx2 - nx, cx1 - nx};
    const double ys[4] = {cy1 + ny, cy2 + ny, cy2 - ny, cy1 - ny};
    FillConvex(t, xs, ys, 4, colour, s);
}

void KitDrawCircle(int x, int y, int radius, uint32_t colour, int filled) {
    ReadEventsIfDue();
    if (radius < 0) return;
    Surface& t = DrawTarget();
    const DrawState& s = CurrentDrawState();
    // The squares are kept in 64 bits so a large radius does not overflow.
    const int64_t r2 = int64_t(radius) * radius;
    const int64_t inner2 = int64_t(radius - 1) * (radius - 1);
    // Span ends are clamped to -1..width + 1 so they fit in an int; FillSpan clips them further.
    const auto span = [&](int dy, int64_t from, int64_t to) {
        const int64_t limit = int64_t(t.width) + 1;
        FillSpan(t, y + dy, int(std::clamp<int64_t>(from, -1, limit)), int(std::clamp<int64_t>(to, -1, limit)), colour, s);
    };
    // Only rows on the target are visited, so a huge circle costs no more than the screen height.
    const int64_t firstDy = std::max<int64_t>(-int64_t(radius), -int64_t(y));
    const int64_t lastDy = std::min<int64_t>(radius, int64_t(t.height) - 1 - y);
    for (int64_t dyWide = firstDy; dyWide <= lastDy; ++dyWide) {
        const int dy = int(dyWide);
        // Filled rows run from x - outer to x + outer inclusive, with outer = floor(sqrt(r^2 -
        // dy^2)).
        const int outer = int(std::floor(std::sqrt(double(r2 - int64_t(dy) * dy))));
        if (filled != 0 || radius == 0) {
            span(dy, int64_t(x) - outer, int64_t(x) + outer + 1);
            continue;
        }
        const int64_t rest = inner2 - int64_t(dy) * dy;
        // The outline is the ring between radius and radius - 1. With radius 3, row 0 draws only x
        // - 3 and x + 3, row 2 draws x - 2, x - 1, x + 1 and x + 2, and row 3 has no inside, so
        // its full span (just x) is drawn.
        const int inner = (std::abs(dy) <= radius - 1 && rest >= 0) ? int(std::floor(std::sqrt(double(rest)))) : -1;
        if (inner < 0) {
            span(dy, int64_t(x) - outer, int64_t(x) + outer + 1);
            continue;
        }
        span(dy, int64_t(x) - outer, int64_t(x) - inner);
        span(dy, int64_t(x) + inner + 1, int64_t(x) + outer + 1);
    }
}

void KitDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour, int filled) {
    ReadEventsIfDue();
    Surface& t = DrawTarget();
    const DrawState& s = CurrentDrawState();
    if (filled == 0) {
        // Each thin line leaves out its end pixel, so each corner is drawn once.
        LineThin(t, x1, y1, x2, y2, colour, s);
        LineThin(t, x2, y2, x3, y3, colour, s);
        LineThin(t, x3, y3, x1, y1, colour, s);
        return;
    }
    // Vertices sit on pixel corners here, not at centres as with thick lines; FillConvex works the
    // same for either winding order.
    const double xs[3] = {double(x1), double(x2), double(x3)};
    const double ys[3] = {double(y1), double(y2), double(y3)};
    FillConvex(t, xs, ys, 3, colour, s);
}

// The opacity comes from the blend parameter alone, since the colour's top byte is not read.
void KitDrawPixel(int x, int y, uint32_t colour) { PlotPixel(DrawTarget(), x, y, colour, CurrentDrawState()); }
