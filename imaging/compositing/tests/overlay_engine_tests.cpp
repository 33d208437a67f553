// The row-blend objects against their element rules, the choice of object under
// masked processor features, and the overlay engine's clipping, bands, progress,
// float and double modes and the export's recording.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "colour/tests/log_check.h"
#include "compositing/compositing_frame.h"
#include "compositing/overlay.h"
#include "compositing/overlay_simd.h"
#include "compositing/row_blend.h"
#include "core/library.h"
#include "core/thread_state.h"
#include "rastergem_compositing.h"
#include "rastergem_core.h"
#include "compositing/tests/compositing_test_util.h"

using namespace Rastergem;
using namespace comptest;

namespace {

using ByteOp = bool (CRGSIMDLogicalBufBlend::*)(uint8_t*, const uint8_t*, uint32_t);
// One row operation and its scalar reference. The rule works on ints, so d + s and d - s keep
// their true value until the narrowing to a byte; d is the destination element and s the source,
// which matters for the two subtractions.
struct ByteCase {
    const char* name;
    ByteOp op;
    std::function<uint8_t(int d, int s)> rule;
};

// The rules fix saturation and rounding exactly. Screen shifts by 8 instead of dividing by 255: d
// 100 and s 200 give 155 * 55 = 8525, >> 8 = 33, so 222. Two zeros give 65025 >> 8 = 254, so 1 and
// not 0.
const ByteCase kByteCases[] = {
    {"And", &CRGSIMDLogicalBufBlend::AndBuf, [](int d, int s) { return uint8_t(d & s); }},
    {"Or", &CRGSIMDLogicalBufBlend::OrBuf, [](int d, int s) { return uint8_t(d | s); }},
    {"Xor", &CRGSIMDLogicalBufBlend::XorBuf, [](int d, int s) { return uint8_t(d ^ s); }},
    {"Nand", &CRGSIMDLogicalBufBlend::NandBuf, [](int d, int s) { return uint8_t(~(d & s)); }},
    {"Nor", &CRGSIMDLogicalBufBlend::NorBuf, [](int d, int s) { return uint8_t(~(d | s)); }},
    {"Xnor", &CRGSIMDLogicalBufBlend::XnorBuf, [](int d, int s) { return uint8_t(~(d ^ s)); }},
    {"Max", &CRGSIMDLogicalBufBlend::MaxBuf8, [](int d, int s) { return uint8_t(std::max(d, s)); }},
    {"Min", &CRGSIMDLogicalBufBlend::MinBuf8, [](int d, int s) { return uint8_t(std::min(d, s)); }},
    {"Add", &CRGSIMDLogicalBufBlend::AddBuf8, [](int d, int s) { return uint8_t(std::min(d + s, 255)); }},
    {"Sub", &CRGSIMDLogicalBufBlend::SubBuf8, [](int d, int s) { return uint8_t(std::max(d - s, 0)); }},
    {"RevSub", &CRGSIMDLogicalBufBlend::RevSubBuf8, [](int d, int s) { return uint8_t(std::max(s - d, 0)); }},
    {"Diff", &CRGSIMDLogicalBufBlend::DiffBuf8, [](int d, int s) { return uint8_t(std::abs(d - s)); }},
    {"Screen", &CRGSIMDLogicalBufBlend::ScreenBuf8,
     [](int d, int s) { return uint8_t(255 - (((255 - s) * (255 - d)) >> 8)); }},
};

// Builds new row-blend objects for the features this machine has, so a failure can be named by
// object. With neither feature the list is empty and the loops over it pass without checking
// anything. AVX2 is the condition here because the callers run byte operations; the float test
// builds its own list on AVX.
std::vector<std::pair<const char*, std::unique_ptr<CRGSIMDLogicalBufBlend>>> Objects()
{
    std::vector<std::pair<const char*, std::unique_ptr<CRGSIMDLogicalBufBlend>>> v;
    if (SimdFlags() & kSSE2) v.emplace_back("SSE", NewRowBlendSSE());
    if (SimdFlags() & kAVX2) v.emplace_back("AVX", NewRowBlendAVX());
    return v;
}

// Every (d, s) byte pair, then rows of every length 0..300 at unaligned starts: each
// element as its rule says, nothing written past the count.
TEST(RowBlendObjects, ByteRulesForEveryPairAndLength)
{
    Bytes d0(65536 + 64), s0(65536 + 64);
    for (int i = 0; i < 65536; ++i) {
        // The index is the pair itself, d in the high byte and s in the low one: 0x0A14 gives d =
        // 10, s = 20. So 65536 elements hold each pair exactly once.
        d0[i] = uint8_t(i >> 8);
        s0[i] = uint8_t(i);
    }
    const Bytes noiseD = Noise(400, 1), noiseS = Noise(400, 2);
    for (auto& [objName, obj] : Objects()) {
        for (const ByteCase& c : kByteCases) {
            // The operations write their result into the first row, so each case starts from a new
            // copy and d0 keeps the values the rule needs.
            Bytes d = d0;
            ASSERT_TRUE(((*obj).*c.op)(d.data(), s0.data(), 65536));
            for (int i = 0; i < 65536; ++i)
                ASSERT_EQ(d[i], c.rule(d0[i], s0[i])) << objName << " " << c.name << " d " << int(d0[i]) << " s "
                                                     << int(s0[i]);
            // The source starts 7 bytes after the destination's offset, so the two rows are also
            // misaligned relative to each other. The furthest source byte read is 3 + 7 + 299 =
            // 309, inside the 400.
            for (uint32_t start : {0u, 1u, 3u}) {
                // Length 0 must succeed and write nothing; the following lengths go through each
                // mix of whole blocks and leftover elements.
                for (uint32_t n = 0; n <= 300; ++n) {
                    Bytes dd = noiseD;
                    ASSERT_TRUE(((*obj).*c.op)(dd.data() + start, noiseS.data() + start + 7, n));
                    // The whole buffer is compared, not just the n elements, so a write before
                    // start or past the end shows up as a changed noise byte.
                    for (uint32_t i = 0; i < dd.size(); ++i) {
                        const bool inside = i >= start && i < start + n;
                        const uint8_t want = inside ? c.rule(noiseD[i], noiseS[i + 7]) : noiseD[i];
                        ASSERT_EQ(dd[i], want) << objName << " " << c.name << " n " << n << " at " << i;
                    }
                }
            }
        }
    }
}

TEST(RowBlendObjects, ByteMixWeighsIn256Steps)
{
    Bytes d0(65536), s0(65536);
    for (int i = 0; i < 65536; ++i) {
        d0[i] = uint8_t(i >> 8);
        s0[i] = uint8_t(i);
    }
    for (auto& [objName, obj] : Objects()) {
        for (double o : {0.5, 0.25, 0.3, 0.999, 0.001}) {
            Bytes d = d0;
            // Both rows start one byte in and the count is 65518, so indices 1 to 65518 change
            // while index 0 and the last 17 must not. 65518 leaves 14 over when divided by 16 or
            // 32, so leftover elements are tested too.
            ASSERT_TRUE(obj->MixBuf8(d.data() + 1, s0.data() + 1, 65535 - 17, o));
            // The weight is truncated, not rounded: 0.3 gives 76, 0.999 gives 255 and 0.001 gives
            // 0, which leaves d as it was. With w = 76, s = 200 and d = 100 the result is (15200 +
            // 18000) >> 8 = 129.
            const uint32_t w = uint32_t(256 * o);
            for (int i = 0; i < 65536; ++i) {
                const bool inside = i >= 1 && i < 65536 - 17;
                ASSERT_EQ(d[i], inside ? uint8_t((s0[i] * w + d0[i] * (256 - w)) >> 8) : d0[i])
                    << objName << " o " << o << " at " << i;
            }
        }
        // Out of range opacities clamp: above 1 copies, below 0 and NaN leave the row.
        Bytes d = Noise(70, 3);
        // Both no-change calls must still return true: an opacity that does nothing is no error.
        // The copy at 1.5 has to be exact in all 70 bytes, which a weight of 255 out of 256 would
        // not give.
        const Bytes s = Noise(70, 4), before = d;
        ASSERT_TRUE(obj->MixBuf8(d.data(), s.data(), 70, -0.2));
        ASSERT_TRUE(obj->MixBuf8(d.data(), s.data(), 70, std::nan("")));
        EXPECT_EQ(d, before);
        ASSERT_TRUE(obj->MixBuf8(d.data(), s.data(), 70, 1.5));
        EXPECT_EQ(d, s);
    }
}

using FloatOp = bool (CRGSIMDLogicalBufBlend::*)(float*, const float*, uint32_t, double);

// Float rules: blocks mix in float with o and 1 - o narrowed once, the remainder in double.
TEST(RowBlendObjects, FloatRulesBlocksAndRemainder)
{
    // The rule gives the result at full opacity; the loop below mixes it with d for other
    // opacities. That is why the mix operation's rule is simply s.
    struct Case {
        FloatOp op;
        std::function<float(float d, float s)> rule;
    } cases[] = {
        {&CRGSIMDLogicalBufBlend::MaxBufFloat, [](float d, float s) { return s > d ? s : d; }},
        {&CRGSIMDLogicalBufBlend::MinBufFloat, [](float d, float s) { return s < d ? s : d; }},
        {&CRGSIMDLogicalBufBlend::AddBufFloat, [](float d, float s) { return d + s; }},
        {&CRGSIMDLogicalBufBlend::SubBufFloat, [](float d, float s) { return d - s; }},
        {&CRGSIMDLogicalBufBlend::RevSubBufFloat, [](float d, float s) { return s - d; }},
        {&CRGSIMDLogicalBufBlend::DiffBufFloat, [](float d, float s) { return std::fabs(s - d); }},
        {&CRGSIMDLogicalBufBlend::MixBufFloat, [](float, float s) { return s; }},
    };
    std::vector<float> d0(300), s0(300);
    for (int i = 0; i < 300; ++i) {
        // Fractional values of both signs, up to 3 in size, so a clamp to 0..1 or a different
        // rounding order would show.
        d0[i] = std::sin(i * 0.37f) * 3.0f;
        s0[i] = std::cos(i * 0.91f) * 2.0f;
    }
    std::vector<std::pair<uint32_t, std::unique_ptr<CRGSIMDLogicalBufBlend>>> objs;
    // The number is how many floats one register holds, 4 for SSE and 8 for AVX. It decides below
    // which elements belong to blocks and which to the remainder.
    if (SimdFlags() & kSSE2) objs.emplace_back(4, NewRowBlendSSE());
    if (SimdFlags() & kAVX) objs.emplace_back(8, NewRowBlendAVX());
    for (auto& [width, obj] : objs) {
        for (const Case& c : cases) {
            for (double o : {1.0, 0.3}) {
                // 0 and 3 have no whole block, 8 has no remainder, 17 leaves one element over for
                // both widths, and 299 runs from index 1 to the end of the 300.
                for (uint32_t n : {0u, 3u, 8u, 17u, 299u}) {
                    std::vector<float> d = d0;
                    ASSERT_TRUE(((*obj).*c.op)(d.data() + 1, s0.data() + 1, n, o));
                    // With n = 17 this is 16 for both widths, so only the seventeenth element is
                    // expected to be mixed in double.
                    const uint32_t blocks = n / width * width;
                    // 1 - o is taken in double and then narrowed. 1.0f - of could differ in the
                    // last bit, and the comparison below is exact.
                    const float of = float(o), rf = float(1.0 - o);
                    for (uint32_t i = 0; i < 300; ++i) {
                        float want = d0[i];
                        if (i >= 1 && i < 1 + n) {
                            const float r = c.rule(d0[i], s0[i]);
                            if (o == 1.0) want = r;
                            else if (i - 1 < blocks) want = r * of + d0[i] * rf;
                            else want = float((1.0 - o) * double(d0[i]) + double(r) * o);
                        }
                        // Equality without tolerance: the expected value must round at the same
                        // steps as the object does. A fused multiply-add or a reordered sum could
                        // differ in the last bit.
                        ASSERT_EQ(d[i], want) << "width " << width << " n " << n << " o " << o << " at " << i;
                    }
                }
            }
        }
        // A single element is less than a block, so this goes through the remainder path; the sum
        // is above 1.
        float a = 0.8f;
        const float b = 0.7f;
        ASSERT_TRUE(obj->AddBufFloat(&a, &b, 1, 1.0));
        EXPECT_EQ(a, 0.8f + 0.7f);  // no clamp
    }
}

TEST(RowBlendObjects, PredicatesAndMissingFeatures)
{
    if (!(SimdFlags() & kSSE2)) GTEST_SKIP() << "no SSE2";
    // The answer depends on all three arguments. With the third at 0, operation 0 is accepted at
    // opacity 0.5 and operation 5 is refused for a NaN opacity; with the third at 1, operation 0
    // is refused even at 1.0.
    EXPECT_FALSE(IsSSEBlendUsable(14, 0.5, 0));
    EXPECT_FALSE(IsAVXBlendUsable(14, 0.5, 0));
    EXPECT_TRUE(IsSSEBlendUsable(0, 0.5, 0));
    EXPECT_FALSE(IsSSEBlendUsable(5, std::nan(""), 0));
    EXPECT_FALSE(IsSSEBlendUsable(40, 1.0, 0));
    EXPECT_FALSE(IsAVXBlendUsable(12, 1.0, 0));
    EXPECT_TRUE(IsSSEBlendUsable(7, 0.3, 2));
    EXPECT_FALSE(IsSSEBlendUsable(14, 1.0, 2));
    EXPECT_FALSE(IsSSEBlendUsable(0, 1.0, 1));
    // Each clear bit makes its operations fail with 71 and leave the row; the
    // others still serve. Bits: byte rules, difference, float rules.
    const Bytes s(40, 9);
    const std::vector<float> sf(40, 1.0f);
    for (uint32_t clear : {kAVX2, kAVX, kSSE3, kSSE2}) {
        SimdMask mask(clear);
        // Read after the mask is set, so the expectations follow what is really left. A machine
        // that lacks a feature anyway is then expected to fail in the same way.
        const uint32_t have = SimdFlags();
        // The bits differ by object and by operation: the SSE object needs SSE3 for the difference
        // alone, the AVX object needs AVX2 for bytes but only AVX for floats. With SSE3 cleared,
        // the SSE object still adds and takes the minimum.
        for (auto [obj, bytesBit, diffBit, floatBit] : {std::tuple{NewRowBlendSSE(), kSSE2, kSSE3, kSSE2},
                                                        std::tuple{NewRowBlendAVX(), kAVX2, kAVX2, kAVX}}) {
            // The factories return raw pointers that the caller owns; the tuple only carries them,
            // so ownership is taken here before anything is called.
            std::unique_ptr<CRGSIMDLogicalBufBlend> own(obj);
            // Each operation has its own row, so a refused one must leave its start value: 3 + 9 =
            // 12 or still 3, |3 - 9| = 6 or still 3, and for the floats min(2, 1) = 1 or still 2.
            Bytes d(40, 3), dd(40, 3);
            std::vector<float> df(40, 2.0f);
            EXPECT_EQ(own->AddBuf8(d.data(), s.data(), 40), (have & bytesBit) != 0) << std::hex << clear;
            EXPECT_EQ(d, Bytes(40, (have & bytesBit) ? 12 : 3));
            EXPECT_EQ(own->DiffBuf8(dd.data(), s.data(), 40), (have & diffBit) != 0) << std::hex << clear;
            EXPECT_EQ(dd, Bytes(40, (have & diffBit) ? 6 : 3));
            EXPECT_EQ(own->MinBufFloat(df.data(), sf.data(), 40, 1.0), (have & floatBit) != 0);
            EXPECT_EQ(df, std::vector<float>(40, (have & floatBit) ? 1.0f : 2.0f));
            // The error stays set: after a failed difference, the successful minimum that follows
            // does not reset 71 to 0.
            EXPECT_EQ(own->error, (have & bytesBit) && (have & diffBit) && (have & floatBit) ? 0u : 71u);
        }
    }
}

// The choice of object through the engine: with SSE3 cleared the 8-bit difference
// goes to the SSE object and fails with 71; with SSE2 cleared the scalar rules serve.
TEST(OverlayRouting, MaskedFeaturesChooseTheObjectOrTheScalarPath)
{
    if (!(SimdFlags() & kSSE2)) GTEST_SKIP() << "no SSE2";
    uint8_t b = 10;
    const uint8_t t = 250;
    // The image arguments are width, height, channels, stride and pixels. The object refers to b
    // and holds no copy, so the assignments to b further down change what the engine sees.
    CRGImgBufExtern<uint8_t> bottom(1, 1, 1, 1, &b);
    CRGImgBufExternConst<uint8_t> top(1, 1, 1, 1, &t);
    uint32_t code = 0;
    {
        SimdMask mask(kAVX2 | kSSE3);
        EXPECT_FALSE(CRGImgOverlayT<uint8_t>::Overlay(code, bottom, top, 0, 0, 1.0, 0, 11, 0));
        EXPECT_EQ(code, 71u);
        EXPECT_EQ(b, 10);
    }
    {
        SimdMask mask(kAVX2);
        // b is still 10 because the failed call wrote nothing, so the difference is |10 - 250| =
        // 240.
        ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, bottom, top, 0, 0, 1.0, 0, 11, 0));
        EXPECT_EQ(b, 240);
    }
    // Mode 0 at one half: the objects weigh 256 steps, the scalar rule adds two
    // truncated halves.
    for (auto [clear, want] : {std::pair{0u, 151}, std::pair{kSSE2 | kAVX2 | kAVX, 150}}) {
        // For 101 and 201 the objects give (201 * 128 + 101 * 128) >> 8 = 151, while the scalar
        // rule gives 50 + 100 = 150. The one-off result therefore tells which path ran.
        SimdMask mask(clear);
        b = 101;
        const uint8_t t2 = 201;
        CRGImgBufExternConst<uint8_t> top2(1, 1, 1, 1, &t2);
        ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, bottom, top2, 0, 0, 0.5, 0, 0, 0));
        EXPECT_EQ(b, want) << std::hex << clear;
    }
    // Float: AVX cleared takes the SSE object, everything cleared the scalar core;
    // the opacity is clamped on both.
    for (uint32_t clear : {0u, kAVX | kAVX2, kSSE2 | kAVX | kAVX2}) {
        SimdMask mask(clear);
        float fb = 0.75f;
        const float ft = 0.5f;
        CRGImgBufExtern<float> fbot(1, 1, 1, 1, &fb);
        CRGImgBufExternConst<float> ftop(1, 1, 1, 1, &ft);
        ASSERT_TRUE(CRGImgOverlayT<float>::Overlay(code, fbot, ftop, 0, 0, 1.0f, 0, 7, 0));
        EXPECT_EQ(fb, 1.25f);
        // The three calls build on each other. Opacity 3 counts as 1, so 1.25 - 0.5 = 0.75;
        // unclamped it would be 3 * 0.75 - 2 * 1.25 = -0.25. The next call's -1 counts as 0 and
        // keeps 0.75, where unclamped it would give 0.25.
        ASSERT_TRUE(CRGImgOverlayT<float>::Overlay(code, fbot, ftop, 0, 0, 3.0f, 0, 8, 0));
        EXPECT_EQ(fb, 0.75f);
        ASSERT_TRUE(CRGImgOverlayT<float>::Overlay(code, fbot, ftop, 0, 0, -1.0f, 0, 7, 0));
        EXPECT_EQ(fb, 0.75f);
    }
}

