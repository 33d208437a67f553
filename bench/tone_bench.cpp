// Grey conversion, error diffusion and quantisation on one 6000 x 4000 image.
// Each case names the OpenCV or PIL call that bench/tone.py times for the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "rastergem_core.h"
#include "rastergem_tone.h"

namespace {
constexpr uint32_t W = 6000, H = 4000;

// A smooth picture with texture: r follows x, g follows y, b a diagonal pattern
// (bench/tone.py makes the same one).
const std::vector<uint8_t>& Rgb()
{
    static const std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v(size_t(W) * H * 3);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                uint8_t* p = &v[(size_t(y) * W + x) * 3];
                p[0] = uint8_t(x * 255 / (W - 1));
                p[1] = uint8_t(y * 255 / (H - 1));
                p[2] = uint8_t((x + y) * 7 + (x * y >> 9));
            }
        return v;
    }();
    return img;
}

const std::vector<uint8_t>& Rgba()
{
    static const std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v(size_t(W) * H * 4);
        for (size_t i = 0; i < size_t(W) * H; ++i) {
            for (int c = 0; c < 3; ++c) v[4 * i + c] = Rgb()[3 * i + c];
            v[4 * i + 3] = 255;
        }
        return v;
    }();
    return img;
}

void Grey(benchmark::State& st)  // cv2.cvtColor(RGB2GRAY), PIL convert("L")
{
    std::vector<uint8_t> out(size_t(W) * H);
    for (auto _ : st) _rg6_ImageToGrayScaleSingle(Rgb().data(), W, H, 3, W * 3, out.data(), W, 0);
    benchmark::DoNotOptimize(out.data());
}

void ErrorDiffusion(benchmark::State& st)  // PIL quantize(palette=..., dither=FLOYDSTEINBERG)
{
    std::vector<uint8_t> pal(1024), out(size_t(W) * H);
    uint32_t count = 0;
    _rg6_Get8BitPaletteFromRGB(Rgb().data(), W, H, W * 3, 256, pal.data(), &count, 0);
    for (auto _ : st) _rg6_RGBTo8BitDithered(Rgb().data(), W, H, W * 3, out.data(), W, count, pal.data(), 1, 255, 0);
    benchmark::DoNotOptimize(out.data());
}

void CubePalette(benchmark::State& st)  // PIL quantize(256, MEDIANCUT, no dither): palette and mapping
{
    std::vector<uint8_t> pal(1024), out(size_t(W) * H);
    for (auto _ : st) _rg6_QuantizeRGBTo8Bit(Rgb().data(), W, H, W * 3, out.data(), W, 256, pal.data(), 0, 0, 0);
    benchmark::DoNotOptimize(out.data());
}

void MedianCut(benchmark::State& st)  // PIL quantize(256, MEDIANCUT, no dither) of the RGB image
{
    std::vector<uint8_t> pal(1024), out(size_t(W) * H);
    uint32_t count = 0;
    for (auto _ : st)
        _rg6_QuantizeRGBATo8Bit(Rgba().data(), W, H, W * 4, out.data(), W, 256, pal.data(), 0, &count, 0);
    benchmark::DoNotOptimize(out.data());
}
}  // namespace

BENCHMARK(Grey)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ErrorDiffusion)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(CubePalette)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(MedianCut)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    // The worker pool on every processor, as a host program sets it up.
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
