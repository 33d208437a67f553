// Seam carving natively: one-thread and two-thread passes give the same bytes, the mask
// attracts and repels, edge-column seams, progress and cancellation, the two-thread pass's
// failures, no mutex left behind, the front end's codes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/platform.h"
#include "core/rand15.h"
#include "core/rgerrors.h"
#include "geometry/seam_carve.h"
#include "rastergem_core.h"
#include "rastergem_geometry.h"

using namespace Rastergem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Noise(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (auto& e : b) {
        seed = seed * 1103515245u + 12345u;
        e = uint8_t(seed >> 16);
    }
    return b;
}

struct Cancel {
    int calls = 0, allow = 0;
    static RGBOOL RG_CALL Callback(uint32_t, uint32_t, RGUserValue user)
    {
        auto* c = reinterpret_cast<Cancel*>(user);
        return ++c->calls <= c->allow;
    }
};

uint32_t Carve(const Bytes& in, uint32_t w, uint32_t h, uint32_t c, Bytes& out, int32_t delta, uint32_t flags,
               const uint8_t* mask = nullptr, uint32_t penalty = 0, uint32_t seed = 99)
{
    out.assign(size_t(w + delta) * c * h, 0);
    SeedRand15(seed);
    const RGBOOL ok = _rg6_SeamCarve(in.data(), w, h, c, w * c, mask, w, out.data(), (w + delta) * c, delta, penalty,
                                     flags);
    return ok ? 0 : _rg6_GetLastError();
}

// Mutexes, events and running threads of the platform layer: a carve, also a
// cancelled one or one whose worker failed to start, leaves none behind.
struct LiveObjects {
    uint64_t mutexes = plat::LiveMutexCount(), events = plat::LiveEventCount(), threads = plat::LiveThreadCount();
    void ExpectNoneLeft() const
    {
        EXPECT_EQ(plat::LiveMutexCount(), mutexes);
        EXPECT_EQ(plat::LiveEventCount(), events);
        EXPECT_EQ(plat::LiveThreadCount(), threads);
    }
};

}  // namespace

// With the generator fixed, both cost modes give identical bytes, also on flat images full
// of ties, for widths 4 to 1000.
TEST(SeamCarve, OneAndTwoThreadsGiveTheSameBytes)
{
    const LiveObjects before;
    for (uint32_t w : {3u, 4u, 5u, 7u, 16u, 61u, 1000u})
        for (bool flat : {false, true}) {
            const uint32_t h = w == 1000 ? 40 : 11, c = w % 2 ? 3 : 4;
            Bytes in = Noise(size_t(w) * h * c, w);
            if (flat) std::fill(in.begin(), in.end(), 40);
            // The final width stays above 3.
            const int32_t remove = w > 8 ? -int32_t(w / 4) : w > 4 ? -1 : 0, insert = int32_t(w > 8 ? w / 5 : 2);
            for (int32_t delta : {remove, insert}) {
                if (delta == 0) continue;
                Bytes one, two;
                ASSERT_EQ(Carve(in, w, h, c, one, delta, 1), 0u) << w << " " << delta;
                ASSERT_EQ(Carve(in, w, h, c, two, delta, 0), 0u) << w << " " << delta;
                EXPECT_EQ(one, two) << w << " " << delta << " flat " << flat;
            }
        }
    before.ExpectNoneLeft();
}