// The hook runs on the pool's workers, several at once.
std::mutex gBandLock;
// The launchers refuse what no row operation serves before writing a row.
TEST(OverlayRouting, RowBlendLaunchersRefuseBeforeWriting)
{
    if (!(SimdFlags() & kSSE2)) GTEST_SKIP() << "no SSE2";
    Bytes bottom(12, 7);
    const Bytes top(12, 200);
    CRGImgBufExtern<uint8_t> b(4, 3, 1, 4, bottom.data());
    CRGImgBufExternConst<uint8_t> t(4, 3, 1, 4, top.data());
    std::unique_ptr<CRGSIMDLogicalBufBlend> sse(NewRowBlendSSE());
    uint32_t code = 0;
    // Operation 12 has no row function, and in the next call the object itself is null; both are
    // reported as code 5.
    EXPECT_FALSE(OverlaySIMDBYTE(&code, b, t, 0, sse.get(), 1.0, 12, 0));
    EXPECT_EQ(code, 5u);
    EXPECT_FALSE(OverlaySIMDBYTE(&code, b, t, 0, nullptr, 1.0, 5, 0));
    EXPECT_EQ(code, 5u);
    CRGImgBufExternConst<uint8_t> twoChannels(2, 3, 2, 4, top.data());
    EXPECT_FALSE(OverlaySIMDBYTE(&code, b, twoChannels, 0, sse.get(), 1.0, 5, 0));
    // One comparison covers the three refusals above, the last of them for unequal channel counts.
    EXPECT_EQ(bottom, Bytes(12, 7));
    // Wholly outside: success, the code untouched.
    code = 99;
    // x = 4 is the first column past the 4-pixel-wide bottom. Operation 12, refused above, now
    // succeeds, so the overlap is tested before the operation. The code is preset to 99 because it
    // still held a 5.
    EXPECT_TRUE(OverlaySIMDBYTE(&code, b, t, PackPosition(4, 0), sse.get(), 1.0, 12, 0));
    EXPECT_EQ(code, 99u);
    std::vector<float> fb(12, 1.0f);
    const std::vector<float> ft(12, 2.0f);
    CRGImgBufExtern<float> bf(4, 3, 1, 4, fb.data());
    CRGImgBufExternConst<float> tf(4, 3, 1, 4, ft.data());
    EXPECT_FALSE(OverlaySIMDfloat(&code, bf, tf, 0, sse.get(), 1.0, 0.0, 2, 0));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(fb, std::vector<float>(12, 1.0f));
}

