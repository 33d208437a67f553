// The Fourier transform (2048 x 2048 forward and inverse), Canny on a
// 24-megapixel grey image, phase correlation of two 1024 x 1024 images and
// inpainting of a 2000 x 1500 corner of the grey image under a mask of small
// discs (the other side's inpainting grows much slower than linearly with the
// hole count, so a whole 24-megapixel image would take it minutes).
// The grey image comes from RG_BENCH_IMAGE (raw, 6000 x 4000) when set, the
// mask from RG_BENCH_MASK (raw bytes, non-zero = hole), else synthetic ones.
// All run on one thread (the operations have no bands).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rastergem.h"

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

std::vector<uint8_t>& Grey()
{
    static std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v(static_cast<size_t>(kW) * kH);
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
            v[i] = static_cast<uint8_t>((i % kW) / 24 + (i / kW) / 16 + ((s >> 16) & 63));
        }
        return v;
    }();
    return img;
}

constexpr uint32_t kInpaintW = 2000, kInpaintH = 1500;

// Discs of radius 2..6 until about 3 % of the inpainted corner is covered.
std::vector<uint8_t>& Mask()
{
    static std::vector<uint8_t> mask = [] {
        std::vector<uint8_t> v(static_cast<size_t>(kW) * kH, 0);
        const char* path = std::getenv("RG_BENCH_MASK");
        FILE* f = path ? std::fopen(path, "rb") : nullptr;
        if (f && std::fread(v.data(), 1, v.size(), f) == v.size()) {
            std::fclose(f);
            return v;
        }
        if (f) std::fclose(f);
        uint32_t s = 777;
        auto next = [&] { return s = s * 1103515245u + 12345u, s >> 8; };
        size_t covered = 0;
        while (covered * 100 < size_t(kInpaintW) * kInpaintH * 3) {
            const int cx = int(next() % kInpaintW), cy = int(next() % kInpaintH), r = 2 + int(next() % 5);
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x) {
                    if (x < 0 || y < 0 || x >= int(kInpaintW) || y >= int(kInpaintH) ||
                        (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r)
                        continue;
                    uint8_t& m = v[size_t(y) * kW + x];
                    covered += m == 0;
                    m = 255;
                }
        }
        return v;
    }();
    return mask;
}

void BM_FFT2048(benchmark::State& state)
{
    const uint32_t n = 2048;
    std::vector<double> grid(size_t(n) * n * 2);
    for (auto _ : state) {
        _rg6_FFTTransform(Grey().data(), n, n, kW, grid.data(), 0);
        _rg6_FFTTransformInverse(n, n, grid.data());
        benchmark::DoNotOptimize(grid.data());
    }
}
BENCHMARK(BM_FFT2048)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Canny(benchmark::State& state)
{
    std::vector<uint8_t> out(Grey().size());
    for (auto _ : state) {
        _rg6_CannyEdgeDetector(Grey().data(), kW, kH, kW, out.data(), kW, 1.0, 0.4, 0.8, 0);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Canny)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PhaseCorrelation(benchmark::State& state)
{
    const uint32_t n = 1024;
    const uint8_t* a = Grey().data();
    const uint8_t* b = Grey().data() + 7 * kW + 5;
    for (auto _ : state) {
        int32_t dx = 0, dy = 0;
        _rg6_DetermineImageTranslation(a, n, n, kW, b, n, n, kW, &dx, &dy, 0);
        benchmark::DoNotOptimize(dx);
    }
}
BENCHMARK(BM_PhaseCorrelation)->Unit(benchmark::kMillisecond)->Iterations(2);

// Radius 3; flags 1 extrapolates (the estimate the other side's method makes), 0 the isophote mean.
void Inpaint(benchmark::State& state, uint32_t flags)
{
    std::vector<uint8_t> out(Grey().size());
    const std::vector<uint8_t>& mask = Mask();
    for (auto _ : state) {
        _rg6_InpaintImage(Grey().data(), kInpaintW, kInpaintH, 1, kW, out.data(), kW, mask.data(), kW, 3, flags);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_InpaintExtrapolate(benchmark::State& state) { Inpaint(state, 1); }
void BM_InpaintIsophote(benchmark::State& state) { Inpaint(state, 0); }
BENCHMARK(BM_InpaintExtrapolate)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InpaintIsophote)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
