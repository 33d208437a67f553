// The thread's displacement-transform list and the pass through it: list
// rules, codes, per-thread lists, progress and cancellation. The mapping
// formulas and sampling taps are checked by transforms_check.py.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/thread_state.h"
#include "geometry/tests/geo_test_util.h"
#include "rastergem_core.h"
#include "rastergem_geometry.h"

namespace {

// Passed in the flags for the single-thread pass that pooled passes are compared with.
constexpr uint32_t kSingle = 0x100000;

// The list lives in the thread's state and outlasts a test, so it is emptied on both sides. A
// failed ASSERT returns early, and the destructor still clears the list then.
struct ListGuard {
    ListGuard() { _rg6_ClearAllTransforms(); }
    ~ListGuard() { _rg6_ClearAllTransforms(); }
};

size_t ListSize() { return Rastergem::GetThreadState()->transforms.size(); }

// Runs one pass over tightly packed rows. The output starts as `fill`, so bytes the pass leaves
// alone can be recognised afterwards. The background has four values, enough for up to four
// channels. A failure shows only through `ok` or the last error, so callers that expect one must
// ask for it.
std::vector<uint8_t> Pass(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint32_t ch, uint32_t mode,
                          uint32_t flags, uint8_t fill = 0x33, uint32_t* ok = nullptr)
{
    std::vector<uint8_t> out(src.size(), fill);
    const uint8_t bg[4] = {250, 5, 128, 9};
    const uint32_t r = _rg6_TransformProcess(src.data(), w, h, ch, w * ch, out.data(), w * ch, mode, bg, flags);
    if (ok) *ok = r;
    return out;
}

// Reports no source for any position but still stores -5, which lets the dimensions test see that
// refused positions are counted.
int32_t RG_CALL Refuse(double, double, double* sx, double* sy, RGUserValue)
{
    *sx = -5;
    *sy = -5;
    return 0;
}

// Atomic because the pooled pass calls Mirror from several threads at once.
std::atomic<int> gCalls{0};
// The user value carries the image width: with 20, x = 0 maps to 19 and x = 19 to 0.
int32_t RG_CALL Mirror(double x, double y, double* sx, double* sy, RGUserValue user)
{
    ++gCalls;
    *sx = double(user) - 1 - x;
    *sy = y;
    return 1;
}

RGBOOL RG_CALL StopAtThird(uint32_t done, uint32_t, RGUserValue calls)
{
    // The count goes up before the comparison, so calls one and two return true and the third
    // returns false, which cancels. The user value is the address of the caller's int, which must
    // live as long as the callback is set.
    return ++*reinterpret_cast<int*>(calls) < 3 && done < 1000000;
}

}  // namespace

TEST(Transforms, EmptyListDimensionsAndCopies)
{
    ListGuard g;
    double v[4] = {-1, -1, -1, -1};
    EXPECT_EQ(_rg6_GetTransformDimensions(10, 5, &v[0], &v[1], &v[2], &v[3]), 1u);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 9);
    EXPECT_EQ(v[3], 4);
    // With a width of 0 there is no pixel to widen the range: the minima come back as the size
    // itself, 0 and 5, and the maxima as 0.
    EXPECT_EQ(_rg6_GetTransformDimensions(0, 5, &v[0], &v[1], &v[2], &v[3]), 1u);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], 0);
    const auto src = geotest::Noise<uint8_t>(23 * 17 * 3, 3);
    // With no transforms each pixel maps to itself, so these modes must reproduce the source
    // exactly, with no rounding loss from interpolation.
    for (uint32_t mode : {0u, 1u, 2u, 8u, 9u, 10u}) EXPECT_EQ(Pass(src, 23, 17, 3, mode, kSingle), src) << mode;
    EXPECT_EQ(Pass(src, 23, 17, 3, 3, kSingle), std::vector<uint8_t>(src.size(), 0x33)) << "interpolation 3 writes nothing";
}