// The observer receives nothing but the band, so the results are collected in a global. The test
// reads it without the lock, which is fine only after the overlay call has returned.
std::vector<JobRect> gBands;
void RecordBand(const JobRect& band)
{
    // Without the lock, two workers could append at the same time and corrupt the vector.
    std::lock_guard<std::mutex> hold(gBandLock);
    gBands.push_back(band);
}

// 20 rows run directly, 21 as bands of 5, 5, 5, 6 with 4 threads per job (10, 11
// with 2); pooled results equal direct ones for the scalar and the row-blend path.
TEST(OverlayEngine, RowBandsOfTheLauncher)
{
    _rg6_Initialize(nullptr);
    // The thread count belongs to the shared settings, not to this test, so it is put back at the
    // end together with the observer.
    const uint32_t saved = Settings().threadsPerJob.load();
    SetOverlayBandObserver(&RecordBand);
    for (auto [threads, rows, want] : {std::tuple{4u, 20u, std::vector<uint32_t>{}},
                                       std::tuple{4u, 21u, std::vector<uint32_t>{5, 5, 5, 6}},
                                       std::tuple{2u, 21u, std::vector<uint32_t>{10, 11}}}) {
        Settings().threadsPerJob.store(threads);
        for (uint32_t mode : {24u, 5u}) {
            gBands.clear();
            // Both images start from the same noise. The 25-wide top at (3, 2) covers columns 3 to
            // 27 and at most rows 2 to 22 of the 30 x 40 bottom, so nothing is clipped and the
            // band heights add up to the top's row count.
            Bytes pooled = Noise(30 * 40, 1), direct = pooled;
            const Bytes top = Noise(25 * rows, 2);
            CRGImgBufExtern<uint8_t> bp(30, 40, 1, 30, pooled.data()), bd(30, 40, 1, 30, direct.data());
            CRGImgBufExternConst<uint8_t> t(25, rows, 1, 25, top.data());
            uint32_t code = 0;
            ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, bp, t, 3, 2, 1.0, 0, mode, 0));
            std::vector<uint32_t> got;
            for (const JobRect& b : gBands) got.push_back(b.bottom - b.top);
            // Workers report in no fixed order, so the heights are sorted before they are
            // compared. The check is on the sizes of the bands, not on where they lie.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << threads << " threads, " << rows << " rows, mode " << mode;
            // Flag 0x100000 makes the run direct. The band heights were already copied to got, so
            // this call cannot affect them.
            ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, bd, t, 3, 2, 1.0, 0, mode, 0x100000));
            EXPECT_EQ(pooled, direct);
        }
    }
    SetOverlayBandObserver(nullptr);
    Settings().threadsPerJob.store(saved);
}