// The workers themselves (a carver that uses them on every width) give the calling
// thread's bytes on narrow images; through the export, rows wide enough for the workers
// give the bytes of the single-thread flag.
TEST(SeamCarve, WorkersOnEveryWidthAndWideRowsThroughTheExport)
{
    const LiveObjects before;
    for (uint32_t w : {3u, 5u, 16u, 61u, 1000u})
        for (int32_t delta : {-1, 2}) {
            if (w + delta <= 3) continue;
            const uint32_t h = 9, c = 3;
            const Bytes in = Noise(size_t(w) * h * c, w + 17);
            Bytes byMode[2];
            for (bool single : {true, false}) {
                Bytes& out = byMode[single];
                out.assign(size_t(w + delta) * c * h, 0);
                CRGSeamCarver carver(single);
                uint32_t code = 0;
                SeedRand15(5);
                EXPECT_TRUE(SeamCarveImpl(code, in.data(), w, h, c, w * c, nullptr, 0, out.data(), (w + delta) * c,
                                          delta, 0, 0, &carver)) << w << " " << code;
            }
            EXPECT_EQ(byMode[0], byMode[1]) << w << " " << delta;
        }
    // Widths that cross the carver's worker threshold during the operation, either way.
    for (int32_t delta : {-30, 30}) {
        const uint32_t w0 = delta < 0 ? 230 : 200, h0 = 70;
        const Bytes in = Noise(size_t(w0) * h0 * 3, 29);
        Bytes byMode[2];
        for (bool single : {true, false}) {
            Bytes& out = byMode[single];
            out.assign(size_t(w0 + delta) * 3 * h0, 0);
            CRGSeamCarver carver(single, 215);
            uint32_t code = 0;
            SeedRand15(8);
            EXPECT_TRUE(SeamCarveImpl(code, in.data(), w0, h0, 3, w0 * 3, nullptr, 0, out.data(), (w0 + delta) * 3, delta,
                                      50, 0, &carver)) << code;
        }
        EXPECT_EQ(byMode[0], byMode[1]) << delta;
    }
    const uint32_t w = kSeamWorkerMinWidth + 4, h = uint32_t(kSeamWorkerMinPixels / kSeamWorkerMinWidth) + 8, c = 4;
    const Bytes in = Noise(size_t(w) * h * c, 3);
    for (int32_t delta : {-3, 2}) {
        Bytes one, two;
        ASSERT_EQ(Carve(in, w, h, c, one, delta, 1), 0u) << delta;
        ASSERT_EQ(Carve(in, w, h, c, two, delta, 0), 0u) << delta;
        EXPECT_EQ(one, two) << delta;
    }
    before.ExpectNoneLeft();
}

// 128 everywhere is no mask; a band of 0 draws the seams into it, a band of 255 keeps them out.
TEST(SeamCarve, MaskBiasAttractsAndRepels)
{
    const uint32_t w = 40, h = 20, c = 3;
    const Bytes in = Noise(size_t(w) * h * c, 5);
    Bytes plain, neutral;
    const Bytes grey(size_t(w) * h, 128);
    ASSERT_EQ(Carve(in, w, h, c, plain, -6, 0), 0u);
    ASSERT_EQ(Carve(in, w, h, c, neutral, -6, 0, grey.data()), 0u);
    EXPECT_EQ(plain, neutral);
    // Columns 10..15 of the source are marked with a colour nothing else has.
    Bytes marked = in;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) marked[(y * w + x) * c] = uint8_t(x >= 10 && x < 16 ? 255 : marked[(y * w + x) * c] & 0x7F);
    auto bandPixelsLeft = [&](const Bytes& out, uint32_t ow) {
        int n = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < ow; ++x) n += out[(y * ow + x) * c] >= 0xF0;
        return n;
    };
    Bytes attract(size_t(w) * h, 128), repel(size_t(w) * h, 128), out;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 10; x < 16; ++x) attract[y * w + x] = 0, repel[y * w + x] = 255;
    ASSERT_EQ(Carve(marked, w, h, c, out, -6, 0, attract.data()), 0u);
    EXPECT_EQ(bandPixelsLeft(out, w - 6), 0) << "every seam went through the band";
    ASSERT_EQ(Carve(marked, w, h, c, out, -6, 0, repel.data()), 0u);
    EXPECT_EQ(bandPixelsLeft(out, w - 6), int(6 * h)) << "no seam touched the band";
}

