// The kit's software compositor on frames shaped like the game's: a play frame (background, lanes,
// a few dozen notes, translucent and additive layers, text), and the single operations it is made of.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kit/kit.h"

namespace {

// Scoped kit for one benchmark: the headless option is passed to KitConfigure before KitInit
// starts the kit, and the destructor calls KitEnd when the benchmark function returns.
struct HeadlessKit {
    HeadlessKit() {
        KitOptions options;
        options.headless = true;
        KitConfigure(options);
        KitInit();
    }
    ~HeadlessKit() { KitEnd(); }
};

// Switches the draw target to the new image, fills it, and optionally adds a black disc whose
// radius is a third of the shorter side (24x10 gives 3). It then points drawing back at the back
// buffer, or the caller's later draws would land in the image.
int MakeFilledImage(int w, int h, uint32_t colour, bool hole) {
    const int image = KitMakeImage(w, h);
    KitSetDrawTarget(image);
    KitDrawBox(0, 0, w, h, colour, 1);
    if (hole) KitDrawCircle(w / 2, h / 2, std::min(w, h) / 3, KitColor(0, 0, 0), 1);
    KitSetDrawTarget(kKitBackBuffer);
    return image;
}

void BM_PlayFrame(benchmark::State& state) {
    HeadlessKit kit;
    const int background = MakeFilledImage(640, 480, KitColor(20, 30, 60), false);
    const int lane = MakeFilledImage(180, 480, KitColor(10, 10, 10), true);
    const int note = MakeFilledImage(24, 10, KitColor(220, 40, 40), true);
    const int explosion = MakeFilledImage(60, 60, KitColor(255, 220, 120), true);
    const int gauge = MakeFilledImage(230, 29, KitColor(90, 200, 90), true);
    const int font = CreateFontToHandle("HG創英角ｺﾞｼｯｸUB", 16, 9, 3);
    int frame = 0;
    for (auto _ : state) {
        KitClearScreen();
        KitDrawImage(0, 0, background, 0);
        KitDrawImage(23, 0, lane, 1);
        // Forty notes in five columns 26 pixels apart from x = 59, with y moved by the frame count
        // and wrapped into 50..449. For example, i = 1 on frame 0 is drawn at (85, 87), so
        // positions change every frame.
        for (int i = 0; i < 40; ++i) KitDrawImage(59 + 26 * (i % 5), (i * 37 + frame) % 400 + 50, note, 1);
        // The blend setting holds across draw calls. The stretched note is drawn translucent and
        // the explosions additive, and the reset to none makes the gauge, box and text, and the
        // next frame's background, plain copies.
        KitSetBlend(kKitBlendAlpha, 150);
        KitDrawImageScaled(59, 85, 83, 400, note, 1);
        KitSetBlend(kKitBlendAdd, 200);
        KitDrawImage(125, 5, explosion, 1);
        KitDrawImage(40, 60, explosion, 1);
        KitSetBlend(kKitBlendNone, 255);
        KitDrawImagePart(54, 4, 0, 0, 150, 19, gauge, 1);
        KitDrawBox(59, 69, 189, 120, KitColor(0, 0, 0), 1);
        KitDrawTextFont(252, 198, "曲名 Song Title", KitColor(235, 235, 235), font);
        KitDrawTextFontFormat(280, 340, KitColor(255, 255, 255), font, "%07d", 1234567);
        KitPresent();
        ++frame;
    }
    // One item per frame, so the reported rate is frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMillisecond);

void BM_FullScreenImage(benchmark::State& state) {
    HeadlessKit kit;
    const int image = MakeFilledImage(640, 480, KitColor(20, 30, 60), true);
    // The first argument picks the blend mode and the second is the last argument of KitDrawImage,
    // as the argument list below labels them.
    KitSetBlend(int(state.range(0)), 180);
    for (auto _ : state) KitDrawImage(0, 0, image, int(state.range(1)));
    KitSetBlend(kKitBlendNone, 255);
}
// (blend mode, transparent)
BENCHMARK(BM_FullScreenImage)
    ->Args({kKitBlendNone, 0})
    ->Args({kKitBlendNone, 1})
    ->Args({kKitBlendAlpha, 1})
    ->Args({kKitBlendAdd, 1})
    ->Args({kKitBlendSub, 1})
    ->Args({kKitBlendMul, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_FullScreenScaled(benchmark::State& state) {
    HeadlessKit kit;
    const int image = MakeFilledImage(320, 240, KitColor(20, 30, 60), true);
    KitSetDrawMode(int(state.range(0)));
    // A 320x240 image stretched to exactly twice its size, once under each draw mode.
    for (auto _ : state) KitDrawImageScaled(0, 0, 640, 480, image, 1);
    KitSetDrawMode(0);
}
BENCHMARK(BM_FullScreenScaled)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TextCached(benchmark::State& state) {
    HeadlessKit kit;
    const int font = CreateFontToHandle(nullptr, 14, 6, 2);
    // The same string on every call, against BM_TextChanging, whose digits differ on each call
    // ("SCORE 0000000", "SCORE 0000001", ...).
    for (auto _ : state) KitDrawTextFont(10, 10, "平均密度 危険 オルタ スライド 技術 最密", KitColor(255, 255, 255), font);
}
BENCHMARK(BM_TextCached)->Unit(benchmark::kMicrosecond);

void BM_TextChanging(benchmark::State& state) {
    HeadlessKit kit;
    const int font = CreateFontToHandle(nullptr, 14, 6, 3);
    int n = 0;
    for (auto _ : state) KitDrawTextFontFormat(10, 10, KitColor(255, 255, 255), font, "SCORE %07d", n++);
}
BENCHMARK(BM_TextChanging)->Unit(benchmark::kMicrosecond);

void BM_PresentHeadless(benchmark::State& state) {
    HeadlessKit kit;
    // Only the present, with nothing drawn between calls.
    for (auto _ : state) KitPresent();
}
BENCHMARK(BM_PresentHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
