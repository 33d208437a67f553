// Resize (24 MP <-> 6 MP, 8-bit RGB) and 90-degree turns of the geometry engines,
// on one thread and on the worker pool (started here, one band per hardware thread). Arguments: method, direction, pooled, SIMD.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include <thread>

#include "core/library.h"
#include "core/platform.h"
#include "rastergem_core.h"
#include "rastergem_geometry.h"

namespace {
constexpr uint32_t kBigW = 6000, kBigH = 4000, kSmallW = 3000, kSmallH = 2000;

const std::vector<uint8_t>& Image(uint32_t w, uint32_t h)
{
    static std::vector<uint8_t> big, small;
    std::vector<uint8_t>& v = w == kBigW ? big : small;
    if (v.empty()) {
        v.resize(size_t(w) * h * 3);
        std::mt19937 rng(1);
        for (auto& b : v) b = uint8_t(rng());
    }
    return v;
}

// A copy whose pages are advised large before the first touch, as the library
// advises its own image blocks and as numpy does for the arrays that OpenCV
// resizes in the comparison: a 24 MP pass over small pages spends much of its
// time on page walks, which would be a difference of the buffers, not of the code.
std::vector<uint8_t> OnLargePages(const std::vector<uint8_t>& from, size_t n)
{
    std::vector<uint8_t> v;
    v.reserve(n);
    Rastergem::plat::AdviseLargePages(v.data(), n);
    v.resize(n);
    std::copy(from.begin(), from.begin() + std::min(n, from.size()), v.begin());
    return v;
}

// state.range: 0 method (16, 17, 14), 1 up (1) or down (0), 2 pooled, 3 SIMD allowed.
void BM_Resize(benchmark::State& state)
{
    const uint32_t method = uint32_t(state.range(0));
    const bool up = state.range(1) != 0;
    const uint32_t flags = state.range(2) ? 0u : 0x100000u;
    const uint32_t saved = Rastergem::SimdFlags();
    if (!state.range(3)) Rastergem::SetSimdFlags(0);
    const uint32_t iw = up ? kSmallW : kBigW, ih = up ? kSmallH : kBigH;
    const uint32_t ow = up ? kBigW : kSmallW, oh = up ? kBigH : kSmallH;
    const std::vector<uint8_t> in = OnLargePages(Image(iw, ih), size_t(iw) * ih * 3);
    std::vector<uint8_t> out = OnLargePages({}, size_t(ow) * oh * 3);
    for (auto _ : state) {
        if (!_rg6_ResizeImage(in.data(), iw, ih, iw * 3, out.data(), ow, oh, ow * 3, 3, method, flags))
            state.SkipWithError("resize failed");
        benchmark::DoNotOptimize(out.data());
    }
    Rastergem::SetSimdFlags(saved);
}

// Spin plus wave through the transform pass, bilinear, 24 MP RGB. range: 0 pooled.
void BM_TransformPass(benchmark::State& state)
{
    const std::vector<uint8_t>& in = Image(kBigW, kBigH);
    std::vector<uint8_t> out(in.size());
    const uint32_t flags = state.range(0) ? 0u : 0x100000u;
    const uint8_t bg[3] = {0, 0, 0};
    _rg6_ClearAllTransforms();
    _rg6_AddSpinTransform(kBigW, kBigH, 1800, 60, 0, 0);
    _rg6_AddWaveTransform(kBigW, kBigH, 2, 5, 0);
    for (auto _ : state) {
        if (!_rg6_TransformProcess(in.data(), kBigW, kBigH, 3, kBigW * 3, out.data(), kBigW * 3, 1, bg, flags))
            state.SkipWithError("pass failed");
        benchmark::DoNotOptimize(out.data());
    }
    _rg6_ClearAllTransforms();
}

// Perspective warp of the 24 MP image into 6000 x 4000. range: 0 method (0 nearest,
// 1 bilinear, 2 bicubic, 3 EWA), 1 pooled, 2 strong reduction (the quad squeezed to a
// narrow far edge, for EWA; nearest there times the mapping alone for EWA's profile).
// Both images on large pages, as for the resizes (the slanted taps walk many pages).
void BM_PolygonWarp(benchmark::State& state)
{
    const std::vector<uint8_t> in = OnLargePages(Image(kBigW, kBigH), size_t(kBigW) * kBigH * 3);
    const bool strong = state.range(2) != 0;
    const uint32_t ow = strong ? 1500 : kBigW, oh = strong ? 1000 : kBigH;
    std::vector<uint8_t> out = OnLargePages({}, size_t(ow) * oh * 3);
    const int32_t src[8] = {0, 0, 0, int32_t(kBigH - 1), int32_t(kBigW - 1), 0, int32_t(kBigW - 1), int32_t(kBigH - 1)};
    const int32_t mild[8] = {300, 200, 0, int32_t(oh - 1), int32_t(ow - 400), 0, int32_t(ow - 1), int32_t(oh - 150)};
    const int32_t far[8] = {650, 0, 0, int32_t(oh - 1), 850, 0, int32_t(ow - 1), int32_t(oh - 1)};
    const uint32_t flags = state.range(1) ? 0u : 0x100000u;
    for (auto _ : state) {
        if (!_rg6_PolygonWarpImage(in.data(), kBigW, kBigH, kBigW * 3, out.data(), ow, oh, ow * 3, src,
                                   strong ? far : mild, 24, nullptr, 0, uint32_t(state.range(0)), flags))
            state.SkipWithError("warp failed");
        benchmark::DoNotOptimize(out.data());
    }
}

// A 100 MP 1-bit page (10000 x 10000) to grey by coverage, 8:1 or 3:1. range: 0 ratio, 1 pooled.
void BM_OneBitToGrey(benchmark::State& state)
{
    constexpr uint32_t kPage = 10000, kStride = kPage / 8;
    static std::vector<uint8_t> page;
    if (page.empty()) {
        page.resize(size_t(kStride) * kPage);
        std::mt19937 rng(3);
        for (auto& b : page) b = uint8_t(rng());
    }
    const uint32_t ow = kPage / uint32_t(state.range(0)), oh = ow;
    std::vector<uint8_t> out(size_t(ow) * oh);
    const uint32_t flags = state.range(1) ? 0u : 0x100000u;
    for (auto _ : state) {
        if (!_rg6_ResizeImage1To8Gray(page.data(), kPage, kPage, kStride, out.data(), ow, oh, ow, 14, flags))
            state.SkipWithError("resize failed");
        benchmark::DoNotOptimize(out.data());
    }
}

// A 24 MP palette image to RGB, bilinear: 6 MP (2:1, every position whole) or
// 2400 x 1600 (2.5:1, fractional positions). range: 0 pooled, 1 fractional.
void BM_PaletteToRgb(benchmark::State& state)
{
    const uint32_t ow = state.range(1) ? 2400 : kSmallW, oh = state.range(1) ? 1600 : kSmallH;
    static std::vector<uint8_t> idx;
    static uint8_t palette[1024];
    if (idx.empty()) {
        idx.resize(size_t(kBigW) * kBigH);
        std::mt19937 rng(4);
        for (auto& b : idx) b = uint8_t(rng());
        for (auto& b : palette) b = uint8_t(rng());
    }
    std::vector<uint8_t> out(size_t(ow) * oh * 3);
    const uint32_t flags = state.range(0) ? 0u : 0x100000u;
    for (auto _ : state) {
        if (!_rg6_ResizeImage8To24(idx.data(), kBigW, kBigH, kBigW, out.data(), ow, oh, ow * 3, palette, 16, flags))
            state.SkipWithError("resize failed");
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Rotate90(benchmark::State& state)
{
    const std::vector<uint8_t>& in = Image(kBigW, kBigH);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        _rg6_QuickRotateImage(in.data(), kBigW, kBigH, kBigW * 3, out.data(), kBigH * 3, 0, 3, 0);
        benchmark::DoNotOptimize(out.data());
    }
}

// Seam carving of the 6 MP image by 10 % of its width (300 seams), removing or inserting,
// the cost on the calling thread or by the two workers; range 2: a 6 MP image of
// 12000 x 500 (rows the workers take), 100 seams.
void BM_SeamCarve(benchmark::State& state)
{
    static std::vector<uint8_t> wide;
    const bool isWide = state.range(2) != 0;
    const uint32_t w = isWide ? 12000 : kSmallW, h = isWide ? 500 : kSmallH;
    if (isWide && wide.empty()) {
        wide.resize(size_t(w) * h * 3);
        std::mt19937 rng(6);
        for (auto& b : wide) b = uint8_t(rng());
    }
    const std::vector<uint8_t>& in = isWide ? wide : Image(kSmallW, kSmallH);
    const int32_t n = isWide ? 100 : int32_t(kSmallW / 10);
    const int32_t delta = state.range(0) ? n : -n;
    const uint32_t ow = uint32_t(int32_t(w) + delta);
    std::vector<uint8_t> out(size_t(ow) * h * 3);
    // The process's first carve is not timed: it takes its working memory
    // fresh from the system while later cases reuse the freed heap, so the
    // first case measured would pay page faults that the others do not.
    static bool warmed = false;
    if (!warmed) {
        warmed = true;
        _rg6_SeamCarve(in.data(), w, h, 3, w * 3, nullptr, 0, out.data(), ow * 3, delta, 0, state.range(1) ? 1u : 0u);
    }
    for (auto _ : state) {
        if (!_rg6_SeamCarve(in.data(), w, h, 3, w * 3, nullptr, 0, out.data(), ow * 3, delta, 0,
                            state.range(1) ? 1u : 0u))
            state.SkipWithError("seam carving failed");
        benchmark::DoNotOptimize(out.data());
    }
}
}  // namespace

BENCHMARK(BM_Resize)
    ->ArgNames({"method", "up", "pool", "simd"})
    ->ArgsProduct({{16, 17}, {0, 1}, {0, 1}, {1}})
    ->Args({17, 0, 0, 0})->Args({17, 0, 1, 0})->Args({17, 1, 0, 0})->Args({17, 1, 1, 0})
    ->Args({14, 0, 0, 1})->Args({14, 0, 1, 1})
    ->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_TransformPass)->ArgNames({"pool"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_PolygonWarp)
    ->ArgNames({"method", "pool", "strong"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0}})
    ->Args({3, 0, 1})->Args({3, 1, 1})->Args({0, 0, 1})->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_OneBitToGrey)->ArgNames({"ratio", "pool"})->ArgsProduct({{8, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_PaletteToRgb)->ArgNames({"pool", "fractional"})->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_SeamCarve)->ArgNames({"insert", "single", "wide"})->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

// The pooled cases run on one band per hardware thread.
int main(int argc, char** argv)
{
    const uint32_t n = std::max(2u, std::min(255u, std::thread::hardware_concurrency()));
    _rg6_SetWorkerThreadPoolSize(n);
    _rg6_SetWorkerThreadCount(n);
    if (!_rg6_Initialize("")) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    _rg6_Exit();
    return 0;
}