// Seams along the first and the last column (the only flat columns of a noisy image).
TEST(SeamCarve, EdgeColumnSeams)
{
    const uint32_t w = 12, h = 9, c = 3;
    for (uint32_t edge : {0u, w - 1}) {
        Bytes in = Noise(size_t(w) * h * c, 17);
        // A steep ramp everywhere but a flat strip of two columns at the edge.
        auto ramp = [](uint32_t x) { return uint8_t(20 * x + 5); };
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t k = 0; k < c; ++k) {
                    uint8_t& v = in[(y * w + x) * c + k];
                    const bool strip = edge == 0 ? x < 2 : x >= w - 2;
                    v = strip ? 100 : ramp(x);
                }
        Bytes out;
        ASSERT_EQ(Carve(in, w, h, c, out, -1, 1), 0u);
        // Every row lost one pixel of the strip: the strip is one pixel wide, the rest kept.
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = &out[y * (w - 1) * c];
            if (edge == 0) {
                EXPECT_EQ(row[0], 100) << y;
                EXPECT_EQ(row[c], ramp(2)) << y;
            } else {
                EXPECT_EQ(row[(w - 2) * c], 100) << y;
                EXPECT_EQ(row[(w - 3) * c], ramp(w - 3)) << y;
            }
        }
    }
}

TEST(SeamCarve, ProgressPerSeamAndCancelLeavesTheOutput)
{
    const uint32_t w = 30, h = 10, c = 3;
    const Bytes in = Noise(size_t(w) * h * c, 3);
    const LiveObjects before;
    for (uint32_t flags : {0u, 1u}) {
        Cancel all;
        all.allow = 100;
        _rg6_SetCallback(&Cancel::Callback, reinterpret_cast<RGUserValue>(&all));
        Bytes out;
        ASSERT_EQ(Carve(in, w, h, c, out, 5, flags), 0u);
        EXPECT_EQ(all.calls, 5);
        Cancel some;
        some.allow = 2;
        _rg6_SetCallback(&Cancel::Callback, reinterpret_cast<RGUserValue>(&some));
        EXPECT_EQ(Carve(in, w, h, c, out, -5, flags), kRgCancelled);
        EXPECT_EQ(some.calls, 3);
        EXPECT_EQ(out, Bytes(out.size(), 0)) << "nothing written";
        _rg6_SetCallback(nullptr, 0);
    }
    before.ExpectNoneLeft();
}

// A worker that cannot be started gives 17 at once (the other is ended);
// nothing is written and no mutex stays.
TEST(SeamCarve, WorkerStartFailure)
{
    const uint32_t w = 20, h = 8, c = 3;
    const Bytes in = Noise(size_t(w) * h * c, 8);
    const LiveObjects before;
    // The first worker (right), or the second after the first started (both are started once
    // for the operation).
    for (int after : {0, 1}) {
        Bytes out(size_t(w - 3) * c * h, 0);
        CRGSeamCarver carver(false);
        carver.failThreadStartAfter = after;
        uint32_t code = 0;
        EXPECT_FALSE(SeamCarveImpl(code, in.data(), w, h, c, w * c, nullptr, 0, out.data(), (w - 3) * c, -3, 0, 0,
                                   &carver));
        EXPECT_EQ(code, kRgOperationFailed) << after;
        EXPECT_EQ(out, Bytes(out.size(), 0)) << after;
    }
    before.ExpectNoneLeft();
}

// A worker held up right after it says it is ready still runs the first job, which the
// calling thread gives it at that moment (it used to take that job for one already seen, and
// the carve never ended).
TEST(SeamCarve, FirstJobGivenAsAWorkerStarts)
{
    const uint32_t w = 40, h = 12, c = 3;
    const Bytes in = Noise(size_t(w) * h * c, 4);
    Bytes plain;
    ASSERT_EQ(Carve(in, w, h, c, plain, -4, 1), 0u);
    const LiveObjects before;
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 3000 && !ended.load(); ++i) plat::SleepMs(10);
        if (!ended.load()) {
            std::fprintf(stderr, "the two-thread carve did not end\n");
            std::_Exit(1);
        }
    });
    CRGSeamCarver carver(false);
    carver.workerReadyDelayMs = 30;
    Bytes out(size_t(w - 4) * c * h, 0);
    uint32_t code = 0;
    SeedRand15(99);
    const bool ok =
        SeamCarveImpl(code, in.data(), w, h, c, w * c, nullptr, 0, out.data(), (w - 4) * c, -4, 0, 0, &carver);
    ended.store(true);
    watchdog.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(out, plain);
    before.ExpectNoneLeft();
}

