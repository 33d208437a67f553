// The HSL and HSV kernels that read interleaved floats (float lanes first, double
// lanes where the error bound cannot decide a byte) give the per-pixel converter's
// bytes: every byte triple's round trip, values on and next to every byte edge
// and sector edge, a sweep of float bit patterns (NaN, infinity, subnormal,
// negative, huge), and every row width 1..67 with three or four channels, with
// the alpha bytes and the row's tail left as they were. The kernels from bytes to
// interleaved floats: every triple and the same row layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "colour/converters.h"
#include "colour/hsv.h"
#include "core/library.h"

using namespace Rastergem;
using namespace Rastergem::CRGColorConversion;

namespace {

constexpr uint32_t kSse41Bit = 1u << 5, kAvx2Bit = 1u << 9;

struct Build {
    const char* name;
    const ColourRowKernels* k;
};

std::vector<Build> Builds()
{
    std::vector<Build> b;
    const uint32_t cpu = DetectSimd();
    if (cpu & kSse41Bit) b.push_back({"SSE4.1", &ColourKernelsSSE41()});
    if (cpu & kAvx2Bit) b.push_back({"AVX2", &ColourKernelsAVX2()});
    if ((cpu & kAvx2Bit) && HasWideByteVectors()) b.push_back({"512-bit", &ColourKernelsWide(false)});
    return b;
}

// Pixels of `ic` floats (the first three used) through each build's kernel and
// through the converter, one row of n pixels in blocks as the convertor feeds it,
// into rows of `oc` bytes plus a tail; every byte compared.
void ExpectConverterBytes(const std::string& what, bool hsv, const std::vector<float>& src, uint32_t ic,
                          uint32_t oc)
{
    const uint32_t n = uint32_t(src.size() / ic), tail = 37;
    std::vector<uint8_t> want(size_t(n) * oc + tail, 0xA5);
    for (uint32_t i = 0; i < n; ++i) {
        const float* s = &src[size_t(i) * ic];
        uint8_t* d = &want[size_t(i) * oc];
        if (hsv) Conv_HSV_dbl_To_RGB_byte().Convert(s[0], s[1], s[2], d, d + 1, d + 2);
        else Conv_HSL_dbl_To_RGB_byte().Convert(s[0], s[1], s[2], d, d + 1, d + 2);
    }
    const std::vector<Build> builds = Builds();
    ASSERT_FALSE(builds.empty()) << "no vector build runs on this processor";
    for (const Build& b : builds) {
        std::vector<uint8_t> got(want.size(), 0xA5);
        for (uint32_t x = 0; x < n; x += kColourBlock) {
            const uint32_t m = std::min(kColourBlock, n - x);
            (hsv ? b.k->hsvFloatsToBytes : b.k->hslFloatsToBytes)(&src[size_t(x) * ic], ic, m, &got[size_t(x) * oc], oc);
        }
        size_t first = 0;
        while (first < want.size() && got[first] == want[first]) ++first;
        ASSERT_EQ(first, want.size()) << what << " " << b.name << ": first difference at byte " << first
                                      << " (pixel " << first / oc << ": " << src[first / oc * ic] << ", "
                                      << src[first / oc * ic + 1] << ", " << src[first / oc * ic + 2] << ")";
    }
}

float Step(float v, int steps)
{
    for (int i = 0; i < std::abs(steps); ++i) v = std::nextafter(v, steps > 0 ? INFINITY : -INFINITY);
    return v;
}

void Push(std::vector<float>& v, float a, float b, float c)
{
    v.push_back(a);
    v.push_back(b);
    v.push_back(c);
}

}  // namespace