// A refused add must return 0, set its code and leave no half-made entry in the list. Zero noise
// scales give code 1, the other refusals here code 5.
TEST(Transforms, AddingCodesLeaveTheListAsItWas)
{
    ListGuard g;
    const uint8_t map[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers; the bump map
        // therefore has to come in as an argument.
        uint32_t (*add)(const uint8_t*);
        uint32_t code;
    } cases[] = {
        {"spin radius 0", [](const uint8_t*) { return _rg6_AddSpinTransform(10, 10, 0, 30, 0, 0); }, 5},
        {"spin size 0", [](const uint8_t*) { return _rg6_AddSpinTransform(0, 10, 3, 30, 0, 0); }, 5},
        {"marble y scale 0", [](const uint8_t*) { return _rg6_AddMarbleTransform(10, 10, 1, 4, 0); }, 1},
        {"perlin x scale 0", [](const uint8_t*) { return _rg6_AddPerlinDisplacementTransform(10, 10, 1, 0, 4); }, 1},
        {"zigzag count 4 on 3 wide", [](const uint8_t*) { return _rg6_AddZigZagTransform(3, 10, 10, 4, 0); }, 5},
        {"zigzag count -1", [](const uint8_t*) { return _rg6_AddZigZagTransform(30, 10, 10, -1, 1); }, 5},
        {"bump null", [](const uint8_t*) { return _rg6_AddBumpMapDisplacementTransform(10, 10, 1, nullptr, 2, 2); }, 5},
        {"bump 0 high", [](const uint8_t* m) { return _rg6_AddBumpMapDisplacementTransform(10, 10, 1, m, 2, 0); }, 5},
        {"user null", [](const uint8_t*) { return _rg6_AddUserTransform(10, 10, nullptr, 0); }, 5},
        {"glass block 0 wide", [](const uint8_t*) { return _rg6_AddGlassBlockTransform(10, 10, 0, 4, 1, 1, 0, 0.5, 8, 1); }, 5},
        {"glass block too many blocks",
         [](const uint8_t*) { return _rg6_AddGlassBlockTransform(100000, 100000, 1, 1, 0, 0, 0, 0.5, 8, 1); }, 5},
        {"ellipse mode -1", [](const uint8_t*) { return _rg6_AddEllipticalTransform(10, 10, 3, 3, 0, 0, -1); }, 5},
        {"wow radius 0", [](const uint8_t*) { return _rg6_AddWowTransform(10, 10, 0, 1); }, 5},
        {"lens size 0", [](const uint8_t*) { return _rg6_AddLensTransform(10, 0, 3, 0, 0); }, 5},
        {"pinch radius 0", [](const uint8_t*) { return _rg6_AddPinchTransform(10, 10, 0, 3, 0, 0); }, 5},
        {"spin wave radius 0", [](const uint8_t*) { return _rg6_AddSpinWaveTransform(10, 10, 0, 3, 1, 0, 0); }, 5},
        {"random size 0", [](const uint8_t*) { return _rg6_AddRandomTransform(0, 0, 3); }, 5},
        {"polygon null", [](const uint8_t*) { return _rg6_AddPolygonTransform(10, 10, nullptr, 4, 0); }, 5},
    };
    // Millions of points: refused at once, not wrapped.
    std::vector<int32_t> many(2 * 3000000);
    // The points form one circle: 3000000 steps of 2.0944e-6 make about 6.2832, a full turn. The
    // radius of 1e9 keeps every coordinate inside int32, so the count is what this case tests.
    for (size_t i = 0; i < many.size() / 2; ++i) {
        const double a = double(i) * 2.0944e-6;
        many[2 * i] = int32_t(1e9 * std::cos(a));
        many[2 * i + 1] = int32_t(1e9 * std::sin(a));
    }
    EXPECT_EQ(_rg6_AddPolygonTransform(10, 10, many.data(), 3000000, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Two points enclose no area, so they are refused as well.
    EXPECT_EQ(_rg6_AddPolygonTransform(10, 10, many.data(), 2, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Coordinates near the int32 limits: only the image's rows are scan-converted.
    const int32_t huge[8] = {-2147483647, -2147483647, 2147483647, -2147483647, 2147483647, 2147483647,
                             -2147483647, 2147483647};
    EXPECT_EQ(_rg6_AddPolygonTransform(10, 10, huge, 4, 2), 1u);
    // The accepted polygon has to go, since the loop below expects an empty list after each
    // refusal.
    _rg6_ClearAllTransforms();
    for (const Case& c : cases) {
        EXPECT_EQ(c.add(map), 0u) << c.name;
        EXPECT_EQ(_rg6_GetLastError(), c.code) << c.name;
        EXPECT_EQ(ListSize(), 0u) << c.name;
    }
    EXPECT_EQ(_rg6_AddSpinTransform(10, 10, 4, 0, 0, 0), 1u) << "a zero angle is accepted";
    // The refusals above ended with code 5; after an accepted add the last error must read 0.
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_EQ(_rg6_AddZigZagTransform(30, 10, 10, 15, 0), 1u) << "period 2";
    EXPECT_EQ(_rg6_AddBumpMapDisplacementTransform(10, 10, 1, map, 2, 2), 1u);
    EXPECT_EQ(ListSize(), 3u);
    _rg6_ClearAllTransforms();
    // Clearing a list that is already empty must be harmless and set no error.
    _rg6_ClearAllTransforms();
    EXPECT_EQ(ListSize(), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
}

TEST(Transforms, PassBadInput)
{
    ListGuard g;
    // Each buffer holds 144 bytes, more than the 48 of a 4 x 4 image with three channels, so the
    // arguments alone are at fault. A row takes 12 bytes, which makes a stride of 11 the largest
    // that is too short.
    std::vector<uint8_t> a(12 * 4 * 3), b(a.size());
    const uint8_t bg[3] = {};
    EXPECT_EQ(_rg6_TransformProcess(nullptr, 4, 4, 3, 12, b.data(), 12, 0, bg, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_TransformProcess(a.data(), 4, 4, 3, 12, nullptr, 12, 0, bg, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_TransformProcess(a.data(), 4, 4, 3, 11, b.data(), 12, 0, bg, 0), 0u) << "stride below a row";
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_TransformProcess(a.data(), 4, 4, 0, 12, b.data(), 12, 0, bg, 0), 0u);
    EXPECT_EQ(_rg6_TransformProcess(a.data(), 0x7FFFFFFF, 0x7FFFFFFF, 3, 12, b.data(), 12, 0, bg, 0), 0u)
        << "strides far below the rows of a huge image";
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    double v[4];
    // This call returns 1 even when it refuses the size, so only the last error tells the two
    // apart; the values in `v` are not to be relied on here.
    EXPECT_EQ(_rg6_GetTransformDimensions(0x7FFFFFFF, 0x7FFFFFFF, &v[0], &v[1], &v[2], &v[3]), 1u)
        << "refused, not walked";
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

// Where the list gives no source, the pass writes the background, or with bit 4 in the mode keeps
// what the output held.
TEST(Transforms, RefusedPositionsBackgroundAndKeep)
{
    ListGuard g;
    const uint32_t w = 9, h = 7;
    const auto src = geotest::Noise<uint8_t>(w * h * 3, 8);
    ASSERT_EQ(_rg6_AddUserTransform(w, h, &Refuse, 0), 1u);
    for (uint32_t interp : {0u, 1u, 2u}) {
        const auto out = Pass(src, w, h, 3, interp, kSingle);
        for (uint32_t i = 0; i < w * h; ++i) {
            if (interp == 1) {
                // All four taps the background, truncated: 250 may become 249.
                EXPECT_NEAR(out[i * 3], 250, 1);
                EXPECT_NEAR(out[i * 3 + 2], 128, 1);
            } else {
                EXPECT_EQ(out[i * 3], 250) << interp;
                EXPECT_EQ(out[i * 3 + 1], 5) << interp;
            }
        }
        // Keep: the output's own value (nearest writes it back, bicubic leaves it).
        EXPECT_EQ(Pass(src, w, h, 3, interp | 4, kSingle, 0x44), std::vector<uint8_t>(src.size(), 0x44)) << interp;
    }
    double v[4];
    _rg6_GetTransformDimensions(int32_t(w), int32_t(h), &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[0], -5) << "positions without a source still count";
    // All mapped x are -5, yet the maximum stays 0: it never falls below that starting value.
    EXPECT_EQ(v[2], 0);
}

// Each transform receives the position the one before it produced. The x range reveals the order:
// mirroring first would give (19 - x) - 3, from -3 to 16, instead of 3 to 22.
TEST(Transforms, ComposeInOrderAndDimensions)
{
    ListGuard g;
    ASSERT_EQ(_rg6_AddOffsetTransform(20, 10, 3, -2, 0), 1u);
    ASSERT_EQ(_rg6_AddUserTransform(20, 10, &Mirror, 20), 1u);
    double v[4];
    _rg6_GetTransformDimensions(20, 10, &v[0], &v[1], &v[2], &v[3]);
    // x -> x - 3 -> 19 - (x - 3) over x = 0..19: 3..22; y -> y + 2: 2..11.
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 22);
    EXPECT_EQ(v[3], 11);
}

TEST(Transforms, ListsArePerThread)
{
    ListGuard g;
    ASSERT_EQ(_rg6_AddOffsetTransform(20, 10, 3, 0, 0), 1u);
    // Start values the thread cannot produce if lists are separate, so a thread that failed to
    // store its results would be noticed.
    size_t seen = 99;
    double minX = -1;
    std::thread t([&] {
        seen = ListSize();
        double v[4];
        // Had the thread seen the other list, its offset of 3 would make the minimum -3 rather
        // than 0.
        _rg6_GetTransformDimensions(20, 10, &minX, &v[1], &v[2], &v[3]);
        ASSERT_EQ(_rg6_AddOffsetTransform(20, 10, 7, 0, 0), 1u);  // freed with the thread's state
        _rg6_ThreadExit();
    });
    // The results are captured by reference, so they may be read only after the join.
    t.join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(ListSize(), 1u);
}

// The workers must map through the list of the thread that started the pass, since their own lists
// hold none of these transforms. Equal bytes in both modes show this.
TEST(Transforms, PooledPassEqualsSingleThreadAndCallsUserCodeOnWorkers)
{
    ListGuard g;
    geotest::ThreadsPerJob threads(4);
    const uint32_t w = 64, h = 90;
    const auto src = geotest::Noise<uint8_t>(w * h * 4, 9);
    ASSERT_EQ(_rg6_AddSpinTransform(w, h, 40, 120, 2, -3), 1u);
    ASSERT_EQ(_rg6_AddUserTransform(w, h, &Mirror, w), 1u);
    ASSERT_EQ(_rg6_AddRippleTransform(w, h, 30, 3, 4, 0, 0, 2), 1u);
    for (uint32_t mode : {0u, 1u, 2u, 6u, 9u}) {
        gCalls = 0;
        const auto one = Pass(src, w, h, 4, mode, kSingle);
        // One call per pixel, 64 x 90 = 5760. It is checked before the pooled pass below adds its
        // own calls to the counter.
        EXPECT_EQ(gCalls.load(), int(w * h));
        EXPECT_EQ(Pass(src, w, h, 4, mode, 0), one) << mode;
    }
    // The outputs start with different values, 1 and 2, so a sample that either pass left
    // unwritten would break the comparison.
    std::vector<double> s(src.begin(), src.end()), a(s.size(), 1), b(s.size(), 2);
    const double bg[4] = {0.5, 1.5, 2.5, 3.5};
    ASSERT_EQ(_rg6_TransformProcess(s.data(), w, h, 4, w * 4, a.data(), w * 4, 1, bg, 0x400 | kSingle), 1u);
    ASSERT_EQ(_rg6_TransformProcess(s.data(), w, h, 4, w * 4, b.data(), w * 4, 1, bg, 0x400), 1u);
    EXPECT_EQ(a, b);
}

// An amount of 6 means up to 3 either way on each axis. The extremes must also pass 2.5 in size,
// so a jitter that is too weak fails too.
TEST(Transforms, RandomJitterStaysWithinItsAmountAndChanges)
{
    ListGuard g;
    ASSERT_EQ(_rg6_AddRandomTransform(50, 50, 6), 1u);
    auto& list = Rastergem::GetThreadState()->transforms;
    double lo = 1e9, hi = -1e9;
    int same = 0;
    double last = 0;
    for (int i = 0; i < 2000; ++i) {
        double sx = 10, sy = 20;
        list[0]->MapPoint(10, 20, &sx, &sy);
        lo = std::fmin(lo, sx - 10);
        hi = std::fmax(hi, sy - 20);
        EXPECT_LE(std::fabs(sx - 10), 3.0);
        EXPECT_LE(std::fabs(sy - 20), 3.0);
        // Counts x values equal to the one just before. The starting 0 can never match, as x stays
        // between 7 and 13.
        same += sx == last;
        last = sx;
    }
    EXPECT_LT(lo, -2.5);
    EXPECT_GT(hi, 2.5);
    EXPECT_LT(same, 100) << "each call jitters anew";
}

// Progress is reported after each finished row, so refusing the third call leaves exactly three
// rows written. The empty list makes those rows plain copies of the source.
TEST(Transforms, ProgressPerRowAndCancelKeepsRowsDone)
{
    ListGuard g;
    const uint32_t w = 16, h = 12;
    const auto src = geotest::Noise<uint8_t>(w * h, 2);
    int calls = 0;
    _rg6_SetCallback(&StopAtThird, reinterpret_cast<RGUserValue>(&calls));
    uint32_t ok = 1;
    const auto out = Pass(src, w, h, 1, 0, kSingle, 0x33, &ok);
    // Read before the callback is removed, so that no later call can replace the code.
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    // The callback holds the address of the local `calls`, so it must be unset before this
    // function returns.
    _rg6_SetCallback(nullptr, 0);
    EXPECT_EQ(ok, 0u);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + 3 * w, out.begin())) << "the rows done stay";
    // The first byte of the fourth row, index 48, still has the fill value.
    EXPECT_EQ(out[3 * w], 0x33);
}