TEST(SeamCarve, PixelEnergyAndCostRules)
{
    SeamBuffers b;
    b.width = 3, b.height = 3, b.stride = 3, b.channels = 3;
    b.image.assign(27, 0);
    // A single bright pixel in the middle: its neighbours see it, it sees nothing (symmetric).
    for (int k = 0; k < 3; ++k) b.image[(1 * 3 + 1) * 3 + k] = 90;
    EXPECT_EQ(CRGSeamCarver::PixelEnergy(b, 1, 1), 0);
    EXPECT_EQ(CRGSeamCarver::PixelEnergy(b, 0, 1), (180 + 0) * 3 / 3);  // gx = -2 x 90
    EXPECT_EQ(CRGSeamCarver::PixelEnergy(b, 0, 0), (90 + 90) * 3 / 3);  // corner: R and B replicated
    EXPECT_EQ(CRGSeamCarver::PixelEnergy(b, -1, 0), 0);
    EXPECT_EQ(CRGSeamCarver::PixelEnergy(b, 3, 0), 0);
    // Cost: columns 0 and w-1 take the least of their two neighbours; ties of FindSeam.
    b.energy = {5, 1, 5, 1, 9, 1, 3, 3, 3};
    b.cost.assign(9, 0);
    CRGSeamCarver carver(true);
    ASSERT_EQ(carver.ComputeCost(b), 0u);
    EXPECT_EQ(b.cost, (std::vector<int32_t>{5, 1, 5, 2, 10, 2, 5, 5, 5}));
    std::vector<int32_t> seam(3);
    SeedRand15(1);
    ASSERT_EQ(carver.FindSeam(b, seam), 0u);
    EXPECT_EQ(seam[2], 0);  // the leftmost least of the last row
    // Row 1 from x = 0: left missing, mid 2 below right 10: x stays; row 0: 5 vs 1: right.
    EXPECT_EQ(seam[1], 0);
    EXPECT_EQ(seam[0], 1);
    SeamBuffers small = b;
    small.width = 2;
    EXPECT_EQ(carver.ComputeCost(small), kRgBadParameter);
    EXPECT_EQ(carver.ComputeCostTwoThreads(small), kRgBadParameter);
}

