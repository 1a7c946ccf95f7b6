// Timing panel of the result screen.
#include "library/result_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/kit.h"
#include "menus/bindings_input.h"
#include "play/score.h"

namespace {

constexpr int kKeyT = 0x14;   // DirectInput scan code of T

// The panel's place in the lower half of the screen, ending above the prompt line (y 462 on).
constexpr int kLeft = 40, kRight = 600, kTop = 282, kBottom = 458;
// The plot lies inside the panel: 520 px wide from x 60 to 580 and 104 px tall.
constexpr int kPlotLeft = 60, kPlotRight = 580, kPlotTop = 308, kPlotBottom = 412;

// Maps -edgeMs..+edgeMs to the plot's left..right, clamped at both ends; an edge of zero or less
// is taken as 1 ms so the division stays defined. With edge 100, -50 ms gives f 0.25 and x 60 +
// 130 = 190, and 0 ms gives x 320.
int XOfMs(const TimingPanel& p, double ms) {
    const double edge = p.histogram.edgeMs > 0 ? p.histogram.edgeMs : 1;
    const double f = std::clamp((ms + edge) / (2 * edge), 0.0, 1.0);
    return kPlotLeft + static_cast<int>(std::lround(f * (kPlotRight - kPlotLeft)));
}

// Leaves the alpha blend set; the caller resets it after the last band.
void DrawBand(const TimingPanel& p, double halfMs, uint32_t colour, int alpha) {
    KitSetBlend(kKitBlendAlpha, alpha);
    KitDrawBox(XOfMs(p, -halfMs), kPlotTop, XOfMs(p, halfMs), kPlotBottom, colour, 1);
}

void DrawTextCentred(int centreX, int y, const std::string& text, uint32_t colour, int font) {
    KitDrawTextFont(centreX - KitTextWidthFont(text.c_str(), font) / 2, y, text.c_str(), colour, font,
                    KitColor(0, 0, 0));
}

// Every argument arrives as a double, so each format uses only floating conversions, up to three,
// even for counts and whole-ms settings; arguments the format does not use are ignored.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

// A hidden panel returns at once with no summary, histogram, offer or font.
TimingPanel StartTimingPanel(const ResultTiming& timing, const Settings& settings, bool shown) {
    TimingPanel p;
    p.shown = shown;
    if (!shown) return p;
    p.summary = SummariseTiming(timing.offsetsMs);
    // The judge windows come in pixels for the hi-speed; WindowMs turns each into ms for that
    // hi-speed and MSPEED, and the POOR window sets the histogram's range.
    const JudgeWindowsPx windows = MakeJudgeWindows(timing.hiSpeedTenths);
    p.perfectMs = WindowMs(windows.perfect, timing.hiSpeedTenths, timing.mspeed);
    p.greatMs = WindowMs(windows.great, timing.hiSpeedTenths, timing.mspeed);
    p.goodMs = WindowMs(windows.good, timing.hiSpeedTenths, timing.mspeed);
    p.histogram = MakeTimingHistogram(timing.offsetsMs, WindowMs(windows.poor, timing.hiSpeedTenths, timing.mspeed));
    p.timingBefore = settings.TIMING;
    // The offer is worked out once from the mean offset; the key press later only applies it.
    const TimingOffer offer = OfferTimingForMean(settings.TIMING, p.summary.meanMs, timing.hiSpeedTenths, timing.mspeed);
    p.timingOffered = offer.timingMs;
    p.meanAfterMs = offer.meanAfterMs;
    p.applyKeyWasDown = true;   // a key held from the play does not count
    p.font = CreateFontToHandle(nullptr, 13, -1, 3, 1);
    return p;
}

void UpdateTimingPanel(TimingPanel& p, Settings& settings, const Bindings& bindings) {
    if (!p.shown) return;
    // T or the SELECT function both apply, and only the frame on which the key goes down counts.
    const bool down = KitKeyDown(kKeyT) != 0 || IsFunctionDown(bindings, kFuncSelect) != 0;
    const bool pressed = down && !p.applyKeyWasDown;
    p.applyKeyWasDown = down;
    // Applies at most once, and never when no pick was judged or the offer equals the current
    // TIMING.
    if (!pressed || p.applied != 0 || p.summary.count == 0 || p.timingOffered == p.timingBefore) return;
    settings.TIMING = p.timingOffered;
    // The file's settings are reloaded and only TIMING is changed, so every other field is saved
    // as the file holds it, not as memory holds it.
    Settings onDisk = LoadSettings();
    onDisk.TIMING = p.timingOffered;
    // 1 means saved, -1 applied in memory only; either value stops further applying and picks the
    // message DrawTimingPanel shows.
    p.applied = SaveSettings(onDisk) ? 1 : -1;
    KitDebugPrint("timing: TIMING %d -> %d ms %s", p.timingBefore, p.timingOffered,
                  p.applied == 1 ? "applied and saved" : "applied, conf/seq.conf not written");
}

void DrawTimingPanel(const TimingPanel& p) {
    if (!p.shown) return;
    const uint32_t white = KitColor(240, 240, 240);
    KitSetBlend(kKitBlendAlpha, 170);
    KitDrawBox(kLeft, kTop, kRight, kBottom, KitColor(0, 0, 0), 1);
    // Bands from the widest in: GOOD, GREAT, PERFECT; the POOR rest stays dark.
    KitDrawBox(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom, KitColor(60, 20, 20), 1);
    DrawBand(p, p.goodMs, KitColor(40, 70, 140), 200);
    DrawBand(p, p.greatMs, KitColor(40, 130, 70), 200);
    DrawBand(p, p.perfectMs, KitColor(150, 130, 40), 200);
    KitSetBlend(kKitBlendNone, 255);
    const int count = static_cast<int>(p.histogram.bins.size());
    // At least 1, so an empty histogram does not divide by zero.
    const int tallest = std::max(1, p.histogram.tallest);
    const int plotHeight = kPlotBottom - kPlotTop - 4;
    for (int i = 0; i < count; ++i) {
        const int n = p.histogram.bins[static_cast<size_t>(i)];
        if (n == 0) continue;
        // Bins share the 520 px by integer division: with 52 bins each is 10 px, bin i from 60 +
        // 10i to 69 + 10i; x2 is at least x1 + 1, so a narrow bin is still drawn.
        const int x1 = kPlotLeft + i * (kPlotRight - kPlotLeft) / count;
        const int x2 = std::max(x1 + 1, kPlotLeft + (i + 1) * (kPlotRight - kPlotLeft) / count - 1);
        // Heights scale to the tallest bin over 100 px and are at least 1 px: a bin of 3 beside a
        // tallest of 12 is 25 px.
        const int h = std::max(1, n * plotHeight / tallest);
        KitDrawBox(x1, kPlotBottom - h, x2, kPlotBottom, white, 1);
    }
    // The zero-offset line; the magenta mean mark reaches 4 px past the plot at top and bottom.
    KitDrawLine(XOfMs(p, 0), kPlotTop, XOfMs(p, 0), kPlotBottom, KitColor(255, 255, 255));
    if (p.summary.count > 0) {
        const int mx = XOfMs(p, p.summary.meanMs);
        KitDrawBox(mx - 1, kPlotTop - 4, mx + 1, kPlotBottom + 4, KitColor(255, 90, 200), 1);
    }
    KitDrawBox(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom, KitColor(120, 120, 120), 0);
    const int small = p.font;
    KitDrawTextFont(kPlotLeft, kTop + 6, "EARLY", KitColor(110, 170, 255), small, KitColor(0, 0, 0));
    const int lateWidth = KitTextWidthFont("LATE", small);
    KitDrawTextFont(kPlotRight - lateWidth, kTop + 6, "LATE", KitColor(255, 150, 90), small, KitColor(0, 0, 0));
    if (p.summary.count > 0) {
        DrawTextCentred(320, kTop + 6,
                        Format("mean %+.1f ms   sd %.1f ms   n %.0f", p.summary.meanMs, p.summary.sdMs, p.summary.count),
                        white, small);
    } else {
        DrawTextCentred(320, kTop + 6, "no pick was judged", white, small);
    }
    // The axis ends label the histogram's range, e.g. "-100 ms" and "+100 ms".
    const std::string edge = Format("%.0f ms", p.histogram.edgeMs);
    KitDrawTextFont(kPlotLeft, kPlotBottom + 3, ("-" + edge).c_str(), KitColor(170, 170, 170), small, KitColor(0, 0, 0));
    KitDrawTextFont(kPlotRight - KitTextWidthFont(("+" + edge).c_str(), small), kPlotBottom + 3, ("+" + edge).c_str(),
                    KitColor(170, 170, 170), small, KitColor(0, 0, 0));
    std::string offer;
    uint32_t offerColour = KitColor(255, 230, 120);
    // One message by priority: saved, save failed, an offer to apply, then a fit; with no judged
    // pick and nothing applied, no line is drawn.
    if (p.applied == 1) {
        offer = Format("TIMING %.0f ms: applied and saved (mean %+.1f ms)", p.timingOffered, p.meanAfterMs);
    } else if (p.applied == -1) {
        offer = Format("TIMING %.0f ms: applied, but conf/seq.conf could not be written", p.timingOffered);
        offerColour = KitColor(255, 120, 120);
    } else if (p.summary.count > 0 && p.timingOffered != p.timingBefore) {
        offer = Format("TIMING %.0f \u2192 %.0f ms gives mean %+.1f ms: press T / SELECT to apply", p.timingBefore,
                       p.timingOffered, p.meanAfterMs);
    } else if (p.summary.count > 0) {
        offer = Format("TIMING %.0f ms fits your timing", p.timingBefore);
        offerColour = white;
    }
    if (!offer.empty()) DrawTextCentred(320, kBottom - 24, offer, offerColour, small);
}

// Resets the handle, so a second call frees nothing.
void EndTimingPanel(TimingPanel& p) {
    if (p.font != -1) KitFreeFont(p.font);
    p.font = -1;
}