TEST(OverlayEngine, ClippingAtFarPositions)
{
    Bytes bottom(8 * 4, 7);
    const Bytes top = Noise(10 * 3, 5);
    CRGImgBufExtern<uint8_t> b(8, 4, 1, 8, bottom.data());
    CRGImgBufExternConst<uint8_t> t(10, 3, 1, 10, top.data());
    uint32_t code = 0;
    // x + w overflows 32 bits near 2^31: still nothing to do.
    for (auto [x, y] : {std::pair{INT32_MAX - 3, 0}, std::pair{INT32_MIN, 0}, std::pair{0, INT32_MAX},
                        std::pair{INT32_MIN + 5, INT32_MIN}, std::pair{-10, 0}, std::pair{8, 0}}) {
        // -10 puts the top's last column just left of the image and 8 puts its first column just
        // right of it, the nearest places without overlap. INT32_MIN has no positive counterpart
        // in 32 bits, so a clip that negates x must do so in a wider type.
        ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, b, t, x, y, 1.0, 0, 40, 0));
        EXPECT_EQ(bottom, Bytes(32, 7));
    }
    // x = -3: bottom columns 0..6 from top columns 3..9, upside down with flag 4.
    ASSERT_TRUE(CRGImgOverlayT<uint8_t>::Overlay(code, b, t, -3, 1, 1.0, 0, 0, kOverlayUpsideDown));
    // Upside down, bottom rows 1, 2, 3 take top rows 2, 1, 0, hence 3 - v. Bottom pixel (0, 1)
    // gets top[23]. Row 0 and column 7 lie outside the overlap and keep their 7.
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 8; ++u)
            EXPECT_EQ(bottom[v * 8 + u], v >= 1 && u <= 6 ? top[(3 - v) * 10 + u + 3] : 7) << u << "," << v;
}

