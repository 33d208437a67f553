// The push distortion: four quadrant warps around the target point.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>
#include <vector>

#include "rastergem_geometry.h"
#include "core/pool.h"
#include "core/thread_state.h"
#include "geometry/tests/geo_test_util.h"

using Rastergem::RGBQuad;

namespace {

// Tests set this bit to get the reference result without the pool; leaving it out is what sends
// the quadrants to the workers.
constexpr uint32_t kSingle = 0x100000;

// Runs one push that must succeed: return value 1 and last error 0. Rows are packed, so the stride
// is w * ch. The target point comes before the grab point, both as x, y. The checks are EXPECT, so
// the buffer is returned even after a failure.
std::vector<uint8_t> Push(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint32_t ch, int32_t tx,
                          int32_t ty, int32_t sx, int32_t sy, uint32_t flags, const RGBQuad* pal = nullptr,
                          uint32_t count = 0)
{
    // Prefilled with 0xEE so that pixels the push leaves unwritten differ from the source in the
    // comparisons.
    std::vector<uint8_t> dst(src.size(), 0xEE);
    const int32_t t[2] = {tx, ty}, s[2] = {sx, sy};
    EXPECT_EQ(_rg6_PushImage(src.data(), w, h, ch, w * ch, dst.data(), pal, count, t, s, flags), 1u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    return dst;
}

}  // namespace

TEST(PushImage, TargetShowsGrabPointAndFarPixelsStay)
{
    const uint32_t w = 60, h = 50;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(w * h * 3, 4);
    EXPECT_EQ(Push(src, w, h, 3, 20, 25, 20, 25, 0), src) << "S = T copies";
    for (uint32_t flags : {kSingle, kSingle | 2u}) {
        // |S - T| = 5, so D = 10: the square is x 10..29, y 15..34 (exclusive high sides 30, 35).
        const auto d = Push(src, w, h, 3, 20, 25, 23, 21, flags);
        // The offset is (3, -4), so the target (20, 25) must hold exactly what the source has at
        // (23, 21), with either value of bit 2.
        EXPECT_EQ(0, std::memcmp(&d[(25 * w + 20) * 3], &src[(21 * w + 23) * 3], 3)) << flags;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (x < 10 || x >= 30 || y < 15 || y >= 35)
                    ASSERT_EQ(0, std::memcmp(&d[(y * w + x) * 3], &src[(y * w + x) * 3], 3)) << x << "," << y;
        // The left and top edges of the square are not moved.
        EXPECT_EQ(0, std::memcmp(&d[(15 * w + 10) * 3], &src[(15 * w + 10) * 3], 3));
    }
    // Square wholly outside the image: nothing changes.
    EXPECT_EQ(Push(src, w, h, 3, -100, -100, -97, -104, kSingle), src);
}

TEST(PushImage, ClippedAtTheBorderAndHugePoints)
{
    const uint32_t w = 31, h = 17;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(w * h * 4, 8);
    // Rows are target x, y, then grab x, y. {30, 0, 40, -5} grabs from outside the 31 x 17 image,
    // and the last two rows have differences too large for int32_t, such as 5 - INT32_MIN.
    const int32_t pts[][4] = {{0, 0, 3, 2},      {30, 16, 25, 10}, {30, 0, 40, -5}, {15, 8, 15, 9},
                              {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, {5, 5, INT32_MIN, INT32_MAX}};
    for (const auto& p : pts)
        for (uint32_t flags : {kSingle, kSingle | 2u}) {
            const auto d = Push(src, w, h, 4, p[0], p[1], p[2], p[3], flags);
            // Only the first row has target x 0; its corner pixel must come from (3, 2). For the
            // other rows the success checks inside Push are the whole test.
            if (p[0] == 0) EXPECT_EQ(0, std::memcmp(&d[0], &src[(2 * w + 3) * 4], 4));
        }
}

TEST(PushImage, KeepAlphaAndPooled)
{
    geotest::ThreadsPerJob threads(4);
    const uint32_t w = 64, h = 48;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(w * h * 4, 6);
    for (uint32_t bicubic : {0u, 2u}) {
        const auto single = Push(src, w, h, 4, 30, 20, 36, 28, kSingle | bicubic | 1);
        // With flag bit 1, byte 3 of every pixel stays at its own place while the colours move.
        for (uint32_t i = 3; i < src.size(); i += 4) ASSERT_EQ(single[i], src[i]) << i;
        // A plain copy of the source would pass the alpha loop, so the push must also be seen to
        // change something.
        EXPECT_NE(single, src);
        EXPECT_EQ(Push(src, w, h, 4, 30, 20, 36, 28, bicubic | 1), single) << "pooled quadrants";
        const auto withAlpha = Push(src, w, h, 4, 30, 20, 36, 28, kSingle | bicubic);
        EXPECT_NE(withAlpha, single);
    }
}

namespace {
// Job record that also carries pointers to the test's own counters; the test keeps those alive
// until the holding thread is joined.
struct Blocker : Rastergem::CRGThreadData {
    std::atomic<int>* started = nullptr;
    std::atomic<bool>* release = nullptr;
};
// Occupies one worker until release is set. The downcast holds because every record queued with
// this function is a Blocker.
void HoldWorker(Rastergem::CRGThreadData* record)
{
    auto* b = static_cast<Blocker*>(record);
    ++*b->started;
    // Bounded: a push that never asks its callback fails the test instead of hanging it.
    for (int i = 0; i < 20000 && !b->release->load(); ++i) Rastergem::plat::SleepMs(1);
}
std::atomic<bool>* gRelease = nullptr;
std::atomic<int> gAsked{0};
// Frees the workers before answering 0; the queued quadrants could otherwise not start until the
// blockers reach their bound.
RGBOOL RG_CALL ReleaseAndStop(uint32_t, uint32_t, RGUserValue)
{
    ++gAsked;
    *gRelease = true;
    return 0;
}
}  // namespace

// The push reports only through the pool's wait: with every worker held, its
// quadrants wait in the queue and the waiting thread asks the callback; a 0
// answer gives 14 once the quadrants have run, and they run whole.
TEST(PushImage, CancelThroughThePoolsWaitGivesFourteenAfterTheQuadrants)
{
    geotest::ThreadsPerJob threads(4);
    Rastergem::ThreadPool* pool = Rastergem::GetThreadPool();
    ASSERT_TRUE(pool && pool->IsRunning());
    const uint32_t w = 64, h = 48;
    const std::vector<uint8_t> src = geotest::Noise<uint8_t>(w * h * 3, 8);
    // Computed with kSingle before the workers are held, as the expected image for the cancelled
    // push.
    const auto whole = Push(src, w, h, 3, 30, 20, 36, 28, kSingle);

    const uint32_t n = pool->WorkerCount();
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    // Sized once and never grown, so the addresses stored in records stay valid.
    std::vector<Blocker> blockers(n);
    std::vector<Rastergem::CRGThreadData*> records;
    for (Blocker& b : blockers) b.started = &started, b.release = &release, records.push_back(&b);
    // Started from a second thread, leaving this one free to push while the blockers hold on.
    std::thread holder([&] { pool->RunJobs(&HoldWorker, records.data(), records.size()); });
    for (int i = 0; i < 20000 && started.load() < int(n); ++i) Rastergem::plat::SleepMs(1);
    ASSERT_EQ(started.load(), int(n)) << "every worker held";

    gRelease = &release;
    gAsked = 0;
    std::vector<uint8_t> dst(src.size(), 0xEE);
    const int32_t t[2] = {30, 20}, g[2] = {36, 28};
    _rg6_SetCallback(&ReleaseAndStop, 0);
    const uint32_t ok = _rg6_PushImage(src.data(), w, h, 3, w * 3, dst.data(), nullptr, 0, t, g, 0);
    // Read straight after the push, before another library call is made.
    const uint32_t code = _rg6_GetLastError();
    _rg6_SetCallback(nullptr, 0);
    // If the callback was never asked, this still lets the blockers finish so the join can return.
    release = true;
    holder.join();
    EXPECT_EQ(ok, 0u);
    EXPECT_EQ(code, 14u);
    EXPECT_GE(gAsked.load(), 1);
    EXPECT_EQ(dst, whole) << "the quadrants ran to their end";
}

TEST(PushImage, OneChannel)
{
    const uint32_t w = 40, h = 30;
    std::vector<uint8_t> src(w * h);
    for (uint32_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i % 3);
    // Palette: black, white and a grey halfway; mixing black and white finds the grey.
    const RGBQuad pal[3] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}};
    const auto d = Push(src, w, h, 1, 20, 15, 22, 16, kSingle, pal, 3);
    // A value of 3 or more would index past the three palette entries.
    for (uint8_t v : d) ASSERT_LT(v, 3);
    EXPECT_EQ(d[15 * w + 20], src[16 * w + 22]);
    // Without a palette indices are moved, never mixed.
    const auto n = Push(src, w, h, 1, 20, 15, 22, 16, kSingle);
    for (uint8_t v : n) ASSERT_LT(v, 3);
    EXPECT_EQ(n[15 * w + 20], src[16 * w + 22]);
}

TEST(PushImage, BadArguments)
{
    std::vector<uint8_t> src(10 * 10 * 3, 1), dst(10 * 10 * 3, 2);
    const int32_t t[2] = {5, 5}, s[2] = {6, 6};
    // Each row breaks one argument: null source, null destination, 2 channels, stride 29 where 10
    // * 3 = 30 bytes are needed, null target, null grab point.
    struct Case {
        const void* s;
        void* d;
        uint32_t ch, stride;
        const int32_t *t, *g;
    } cases[] = {{nullptr, dst.data(), 3, 30, t, s}, {src.data(), nullptr, 3, 30, t, s},
                 {src.data(), dst.data(), 2, 30, t, s}, {src.data(), dst.data(), 3, 29, t, s},
                 {src.data(), dst.data(), 3, 30, nullptr, s}, {src.data(), dst.data(), 3, 30, t, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(_rg6_PushImage(c.s, 10, 10, c.ch, c.stride, c.d, nullptr, 0, c.t, c.g, 0), 0u);
        EXPECT_EQ(_rg6_GetLastError(), 5u);
    }
    // The source holds 1 and the destination 2, so this shows that the rejected calls wrote no
    // pixels.
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 2; }));
}