TEST(SeamCarve, FrontEndCodes)
{
    const uint32_t w = 10, h = 6, c = 3;
    const Bytes in = Noise(size_t(w) * h * c, 1);
    Bytes out(size_t(w + 4) * c * h, 0);
    auto run = [&](const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                   uint8_t* dst, uint32_t outStride, int32_t delta, const uint8_t* mask = nullptr, uint32_t ms = 0) {
        return _rg6_SeamCarve(src, width, height, channels, stride, mask, ms, dst, outStride, delta, 0, 1)
                   ? 0u
                   : _rg6_GetLastError();
    };
    EXPECT_EQ(run(nullptr, w, h, c, w * c, out.data(), w * c, -1), kRgBadParameter);
    EXPECT_EQ(run(in.data(), w, h, c, w * c, nullptr, w * c, -1), kRgBadParameter);
    for (uint32_t ch : {0u, 1u, 2u, 5u}) EXPECT_EQ(run(in.data(), w, h, ch, w * 4, out.data(), w * 4, -1), kRgBadParameter);
    EXPECT_EQ(run(in.data(), 2, h, c, w * c, out.data(), w * c, 2), kRgBadParameter);
    EXPECT_EQ(run(in.data(), w, 2, c, w * c, out.data(), w * c, -1), kRgBadParameter);
    EXPECT_EQ(run(in.data(), w, h, c, w * c, out.data(), w * c, -6), 0u);  // final width 4 is fine
    EXPECT_EQ(run(in.data(), w, h, c, w * c, out.data(), w * c, -7), kRgBadParameter);  // final width 3
    EXPECT_EQ(run(in.data(), w, h, c, w * c, out.data(), w * c, -10), kRgBadParameter);
    EXPECT_EQ(run(in.data(), w, h, c, w * c, out.data(), w * c, INT32_MIN), kRgBadParameter);
    EXPECT_EQ(run(in.data(), w, h, c, w * c - 1, out.data(), w * c, -1), kRgBadParameter);
    EXPECT_EQ(run(in.data(), w, h, c, w * c, out.data(), (w + 2) * c - 1, 2), kRgBadParameter);
    EXPECT_EQ(run(in.data(), w, h, c, w * c, const_cast<uint8_t*>(in.data()), w * c, -1), kRgBadParameter);
    EXPECT_EQ(run(in.data(), w, h, c, w * c, out.data(), w * c, -1, in.data(), w - 1), kRgBadParameter);
    // Heights near 2^31 with honest strides: the working buffers are refused, not attempted.
    EXPECT_EQ(run(in.data(), w, 0x7FFFFFF0u, c, w * c, out.data(), w * c, -1), kRgOutOfMemory);
    // Zero change: the rows copied, the padding of the output kept.
    Bytes padded(size_t(w * c + 5) * h, 0xEE);
    EXPECT_EQ(run(in.data(), w, h, c, w * c, padded.data(), w * c + 5, 0), 0u);
    for (uint32_t y = 0; y < h; ++y) {
        EXPECT_EQ(std::memcmp(&padded[y * (w * c + 5)], &in[y * w * c], w * c), 0);
        EXPECT_EQ(padded[y * (w * c + 5) + w * c], 0xEE);
    }
    // A carved output leaves its padding alone too.
    Bytes padOut(size_t((w - 2) * c + 3) * h, 0xEE);
    EXPECT_EQ(run(in.data(), w, h, c, w * c, padOut.data(), (w - 2) * c + 3, -2), 0u);
    for (uint32_t y = 0; y < h; ++y) EXPECT_EQ(padOut[y * ((w - 2) * c + 3) + (w - 2) * c], 0xEE);
}