TEST(OverlayEngine, ProgressStopsAfterTheFirstRow)
{
    for (uint32_t mode : {24u, 5u, 0u}) {
        Bytes bottom(16 * 8, 10);
        const Bytes top(16 * 8, 200);
        Canceller c{0, 0};
        // The callback gets the address of c, so it must be removed before c goes out of scope at
        // the end of the iteration.
        _rg6_SetCallback(&Canceller::Callback, reinterpret_cast<RGUserValue>(&c));
        EXPECT_FALSE(_rg6_OverlayImage(bottom.data(), 16, 8, 1, 16, top.data(), 16, 8, 16, 0, 0, 1.0, 0, mode, 0));
        EXPECT_EQ(_rg6_GetLastError(), 14u);
        _rg6_SetCallback(nullptr, 0);
        // The first row must be complete and the rest untouched, so progress is reported after a
        // row is written. Eight rows are few enough to run directly, which makes the order of the
        // rows certain.
        for (int i = 0; i < 16 * 8; ++i) ASSERT_EQ(bottom[i] != 10, i < 16) << mode << " at " << i;
    }
}

TEST(OverlayExport, ElementTypesModesAndBadInput)
{
    // The documented floating cases: float add does not clamp, double mode 47 mixes magnitudes.
    float fb = 0.75f, ft = 0.5f;
    // Strides count elements, not bytes: 1 is a full row for one float of four bytes. Flags 0x600
    // select float, 0x400 double and 0x200 16-bit samples.
    ASSERT_TRUE(_rg6_OverlayImage(&fb, 1, 1, 1, 1, &ft, 1, 1, 1, 0, 0, 1.0, 0, 7, 0x600));
    EXPECT_EQ(fb, 1.25f);
    double db = -2, dt = 4;
    // |-2| * 0.5 + |4| * 0.5 = 3; a signed mix would give 1.
    ASSERT_TRUE(_rg6_OverlayImage(&db, 1, 1, 1, 1, &dt, 1, 1, 1, 0, 0, 0.5, 0, 47, 0x400));
    EXPECT_EQ(db, 3.0);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    uint16_t wb = 101, wt = 201;
    // The 16-bit mix adds two truncated halves, 50 + 100, as the scalar byte rule does.
    ASSERT_TRUE(_rg6_OverlayImage(&wb, 1, 1, 1, 1, &wt, 1, 1, 1, 0, 0, 0.5, 0, 0, 0x200));
    EXPECT_EQ(wb, 150);

    // Whether a mode exists depends on the sample type: 47 is refused for bytes but was accepted
    // for double above. The rows with opacity 0 and NaN would change nothing, yet they fail too,
    // so the mode is checked before the opacity can end the call early.
    struct Bad {
        uint32_t mode, flags;
        double opacity;
    } bad[] = {{43, 0, 1}, {46, 0, 1}, {47, 0, 1}, {48, 0, 1}, {2, 0x600, 1}, {14, 0x400, 1},
               {44, 0x600, 1}, {48, 0x400, 0.5}, {43, 0x200, 0.0}, {1000, 0, std::nan("")}};
    for (const Bad& c : bad) {
        // 16 bytes hold two samples of the widest type, double, so the same buffers fit each row
        // of the table.
        uint8_t bottom[16] = {}, top[16] = {};
        EXPECT_FALSE(_rg6_OverlayImage(bottom, 2, 1, 1, 2, top, 2, 1, 2, 0, 0, c.opacity, 0, c.mode, c.flags))
            << c.mode;
        EXPECT_EQ(_rg6_GetLastError(), 5u);
        // The log names the export without its leading underscore.
        EXPECT_TRUE(LastLogNames("rg6_OverlayImage"));
        EXPECT_EQ(Bytes(bottom, bottom + 16), Bytes(16, 0));
    }
    // Null and shared pixels, strides below a row; an empty overlap succeeds untouched.
    uint8_t px[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Bottom and top must not be the same pixels; this call is refused although each pointer is
    // valid by itself.
    EXPECT_FALSE(_rg6_OverlayImage(px, 2, 2, 3, 6, px, 2, 2, 6, 0, 0, 1.0, 0, 24, 0));
    EXPECT_FALSE(_rg6_OverlayImage(px, 2, 2, 3, 6, nullptr, 2, 2, 6, 0, 0, 1.0, 0, 24, 0));
    EXPECT_FALSE(_rg6_OverlayImage(nullptr, 2, 2, 3, 6, px, 2, 2, 6, 0, 0, 1.0, 0, 5, 0));
    uint8_t other[12] = {};
    // A row is 2 * 3 = 6 samples, so a stride of 5 for the bottom, or 2 for the top in the next
    // call, would make rows overlap.
    EXPECT_FALSE(_rg6_OverlayImage(px, 2, 2, 3, 5, other, 2, 2, 6, 0, 0, 1.0, 0, 24, 0));
    EXPECT_FALSE(_rg6_OverlayImage(px, 2, 2, 3, 6, other, 2, 2, 2, 0, 0, 1.0, 0, 5, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // x = 5 lies beyond the width of 2. With no overlap, neither the null top nor the unknown mode
    // 99 is an error, so the overlap is decided before both.
    EXPECT_TRUE(_rg6_OverlayImage(px, 2, 2, 3, 6, nullptr, 2, 2, 6, 5, 0, 1.0, 0, 99, 0));
    EXPECT_EQ(px[0], 1);
    // NaN and infinite opacities: below 0 or NaN leave the image, infinity is 1.
    const uint8_t t[12] = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
    ASSERT_TRUE(_rg6_OverlayImage(px, 2, 2, 3, 6, t, 2, 2, 6, 0, 0, std::nan(""), 0, 24, 0));
    ASSERT_TRUE(_rg6_OverlayImage(px, 2, 2, 3, 6, t, 2, 2, 6, 0, 0, -INFINITY, 0, 0, 0));
    EXPECT_EQ(px[0], 1);
    // px[0] is still 1 from the two calls that changed nothing; infinity counts as opacity 1, so
    // the add gives 1 + 200 = 201.
    ASSERT_TRUE(_rg6_OverlayImage(px, 2, 2, 3, 6, t, 2, 2, 6, 0, 0, INFINITY, 0, 7, 0));
    EXPECT_EQ(px[0], 201);
}

}  // namespace
