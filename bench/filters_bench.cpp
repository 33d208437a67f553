// Gaussian blur by each method, unsharp mask and median on a 24-megapixel
// 8-bit RGB image. The image comes from RG_BENCH_IMAGE (raw, 6000 x 4000 x 3)
// when set, else a synthetic one. The second argument of each benchmark is the
// threads-per-job setting; RG_BENCH_ROUNDS sets the runs of each (2 unless set).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "rastergem_core.h"
#include "filters/gaussian.h"
#include "rastergem_filters.h"

using namespace Rastergem;

namespace {

constexpr uint32_t kW = 6000, kH = 4000, kC = 3;

std::vector<uint8_t>& Image()
{
    static std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v(static_cast<size_t>(kW) * kH * kC);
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

std::vector<uint8_t>& Out()
{
    static std::vector<uint8_t> out(Image().size());
    return out;
}

int Threads() { return std::getenv("RG_BENCH_THREADS") ? std::atoi(std::getenv("RG_BENCH_THREADS")) : 8; }

void SetThreads(benchmark::State& state)
{
    // The pool's size is fixed when it first starts: one worker per band of the
    // widest case, not the default 8.
    _rg6_SetWorkerThreadPoolSize(static_cast<uint32_t>(Threads()));
    _rg6_Initialize("");
    _rg6_SetWorkerThreadCount(static_cast<uint32_t>(state.range(1)));
    // Reading the image and the first touch of the result pages stay out of
    // the timed loop.
    std::fill(Out().begin(), Out().end(), Image()[0]);
}

void BM_GaussianDirect(benchmark::State& state)
{
    SetThreads(state);
    const double sigma = static_cast<double>(state.range(0));
    for (auto _ : state) {
        CRGRecursiveGaussian g;
        g.Blur(Image().data(), kW, kH, kC, kW * kC, Out().data(), kW * kC, sigma, sigma, 7 | kGaussDirect);
    }
}

void BM_GaussianBox(benchmark::State& state)
{
    SetThreads(state);
    const double sigma = static_cast<double>(state.range(0));
    CRGImgBufExternConst<uint8_t> src(kW, kH, kC, kW * kC, Image().data());
    CRGImgBufExtern<uint8_t> dst(kW, kH, kC, kW * kC, Out().data());
    for (auto _ : state) {
        uint32_t code = 0;
        BoxBlurImage<uint8_t>(code, src, dst, sigma, sigma, 7);
    }
}

void BM_GaussianRecursive(benchmark::State& state)
{
    SetThreads(state);
    const double sigma = static_cast<double>(state.range(0));
    for (auto _ : state) {
        CRGDericheGaussianT<uint8_t> d;
        d.Run(Image().data(), kW, kH, kC, kW * kC, Out().data(), kW * kC, sigma, sigma, 7);
    }
}

void BM_UnsharpMask(benchmark::State& state)
{
    SetThreads(state);
    for (auto _ : state)
        _rg6_UnsharpMaskImage(Image().data(), kW, kH, kC, kW * kC, Out().data(), kW * kC, 0, 1.0,
                              static_cast<double>(state.range(0)), 7);
}

void BM_Median(benchmark::State& state)
{
    SetThreads(state);
    for (auto _ : state)
        _rg6_MedianFilterImage(Image().data(), kW, kH, kC, kW * kC, Out().data(), kW * kC,
                               static_cast<uint32_t>(state.range(0)), 0.0, 7);
}

void Args(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> firsts)
{
    for (int64_t a : firsts)
        for (int64_t t : {int64_t(1), int64_t(Threads())}) b->Args({a, t});
    // The best of the runs is taken, as the other libraries are timed.
    const char* rounds = std::getenv("RG_BENCH_ROUNDS");
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(rounds ? std::max(1, std::atoi(rounds)) : 2);
}

}  // namespace

BENCHMARK(BM_GaussianDirect)->Apply([](auto* b) { Args(b, {2, 10, 50}); });
BENCHMARK(BM_GaussianBox)->Apply([](auto* b) { Args(b, {2, 10, 50}); });
BENCHMARK(BM_GaussianRecursive)->Apply([](auto* b) { Args(b, {2, 10, 50}); });
BENCHMARK(BM_UnsharpMask)->Apply([](auto* b) { Args(b, {2}); });
BENCHMARK(BM_Median)->Apply([](auto* b) { Args(b, {3, 7}); });
BENCHMARK_MAIN();
