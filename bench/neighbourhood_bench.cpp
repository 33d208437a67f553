// Grey and 1-bit morphology, Sobel, the bilateral filter, the motion blur, the
// guided filter and the cross bilateral filter on a 24-megapixel image (grey
// planes for the morphology and the guided filters, RGB otherwise). The image
// comes from RG_BENCH_IMAGE (raw, 6000 x 4000 x 3) when set, else a synthetic
// one. The second argument of each benchmark is the threads-per-job setting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/platform.h"
#include "rastergem_bilateral.h"
#include "rastergem_core.h"
#include "rastergem_directional.h"
#include "rastergem_guided.h"
#include "rastergem_morphology.h"
#include "rastergem_sobel.h"

namespace {

constexpr uint32_t kW = 6000, kH = 4000, kC = 3;

// n zeroed elements whose pages are advised large before the first touch, as the
// library advises its own image blocks and as numpy does for the arrays OpenCV
// works on in the comparison: a 24 MP pass over small pages spends a good part
// of its time on page walks (the 3x3 morphology about a fifth), a difference of
// the buffers, not of the code.
template <class T>
std::vector<T> OnLargePages(size_t n)
{
    std::vector<T> v;
    v.reserve(n);
    Rastergem::plat::AdviseLargePages(v.data(), n * sizeof(T));
    v.resize(n);
    return v;
}

std::vector<uint8_t>& Image()
{
    static std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v = OnLargePages<uint8_t>(static_cast<size_t>(kW) * kH * kC);
        const char* path = std::getenv("RG_BENCH_IMAGE");
        FILE* f = path ? std::fopen(path, "rb") : nullptr;
        if (f && std::fread(v.data(), 1, v.size(), f) == v.size()) {
            std::fclose(f);
            return v;
        }
        if (f) std::fclose(f);
        uint32_t s = 12345;
        for (size_t i = 0; i < v.size(); ++i) {
            s = s * 1103515245u + 12345u;
            v[i] = static_cast<uint8_t>(((i / kC) % kW) / 24 + ((s >> 16) & 63));
        }
        return v;
    }();
    return img;
}

// Channel 0 as a grey plane, its float copy in 0..1, and its 1-bit form (set
// where the sample is above 127).
std::vector<uint8_t>& Grey()
{
    static std::vector<uint8_t> g = [] {
        std::vector<uint8_t> v = OnLargePages<uint8_t>(size_t(kW) * kH);
        for (size_t i = 0; i < v.size(); ++i) v[i] = Image()[i * kC];
        return v;
    }();
    return g;
}
std::vector<float>& GreyFloat()
{
    static std::vector<float> g = [] {
        std::vector<float> v = OnLargePages<float>(size_t(kW) * kH);
        for (size_t i = 0; i < v.size(); ++i) v[i] = Grey()[i] / 255.0f;
        return v;
    }();
    return g;
}
constexpr uint32_t kBitRow = (kW + 7) / 8;
std::vector<uint8_t>& Bits()
{
    static std::vector<uint8_t> b = [] {
        std::vector<uint8_t> v = OnLargePages<uint8_t>(size_t(kBitRow) * kH);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                if (Grey()[size_t(y) * kW + x] > 127) v[size_t(y) * kBitRow + x / 8] |= uint8_t(0x80 >> (x % 8));
        return v;
    }();
    return b;
}

template <class T>
std::vector<T>& Out()
{
    static std::vector<T> out = OnLargePages<T>(size_t(kW) * kH * kC);
    return out;
}

int Threads() { return std::getenv("RG_BENCH_THREADS") ? std::atoi(std::getenv("RG_BENCH_THREADS")) : 8; }

void SetThreads(benchmark::State& state)
{
    _rg6_SetWorkerThreadPoolSize(static_cast<uint32_t>(Threads()));
    _rg6_Initialize("");
    _rg6_SetWorkerThreadCount(static_cast<uint32_t>(state.range(1)));
    // Making the inputs and the first touch of the result pages stay out of the
    // timed loop, once: filling the 500 MB of results before every round would
    // leave each run with cold caches, where the other libraries' rounds run
    // back to back.
    static const bool ready = [] {
        Grey();
        GreyFloat();
        Bits();
        std::fill(Out<uint8_t>().begin(), Out<uint8_t>().end(), 1);
        std::fill(Out<uint16_t>().begin(), Out<uint16_t>().end(), 1);
        std::fill(Out<float>().begin(), Out<float>().end(), 1.0f);
        return true;
    }();
    (void)ready;
}

std::vector<uint32_t> Square(int64_t n) { return std::vector<uint32_t>(size_t(n * n), 1); }

void BM_DilateGray(benchmark::State& state)
{
    SetThreads(state);
    const auto e = Square(state.range(0));
    for (auto _ : state)
        _rg6_MorphoDilationGray(Grey().data(), kW, kH, kW, e.data(), uint32_t(state.range(0)), Out<uint8_t>().data(),
                                kW, 1);
}