TEST(ConvertFloatLanes, EveryByteTripleRoundTrip)
{
    // Floats made from bytes land 0.05 from a byte edge after the round trip: the
    // float lanes decide nearly all of them, and must give exactly the converter's bytes.
    std::vector<float> hsl, hsv;
    hsl.reserve(size_t(1) << 22);
    hsv.reserve(size_t(1) << 22);
    for (uint32_t part = 0; part < 16; ++part) {
        hsl.clear();
        hsv.clear();
        for (uint32_t i = part << 20; i < (part + 1) << 20; ++i) {
            const uint8_t r = uint8_t(i), g = uint8_t(i >> 8), b = uint8_t(i >> 16);
            double h, s, l;
            UnitToHSL(kUnitFractions[r], kUnitFractions[g], kUnitFractions[b], &h, &s, &l);
            Push(hsl, float(h), float(s), float(l));
            Conv_RGB_dbl_To_HSV_dbl::Convert(r, g, b, h, s, l);
            Push(hsv, float(h), float(s), float(l));
        }
        ExpectConverterBytes("HSL part " + std::to_string(part), false, hsl, 3, 3);
        ExpectConverterBytes("HSV part " + std::to_string(part), true, hsv, 3, 3);
    }
}

TEST(ConvertFloatLanes, ByteEdgesAndSectorEdges)
{
    // Values whose double result sits on or a few float steps from where the byte
    // changes (c + 0.05 a whole number), from where black begins, and hues on and
    // next to every sector edge: the float lanes must leave each such group to the doubles.
    std::vector<float> hsl, hsv;
    const float sats[] = {0.0f, 0.25f, 0.5f, 1.0f, 1e-7f, 0.9999999f};
    for (int k = 0; k <= 256; ++k) {
        for (int st = -3; st <= 3; ++st) {
            const float v = Step(float(k) - 0.05f, st), l = Step((float(k) - 0.05f) / 255.0f, st);
            for (float s : sats) {
                Push(hsv, 200.0f, s, v);
                Push(hsv, Step(60.0f * float(k % 7), st), s, float(k));
                Push(hsl, -1.0f, s, l);
                Push(hsl, Step(60.0f * float(k % 7), st), s, l);
                Push(hsl, 30.0f + float(k), s, l);
                // Light just about cancelling the value, where black begins.
                Push(hsl, 100.0f, Step(-1.0f, st), l);
                Push(hsl, 100.0f, s, Step(0.0f, st) * float(k));
            }
        }
    }
    // Hue fractions that make up + down land on byte edges: l = 0.5, s = 1 makes
    // v = 1, m = 0 and the rising channel (h6 - sextant) * 255.
    for (int k = 0; k <= 255; ++k)
        for (int st = -4; st <= 4; ++st) {
            const float h = Step((float(k) - 0.05f) / 255.0f * 60.0f + 60.0f * float(k % 6), st);
            Push(hsl, h, 1.0f, 0.5f);
            Push(hsv, h, 1.0f, 255.0f);
        }
    ExpectConverterBytes("HSL edges", false, hsl, 3, 3);
    ExpectConverterBytes("HSV edges", true, hsv, 3, 3);
}

TEST(ConvertFloatLanes, FloatBitPatternsInEveryChannel)
{
    // One channel through a spread of all 2^32 bit patterns, the others typical.
    const float typical[][3] = {{200.0f, 0.5f, 0.5f}, {30.0f, 1.0f, 0.25f}, {350.0f, 0.1f, 0.9f}};
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<float> hsl, hsv;
        for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += 4093) {
            const float x = std::bit_cast<float>(uint32_t(bits));
            for (const auto& t : typical) {
                float p[3] = {t[0], t[1], t[2]};
                p[channel] = x;
                Push(hsl, p[0], p[1], p[2]);
                float q[3] = {t[0], t[1], t[2] * 255.0f};
                q[channel] = x;
                Push(hsv, q[0], q[1], q[2]);
            }
        }
        const float specials[] = {0.0f, -0.0f, INFINITY, -INFINITY, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), 360.0f,
                                  -1.0f};
        for (float x : specials) {
            float p[3] = {120.0f, 0.5f, 0.5f};
            p[channel] = x;
            for (int rep = 0; rep < 9; ++rep) Push(hsl, p[0], p[1], p[2]);
            for (int rep = 0; rep < 9; ++rep) Push(hsv, p[0], p[1], channel == 2 ? p[2] : 128.0f);
        }
        ExpectConverterBytes("HSL bit patterns, channel " + std::to_string(channel), false, hsl, 3, 3);
        ExpectConverterBytes("HSV bit patterns, channel " + std::to_string(channel), true, hsv, 3, 3);
    }
}

