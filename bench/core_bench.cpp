// Row converters and channel operations on one 6000 x 4000 RGB image. Each case
// names the OpenCV call that bench/core.py times for the same work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "colour/colour_ops.h"
#include "core/convert_rows.h"
#include "core/frame.h"
#include "core/imgutil.h"

using namespace Rastergem;

namespace {
// Times row converters and channel operations on one thread of calls over a shared pseudo-random
// image of 72,000,000 bytes. The cases allocate their buffers before the timed loop, so only the
// conversion is repeated in it. Cases with a separate output read the shared image directly, apart
// from the merge, which uses a constant plane; the flips work on a private copy.
constexpr uint32_t W = 6000, H = 4000;

// Built on the first call and handed out as const, so no case can change the input of another.
const std::vector<uint8_t>& Rgb()
{
    static const std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v(size_t(W) * H * 3);
        uint32_t s = 12345;
        // The generator wraps modulo 2^32. The top byte is used because the low bits of such a
        // generator repeat after short periods.
        for (auto& b : v) b = uint8_t((s = s * 1103515245u + 12345u) >> 24);
        return v;
    }();
    return img;
}

void SwapRB(benchmark::State& st)  // cv2.cvtColor(RGB2BGR)
{
    std::vector<uint8_t> out(Rgb().size());
    uint32_t ignored = 0;
    for (auto _ : st)
        for (uint32_t y = 0; y < H; ++y)
            SwapRedBlueRow(ignored, Rgb().data() + size_t(y) * W * 3, out.data() + size_t(y) * W * 3, W);
    // Makes the result count as used, so the compiler cannot drop the work as dead.
    benchmark::DoNotOptimize(out.data());
}

void RgbToRgba(benchmark::State& st)  // cv2.cvtColor(RGB2RGBA)
{
    std::vector<uint8_t> out(size_t(W) * H * 4);
    uint32_t code = 0;
    for (auto _ : st) RGBToRGBAImpl(code, Rgb().data(), W, H, W * 3, W * 4, 255, out.data());
    benchmark::DoNotOptimize(out.data());
}

void DibRowsToRgb(benchmark::State& st)  // cv2.flip(cv2.cvtColor(BGR2RGB), 0)
{
    std::vector<uint8_t> out(Rgb().size());
    for (auto _ : st)
        for (uint32_t y = 0; y < H; ++y)
            DIBBitsToRGB(Rgb().data() + size_t(y) * W * 3, out.data() + size_t(H - 1 - y) * W * 3, W, 24, nullptr,
                         nullptr, false, 0, false);
    benchmark::DoNotOptimize(out.data());
}

void Split(benchmark::State& st)  // cv2.split
{
    std::vector<uint8_t> p0(size_t(W) * H), p1(p0.size()), p2(p0.size());
    uint8_t* planes[3] = {p0.data(), p1.data(), p2.data()};
    CRGImgUtilT<uint8_t> u;
    for (auto _ : st) u.SplitImage(Rgb().data(), W, H, 3, W * 3, planes, W);
    benchmark::DoNotOptimize(p2.data());
}

void Combine(benchmark::State& st)  // cv2.merge
{
    std::vector<uint8_t> p(size_t(W) * H, 7), out(Rgb().size());
    // One plane serves as all three channels, so this case reads less distinct memory than a merge
    // of separate planes.
    const uint8_t* planes[3] = {p.data(), p.data(), p.data()};
    CRGImgUtilT<uint8_t> u;
    for (auto _ : st) u.CombineImageChannels(planes, W, H, 3, W, out.data(), W * 3);
    benchmark::DoNotOptimize(out.data());
}

void CopyChannel(benchmark::State& st)  // cv2.extractChannel
{
    std::vector<uint8_t> out(size_t(W) * H);
    CRGImgUtilT<uint8_t> u;
    for (auto _ : st) u.CopyImageChannel(Rgb().data(), W, H, 3, W * 3, 1, out.data(), W);
    benchmark::DoNotOptimize(out.data());
}

void FlipLeftRight(benchmark::State& st)  // cv2.flip(img, 1), in place here
{
    // Each iteration flips the previous result, so the picture alternates between mirrored and
    // original while the amount of work stays the same.
    std::vector<uint8_t> img = Rgb();
    CRGImgUtilT<uint8_t> u;
    for (auto _ : st) u.HorizontalFlipImage(img.data(), W, H, 3, W * 3);
    benchmark::DoNotOptimize(img.data());
}

void FlipTopBottom(benchmark::State& st)  // cv2.flip(img, 0), in place here
{
    std::vector<uint8_t> img = Rgb();
    uint32_t code = 0;
    for (auto _ : st) VerticalFlipImageImpl(code, img.data(), W * 3, H);
    benchmark::DoNotOptimize(img.data());
}
}  // namespace

// The library picks the iteration count so that each case runs for at least about a second.
BENCHMARK(SwapRB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(RgbToRgba)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DibRowsToRgb)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Split)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Combine)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CopyChannel)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FlipLeftRight)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FlipTopBottom)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