void BM_ErodeGray(benchmark::State& state)
{
    SetThreads(state);
    const auto e = Square(state.range(0));
    for (auto _ : state)
        _rg6_MorphoErosionGray(Grey().data(), kW, kH, kW, e.data(), uint32_t(state.range(0)), Out<uint8_t>().data(),
                               kW, 1);
}

void BM_Dilate1Bit(benchmark::State& state)
{
    SetThreads(state);
    const auto e = Square(state.range(0));
    const uint32_t n = uint32_t(state.range(0));
    for (auto _ : state)
        _rg6_MorphoDilation1Bit(Bits().data(), kW, kH, kBitRow, Out<uint8_t>().data(), kBitRow, e.data(), n, n, 0);
}

void BM_Sobel(benchmark::State& state)
{
    SetThreads(state);
    for (auto _ : state)
        _rg6_SobelFilter(Image().data(), kW, kH, kC, kW * kC, Out<uint16_t>().data(), kW * kC, 7);
}

void BM_Bilateral(benchmark::State& state)
{
    SetThreads(state);
    for (auto _ : state)
        _rg6_BilateralFilterImage(Image().data(), kW, kH, kC, kW * kC, Out<uint8_t>().data(), kW * kC,
                                  uint32_t(state.range(0)), 0, 10.0, 7);
}

void BM_BilateralSeparable(benchmark::State& state)
{
    SetThreads(state);
    for (auto _ : state)
        _rg6_BilateralFilterImage(Image().data(), kW, kH, kC, kW * kC, Out<uint8_t>().data(), kW * kC,
                                  uint32_t(state.range(0)), 0, 10.0, 0x107);
}

void BM_MotionBlur(benchmark::State& state)
{
    SetThreads(state);
    // Angle 0, equal weights: a one-row box of 2 ceil(2.5 sigma) + 1 taps.
    for (auto _ : state)
        _rg6_MotionBlur(Image().data(), kW, kH, kC, kW * kC, Out<uint8_t>().data(), kW * kC, 0.0,
                        double(state.range(0)), 0x1007);
}

void BM_Guided(benchmark::State& state)
{
    SetThreads(state);
    for (auto _ : state)
        _rg6_GuidedFilter(GreyFloat().data(), kW, kH, 1, kW, GreyFloat().data(), kW, Out<float>().data(), kW,
                          uint32_t(state.range(0)), 0.1, 0x600);
}

void BM_CrossBilateral(benchmark::State& state)
{
    SetThreads(state);
    for (auto _ : state)
        _rg6_CrossBilateralFilterImage(Grey().data(), kW, kH, kW, Grey().data(), Out<uint8_t>().data(), kW,
                                       double(state.range(0)), 0.1, 0);
}

void Args(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> firsts)
{
    for (int64_t a : firsts)
        for (int64_t t : {int64_t(1), int64_t(Threads())}) b->Args({a, t});
    // The best of RG_BENCH_ROUNDS runs (default 2), as the other libraries are
    // timed: single runs of milliseconds vary about twofold.
    const char* r = std::getenv("RG_BENCH_ROUNDS");
    const int rounds = r && std::atoi(r) > 0 ? std::atoi(r) : 2;
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(rounds);
}

}  // namespace

BENCHMARK(BM_DilateGray)->Apply([](auto* b) { Args(b, {3, 15}); });
BENCHMARK(BM_ErodeGray)->Apply([](auto* b) { Args(b, {3, 15}); });
BENCHMARK(BM_Dilate1Bit)->Apply([](auto* b) { Args(b, {3}); });
BENCHMARK(BM_Sobel)->Apply([](auto* b) { Args(b, {0}); });
BENCHMARK(BM_Bilateral)->Apply([](auto* b) { Args(b, {5}); });
BENCHMARK(BM_BilateralSeparable)->Apply([](auto* b) { Args(b, {5}); });
BENCHMARK(BM_MotionBlur)->Apply([](auto* b) { Args(b, {2}); });
BENCHMARK(BM_Guided)->Apply([](auto* b) { Args(b, {4}); });
BENCHMARK(BM_CrossBilateral)->Apply([](auto* b) { Args(b, {8}); });
// RG_BENCH_PROBE=WxH:FLAGS (hex) runs instead one call of the bilateral
// filter, window 5, on the calling thread over the image's top-left W x H
// pixels and nothing else, for an instruction count of the call alone
// (bench/neighbourhood.py runs it under callgrind, collecting inside
// _rg6_BilateralFilterImage only).
int main(int argc, char** argv)
{
    if (const char* probe = std::getenv("RG_BENCH_PROBE")) {
        unsigned w = 0, h = 0, flags = 0;
        if (std::sscanf(probe, "%ux%u:%x", &w, &h, &flags) != 3 || w == 0 || h == 0 || w > kW || h > kH) return 2;
        _rg6_Initialize("");
        std::vector<uint8_t> out(size_t(w) * h * kC);
        return _rg6_BilateralFilterImage(Image().data(), w, h, kC, kW * kC, out.data(), w * kC, 5, 0, 10.0,
                                         flags | 0x100000)
                       ? 0
                       : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