TEST(ConvertFloatLanes, RowWidthsAndChannelSteps)
{
    // Widths below, at and past one and two groups of float lanes; four-channel
    // sides keep their fourth sample's byte and the bytes past the row untouched.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> hue(-20.0f, 380.0f), unit(-0.05f, 1.05f);
    for (uint32_t w = 1; w <= 67; ++w)
        for (uint32_t ic : {3u, 4u})
            for (uint32_t oc : {3u, 4u}) {
                std::vector<float> hsl(size_t(w) * ic), hsv(size_t(w) * ic);
                for (uint32_t i = 0; i < w; ++i) {
                    float* a = &hsl[size_t(i) * ic];
                    float* b = &hsv[size_t(i) * ic];
                    a[0] = b[0] = hue(rng);
                    a[1] = b[1] = unit(rng);
                    a[2] = unit(rng);
                    b[2] = unit(rng) * 255.0f;
                    if (ic == 4) a[3] = b[3] = NAN;
                }
                const std::string at = " width " + std::to_string(w) + " channels " + std::to_string(ic) + "/" +
                                       std::to_string(oc);
                ExpectConverterBytes("HSL" + at, false, hsl, ic, oc);
                ExpectConverterBytes("HSV" + at, true, hsv, ic, oc);
            }
}

namespace {
// Bytes (channel step ic) through each build's kernel to interleaved floats
// (channel step oc, the fourth float and the tail left alone) and through the
// converter narrowed as the float export narrows; every float compared bit for bit.
void ExpectConverterFloats(const std::string& what, bool hsv, const std::vector<uint8_t>& src, uint32_t ic,
                           uint32_t oc)
{
    const uint32_t n = uint32_t(src.size() / ic), tail = 11;
    const float mark = -1234.5f;
    std::vector<float> want(size_t(n) * oc + tail, mark);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* s = &src[size_t(i) * ic];
        double v[3];
        if (hsv) Conv_RGB_byte_To_HSV_dbl().Convert(s[0], s[1], s[2], &v[0], &v[1], &v[2]);
        else Conv_RGB_byte_To_HSL_dbl().Convert(s[0], s[1], s[2], &v[0], &v[1], &v[2]);
        for (int c = 0; c < 3; ++c) want[size_t(i) * oc + c] = static_cast<float>(v[c]);
    }
    const std::vector<Build> builds = Builds();
    ASSERT_FALSE(builds.empty()) << "no vector build runs on this processor";
    for (const Build& b : builds) {
        std::vector<float> got(want.size(), mark);
        for (uint32_t x = 0; x < n; x += kColourBlock) {
            const uint32_t m = std::min(kColourBlock, n - x);
            (hsv ? b.k->hsvBytesToFloats : b.k->hslBytesToFloats)(&src[size_t(x) * ic], ic, m, &got[size_t(x) * oc], oc);
        }
        ASSERT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0) << what << " " << b.name;
    }
}
}  // namespace

TEST(ConvertFloatLanes, BytesToFloatsOfEveryTripleAndRowLayout)
{
    std::vector<uint8_t> rgb(size_t(3) << 24);
    for (uint32_t i = 0; i < (1u << 24); ++i) {
        rgb[size_t(i) * 3] = uint8_t(i);
        rgb[size_t(i) * 3 + 1] = uint8_t(i >> 8);
        rgb[size_t(i) * 3 + 2] = uint8_t(i >> 16);
    }
    ExpectConverterFloats("HSV every triple", true, rgb, 3, 3);
    ExpectConverterFloats("HSL every triple", false, rgb, 3, 3);
    std::mt19937 rng(9);
    for (uint32_t w = 1; w <= 67; ++w)
        for (uint32_t ic : {3u, 4u})
            for (uint32_t oc : {3u, 4u}) {
                std::vector<uint8_t> px(size_t(w) * ic);
                for (auto& v : px) v = uint8_t(rng());
                const std::string at = " width " + std::to_string(w) + " channels " + std::to_string(ic) + "/" +
                                       std::to_string(oc);
                ExpectConverterFloats("HSV" + at, true, px, ic, oc);
                ExpectConverterFloats("HSL" + at, false, px, ic, oc);
            }
}