// The bytes the PE test expects of the DLL, each run on a fresh thread (generator state 1).
namespace {
Bytes PinFixture(bool ties)
{
    const uint32_t w = 40, h = 20;
    Bytes in(size_t(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t k = 0; k < 3; ++k)
                in[(y * w + x) * 3 + k] =
                    ties ? uint8_t(((x + y) & 1) ? 200 - 40 * k : 30 + 10 * k) : uint8_t((x * 131 + y * 71 + k * 57) * 2654435761u >> 24);
    return in;
}
}  // namespace

TEST(SeamCarve, PinsForThePeTest)
{
    uint64_t h = 1469598103934665603ull;
    for (bool ties : {false, true})
        for (int32_t delta : {-7, 5})
            for (uint32_t flags : {0u, 1u}) {
                Bytes out(size_t(40 + delta) * 3 * 20);
                std::thread t([&] {
                    const Bytes in = PinFixture(ties);
                    ASSERT_TRUE(_rg6_SeamCarve(in.data(), 40, 20, 3, 120, nullptr, 0, out.data(), (40 + delta) * 3,
                                               delta, 200, flags));
                });
                t.join();
                for (uint8_t v : out) h = (h ^ v) * 1099511628211ull;
            }
    EXPECT_EQ(h, 1359093047766322675ull) << h;
}

// Hash pins of the carved bytes: both directions, 3 and 4 channels, with and without a
// mask and a penalty, noise and flat (tie) images, wide enough for many seams; the
// calling thread alone and the two workers on every width give these same bytes.
TEST(SeamCarve, PinnedBytesForOneThreadAndTheWorkers)
{
    struct Case {
        uint32_t w, h, c;
        int32_t delta;
        bool masked, flat;
        uint32_t penalty;
    };
    const Case cases[] = {
        {257, 41, 3, -60, false, false, 0}, {257, 41, 4, 45, false, false, 300}, {130, 77, 3, -40, true, false, 0},
        {130, 77, 4, 33, true, false, 40},  {96, 30, 3, -20, false, true, 0},    {96, 30, 3, 25, false, true, 65535},
        {6, 50, 4, -2, false, false, 0},    {5, 64, 3, 9, true, false, 7},
        // Several row blocks on rows narrower than a block, and rows past the 32-bit-safe height.
        {7, 150, 3, -2, false, false, 0},   {9, 200, 4, 3, true, false, 90},  {70, 130, 3, -5, false, true, 0},
        {129, 65, 4, 6, false, false, 0},   {12, 22001, 3, -2, true, false, 0},
    };
    uint64_t hash = 1469598103934665603ull;
    const LiveObjects before;
    for (const Case& k : cases) {
        Bytes in = Noise(size_t(k.w) * k.h * k.c, k.w * 31 + k.h);
        if (k.flat)
            for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(60 + (i / k.c / k.w % 7 == 3 ? 90 : 0));
        Bytes mask(size_t(k.w) * k.h);
        for (uint32_t y = 0; y < k.h; ++y)
            for (uint32_t x = 0; x < k.w; ++x) mask[y * k.w + x] = uint8_t((x * 7 + y * 3) % 256);
        Bytes byMode[2];
        for (bool single : {true, false}) {
            Bytes& out = byMode[single];
            out.assign(size_t(k.w + k.delta) * k.c * k.h, 0);
            CRGSeamCarver carver(single, 0);
            uint32_t code = 0;
            SeedRand15(11);
            EXPECT_TRUE(SeamCarveImpl(code, in.data(), k.w, k.h, k.c, k.w * k.c, k.masked ? mask.data() : nullptr, k.w,
                                      out.data(), (k.w + k.delta) * k.c, k.delta, uint16_t(k.penalty), 0, &carver))
                << k.w << " " << k.delta << " " << code;
        }
        EXPECT_EQ(byMode[0], byMode[1]) << k.w << " " << k.delta;
        for (uint8_t v : byMode[1]) hash = (hash ^ v) * 1099511628211ull;
    }
    before.ExpectNoneLeft();
    EXPECT_EQ(hash, 16726437667660331255ull) << hash;
}

// Hash pins through the export on rows of a thousand pixels and more, where the flag decides
// the mode: both directions, 3 and 4 channels, with and without a mask and a penalty.
TEST(SeamCarve, PinnedBytesOfTheExportOnWideRows)
{
    struct Case {
        uint32_t w, h, c;
        int32_t delta;
        bool masked;
        uint32_t penalty;
    };
    const Case cases[] = {
        {1300, 60, 3, -130, false, 0}, {1300, 60, 4, 130, true, 500}, {2100, 37, 4, -210, true, 0},
        {2100, 37, 3, 210, false, 0},
    };
    uint64_t hash = 1469598103934665603ull;
    const LiveObjects before;
    for (const Case& k : cases) {
        const Bytes in = Noise(size_t(k.w) * k.h * k.c, k.w + k.h);
        Bytes mask(size_t(k.w) * k.h);
        for (uint32_t y = 0; y < k.h; ++y)
            for (uint32_t x = 0; x < k.w; ++x) mask[y * k.w + x] = uint8_t((x * 5 + y * 11) % 256);
        Bytes byMode[2];
        for (uint32_t flags : {1u, 0u})
            ASSERT_EQ(Carve(in, k.w, k.h, k.c, byMode[flags], k.delta, flags, k.masked ? mask.data() : nullptr,
                            k.penalty, 21), 0u) << k.w << " " << k.delta;
        EXPECT_EQ(byMode[0], byMode[1]) << k.w << " " << k.delta;
        for (uint8_t v : byMode[0]) hash = (hash ^ v) * 1099511628211ull;
    }
    before.ExpectNoneLeft();
    EXPECT_EQ(hash, 7863359519761373150ull) << hash;
}
