// The colour conversions' vector kernels (SSE4.1, AVX2, 512-bit) give the per-pixel code's
// bytes: every byte triple into HSV and HSL, a sample of them into every other space, a dense sample of
// float, double and 16-bit inputs (special values included) back to RGB, and the
// row layouts (odd widths, extra channels, padded rows) with nothing written
// outside the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "colour/converters.h"
#include "colour/tests/known_lab_values.h"
#include "core/buffers.h"
#include "core/library.h"
#include "geometry/tests/geo_test_util.h"
#include "rastergem_colour.h"

using namespace Rastergem;

namespace {

constexpr uint32_t kSse41Bit = 1u << 5, kAvx2Bit = 1u << 9;

struct Path {
    const char* name;
    uint32_t word;
    bool wide = true;  // the 512-bit kernels where the processor has them
};

// The per-pixel code first, then each vector build this processor runs.
std::vector<Path> Paths()
{
    const uint32_t detected = DetectSimd();
    std::vector<Path> paths = {{"scalar", detected & ~(kSse41Bit | kAvx2Bit)}};
    if (detected & kSse41Bit) paths.push_back({"SSE4.1", detected & ~kAvx2Bit});
    if (detected & kAvx2Bit) {
        const uint32_t saved = SimdFlags();
        SetSimdFlags(detected);
        const bool wide = Settings().wideVectors.exchange(true), any = HasWideByteVectors();
        Settings().wideVectors = wide;
        SetSimdFlags(saved);
        paths.push_back({"AVX2", detected, false});
        if (any) paths.push_back({"512-bit", detected});
    }
    return paths;
}

void Use(const Path& path)
{
    SetSimdFlags(path.word);
    Settings().wideVectors = path.wide;
}

// The feature word and the wide kernels' setting back as they were.
class PathGuard {
public:
    ~PathGuard() { Settings().wideVectors = wide_; }

private:
    geotest::SimdWordGuard flags_;
    bool wide_ = Settings().wideVectors.load();
};

// Runs one conversion into a buffer of `bytes` (pre-filled so that stray writes
// show) on every path and expects the scalar path's bytes from each.
void ExpectSameOnEveryPath(const std::string& what, size_t bytes, const std::function<bool(void*)>& convert)
{
    PathGuard guard;
    const std::vector<Path> paths = Paths();
    ASSERT_GE(paths.size(), 2u) << "no vector build runs on this processor";
    std::vector<uint8_t> want(bytes, 0xA5), got(bytes);
    Use(paths[0]);
    ASSERT_TRUE(convert(want.data())) << what;
    for (size_t i = 1; i < paths.size(); ++i) {
        std::fill(got.begin(), got.end(), 0xA5);
        Use(paths[i]);
        ASSERT_TRUE(convert(got.data())) << what << " " << paths[i].name;
        size_t first = 0;
        while (first < bytes && got[first] == want[first]) ++first;
        EXPECT_EQ(first, bytes) << what << " " << paths[i].name << ": first difference at byte " << first;
    }
}

// A sixteenth of every byte triple: 4096 x 256 pixels, red and green across, blue
// from `part` x 16 down the rows.
std::vector<uint8_t> TriplesPart(uint32_t part)
{
    std::vector<uint8_t> img(size_t(4096) * 256 * 3);
    for (uint32_t i = 0; i < 4096u * 256u; ++i) {
        const uint32_t t = part << 20 | i;
        img[size_t(i) * 3] = uint8_t(t);
        img[size_t(i) * 3 + 1] = uint8_t(t >> 8);
        img[size_t(i) * 3 + 2] = uint8_t(t >> 16);
    }
    return img;
}

constexpr uint32_t kU16 = 0x200, kF32 = 0x600;

// FNV-1a of a buffer's bytes, as the pins record them.
uint64_t Fnv(const void* p, size_t n, uint64_t v = 1469598103934665603ull)
{
    for (size_t i = 0; i < n; ++i) v = (v ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    return v;
}

// body(path, threads, pool flags) on every path, on the calling thread alone and on four bands.
void OnEveryPathAndThreadCount(const std::function<void(const char*, uint32_t, uint32_t)>& body)
{
    geotest::ThreadsPerJob bands(4);
    for (const Path& path : Paths())
        for (uint32_t threads : {1u, 4u}) {
            Use(path);
            body(path.name, threads, threads == 1 ? kRgNoWorkerPool : 0);
        }
}

}  // namespace

TEST(ConvertSimd, EveryByteTripleIntoHsvAndHsl)
{
    const uint32_t w = 4096, h = 256, s = w * 3;
    for (uint32_t part = 0; part < 16; ++part) {
        const std::vector<uint8_t> rgb = TriplesPart(part);
        const size_t doubles = rgb.size() * sizeof(double);
        const std::string at = " part " + std::to_string(part);
        ExpectSameOnEveryPath("HSV" + at, doubles, [&](void* o) { return _rg6_RGBToHSL(rgb.data(), w, h, s, o, s, 1); });
        ExpectSameOnEveryPath("HSL" + at, doubles, [&](void* o) { return _rg6_RGBToHSL(rgb.data(), w, h, s, o, s, 0); });
    }
}

TEST(ConvertSimd, NarrowOutputsAndChainsFromBytes)
{
    // One triple in 61: the float and 16-bit stores and the chains
    // whose other steps run per value.
    std::vector<uint8_t> rgb;
    for (uint32_t i = 0; i < (1u << 24); i += 61) {
        rgb.push_back(uint8_t(i));
        rgb.push_back(uint8_t(i >> 8));
        rgb.push_back(uint8_t(i >> 16));
    }
    const uint32_t w = 1031, h = uint32_t(rgb.size() / 3 / w), s = w * 3, n = w * h * 3;
    for (uint32_t flags : {kF32, kU16, kF32 | 1, kU16 | 1}) {
        const size_t size = flags & 0x400 ? sizeof(float) : sizeof(uint16_t);
        ExpectSameOnEveryPath("HSL flags " + std::to_string(flags), n * size,
                              [&](void* o) { return _rg6_RGBToHSL(rgb.data(), w, h, s, o, s, flags); });
    }
    ExpectSameOnEveryPath("YCC float", n * 4, [&](void* o) { return _rg6_RGBToYCC(rgb.data(), w, h, s, o, s, kF32); });
    ExpectSameOnEveryPath("YCC double", n * 8, [&](void* o) { return _rg6_RGBToYCC(rgb.data(), w, h, s, o, s, 0); });
    for (uint32_t mode : {0u, 1u, 2u, 3u})
        ExpectSameOnEveryPath("XYZ mode " + std::to_string(mode), n * 8,
                              [&](void* o) { return _rg6_RGBToXYZ(rgb.data(), w, h, 3, s, o, s, nullptr, mode, 2.2, 0); });
    std::vector<uint16_t> words(n);
    for (uint32_t i = 0; i < n; ++i) words[i] = uint16_t(rgb[i] * 257 + (i * 7919 % 257));
    for (uint32_t mode : {0u, 1u, 3u})
        ExpectSameOnEveryPath("XYZ 16-bit mode " + std::to_string(mode), n * 8, [&](void* o) {
            return _rg6_RGBToXYZ(words.data(), w, h, 3, s, o, s, nullptr, mode, 1.8, kU16);
        });
    ExpectSameOnEveryPath("Lab", n * 8,
                          [&](void* o) { return _rg6_RGBToLab(rgb.data(), w, h, s, o, s, nullptr, nullptr, 1, 0, 0); });
    ExpectSameOnEveryPath("Luv", n * 8,
                          [&](void* o) { return _rg6_RGBToLuv(rgb.data(), w, h, s, o, s, nullptr, nullptr, 1, 0, 0); });
    for (uint32_t variant : {0u, 1u})
        ExpectSameOnEveryPath("LCH " + std::to_string(variant), n * 8, [&](void* o) {
            return _rg6_RGBToLCH(rgb.data(), w, h, s, o, s, nullptr, nullptr, 1, 0, variant);
        });
}

// The Lab and Luv values every build shares (see known_lab_values.h), on each path.
TEST(ConvertSimd, KnownLabAndLuvValuesOnEveryPath)
{
    PathGuard guard;
    for (const Path& path : Paths()) {
        Use(path);
        SCOPED_TRACE(path.name);
        known_lab::ExpectKnownValues(_rg6_XYZToLab, _rg6_XYZToLuv, _rg6_RGBToLab, _rg6_RGBToLuv);
    }
}

namespace {
// Values over and past each space's range, with the places where a case changes
// and the special values a caller may hand over.
std::vector<double> DenseSample(size_t n, double lo, double hi, std::initializer_list<double> edges, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> v;
    const double specials[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY, 1e300, -1e300,
                               std::numeric_limits<double>::denorm_min()};
    for (double e : edges)
        for (double x = std::nextafter(std::nextafter(e, -INFINITY), -INFINITY), k = 0; k < 5;
             ++k, x = std::nextafter(x, INFINITY))
            v.push_back(x);
    for (double sp : specials) v.push_back(sp);
    while (v.size() < n) v.push_back(u(rng));
    return v;
}

// Three channels drawn from the channel samples, mixed so that specials meet every other value.
std::vector<double> Pixels(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c,
                           size_t count, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::vector<double> px(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const bool edge = i % 8 == 0;  // an edge or special value in one in eight pixels
        auto pick = [&](const std::vector<double>& s) { return s[edge ? rng() % 64 : rng() % s.size()]; };
        px[i * 3] = pick(a);
        px[i * 3 + 1] = pick(b);
        px[i * 3 + 2] = pick(c);
    }
    return px;
}
}  // namespace

TEST(ConvertSimd, DenseSampleBackToBytes)
{
    const uint32_t w = 997, h = 601, s = w * 3, n = w * h * 3;
    const size_t count = size_t(w) * h;
    const auto hue = DenseSample(200000, -30, 400, {0, 60, 120, 180, 240, 300, 360}, 1);
    const auto unit = DenseSample(200000, -0.1, 1.1, {0, 0.5, 1}, 2);
    const auto value = DenseSample(200000, -10, 270, {0, 255}, 3);
    const auto hsv = Pixels(hue, unit, value, count, 4), hsl = Pixels(hue, unit, unit, count, 5);
    ExpectSameOnEveryPath("HSV double", n, [&](void* o) { return _rg6_HSLToRGB(hsv.data(), w, h, s, o, s, 1); });
    ExpectSameOnEveryPath("HSL double", n, [&](void* o) { return _rg6_HSLToRGB(hsl.data(), w, h, s, o, s, 0); });
    const std::vector<float> hsvF(hsv.begin(), hsv.end()), hslF(hsl.begin(), hsl.end());
    ExpectSameOnEveryPath("HSV float", n, [&](void* o) { return _rg6_HSLToRGB(hsvF.data(), w, h, s, o, s, kF32 | 1); });
    ExpectSameOnEveryPath("HSL float", n, [&](void* o) { return _rg6_HSLToRGB(hslF.data(), w, h, s, o, s, kF32); });
    std::vector<uint16_t> hsv16(n), hsl16(n);
    for (uint32_t i = 0; i < n; ++i) {
        hsv16[i] = uint16_t(i * 2654435761u >> 16);
        hsl16[i] = uint16_t(i % 3 == 0 ? hsv16[i] % 37000 : hsv16[i] % 10500);
    }
    ExpectSameOnEveryPath("HSV 16-bit", n, [&](void* o) { return _rg6_HSLToRGB(hsv16.data(), w, h, s, o, s, kU16 | 1); });
    ExpectSameOnEveryPath("HSL 16-bit", n, [&](void* o) { return _rg6_HSLToRGB(hsl16.data(), w, h, s, o, s, kU16); });

    const auto luma = DenseSample(200000, -20, 280, {0, 255}, 6), chroma = DenseSample(200000, -30, 290, {128}, 7);
    const auto ycc = Pixels(luma, chroma, chroma, count, 8);
    const std::vector<float> yccF(ycc.begin(), ycc.end());
    ExpectSameOnEveryPath("YCC double", n, [&](void* o) { return _rg6_YCCToRGB(ycc.data(), w, h, s, o, s, 0); });
    ExpectSameOnEveryPath("YCC float", n, [&](void* o) { return _rg6_YCCToRGB(yccF.data(), w, h, s, o, s, kF32); });

    const auto xyzS = DenseSample(200000, -0.1, 1.2, {0, 0.0031308, 1}, 9);
    const auto xyz = Pixels(xyzS, xyzS, xyzS, count, 10);
    for (uint32_t mode : {0u, 1u, 2u, 3u, 7u})  // 7: unknown, taken as none
        ExpectSameOnEveryPath("XYZ mode " + std::to_string(mode), n, [&](void* o) {
            return _rg6_XYZToRGB(xyz.data(), w, h, s, o, 3, s, nullptr, mode, 2.2, 0);
        });
    // Through the identity matrix each channel lands on every threshold of the byte
    // table and next to it, where one comparison decides the byte.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (uint32_t mode : {0u, 1u}) {
        const auto* table = CRGColorConversion::EncodedByteTable::For(mode);
        ASSERT_NE(table, nullptr);
        if (mode == 1) EXPECT_NE(table->OctavePairs(), nullptr) << "the sRGB bytes take no vector path";
        std::vector<double> edges;
        for (uint32_t k = 1; k < 256; ++k)
            for (double v = std::nextafter(std::nextafter(table->Threshold(k), 0.0), 0.0), i = 0; i < 5;
                 ++i, v = std::nextafter(v, 2.0))
                edges.push_back(v);
        // And on and next to the vector kernels' bucket edges, 2^7 to an octave.
        for (int e = -13; e <= 1; ++e)
            for (int j = 0; j < 128; ++j)
                for (double v = std::nextafter(std::nextafter(std::ldexp(1.0 + j / 128.0, e), 0.0), 0.0), i = 0; i < 5;
                     ++i, v = std::nextafter(v, 2.0))
                    edges.push_back(v);
        while (edges.size() % 3) edges.push_back(1.0);
        const uint32_t ew = uint32_t(edges.size() / 3);
        ExpectSameOnEveryPath("XYZ thresholds mode " + std::to_string(mode), size_t(ew) * 3, [&](void* o) {
            return _rg6_XYZToRGB(edges.data(), ew, 1, ew * 3, o, 3, ew * 3, identity, mode, 0, 0);
        });
    }
    // Double to double: the curves' thresholds in both directions.
    const double eps = 216.0 / 24389.0;
    const auto xyzE = DenseSample(200000, -0.05, 1.2, {0, eps, eps * 0.950456, eps * 1.088754, 1}, 14);
    const auto xyzD = Pixels(xyzE, xyzE, xyzE, count, 15);
    const size_t doubles = size_t(n) * 8;
    ExpectSameOnEveryPath("XYZ to Lab", doubles, [&](void* o) { return _rg6_XYZToLab(xyzD.data(), w, h, s, o, s, nullptr, 0); });
    ExpectSameOnEveryPath("XYZ to Luv", doubles, [&](void* o) { return _rg6_XYZToLuv(xyzD.data(), w, h, s, o, s, nullptr, 0); });
    // The cube root over every exponent it takes (from the threshold up to the largest double).
    std::vector<double> wideE;
    for (int e = -7; e <= 1023; ++e)
        for (double f : {1.0, 1.37, 1.99999999}) wideE.push_back(std::ldexp(f, e));
    const auto xyzW = Pixels(wideE, wideE, wideE, count, 19);
    ExpectSameOnEveryPath("XYZ to Lab, every exponent", doubles,
                          [&](void* o) { return _rg6_XYZToLab(xyzW.data(), w, h, s, o, s, nullptr, 0); });
    ExpectSameOnEveryPath("XYZ to Luv, every exponent", doubles,
                          [&](void* o) { return _rg6_XYZToLuv(xyzW.data(), w, h, s, o, s, nullptr, 0); });
    const auto Le = DenseSample(200000, -5, 105, {0, 8, 100, 116 * 6.0 / 29.0 - 16}, 16);
    const auto abE = DenseSample(200000, -130, 130, {0}, 17);
    const auto labD = Pixels(Le, abE, abE, count, 18);
    ExpectSameOnEveryPath("Lab to XYZ", doubles, [&](void* o) { return _rg6_LabToXYZ(labD.data(), w, h, s, o, s, nullptr, 0); });
    ExpectSameOnEveryPath("Luv to XYZ", doubles, [&](void* o) { return _rg6_LuvToXYZ(labD.data(), w, h, s, o, s, nullptr, 0); });
    const auto L = DenseSample(200000, -5, 105, {0, 8, 100}, 11), ab = DenseSample(200000, -130, 130, {0}, 12);
    const auto lab = Pixels(L, ab, ab, count, 13);
    ExpectSameOnEveryPath("Lab", n, [&](void* o) { return _rg6_LabToRGB(lab.data(), w, h, s, o, s, nullptr, nullptr, 1, 0, 0); });
    ExpectSameOnEveryPath("Luv", n, [&](void* o) { return _rg6_LuvToRGB(lab.data(), w, h, s, o, s, nullptr, nullptr, 1, 0, 0); });
    ExpectSameOnEveryPath("Lab 16-bit", n * 2, [&](void* o) {
        return _rg6_LabToRGB(lab.data(), w, h, s, o, s, nullptr, nullptr, 1, 0, kU16);
    });
}

TEST(ConvertSimd, LargeOutputsStoredPastTheCachesKeepEveryByte)
{
    // Outputs from 32 MB on are stored past the caches, by 16-byte stores once a row
    // reaches a 16-byte boundary: an odd stride moves every row's start against it.
    std::mt19937 rng(11);
    const uint32_t w = 1501, s = w * 3 + 1;
    std::vector<uint8_t> rgb(size_t(w) * 3 * 2000);
    for (auto& v : rgb) v = uint8_t(rng());
    const uint32_t hd = 1000, hf = 2000;  // 36 MB of doubles, of floats
    ASSERT_GE(uint64_t(s) * hd * 8, 32ull << 20);
    ASSERT_GE(uint64_t(s) * hf * 4, 32ull << 20);
    ExpectSameOnEveryPath("XYZ large", size_t(s) * hd * 8,
                          [&](void* o) { return _rg6_RGBToXYZ(rgb.data(), w, hd, 3, w * 3, o, s, nullptr, 1, 0, 0); });
    ExpectSameOnEveryPath("Lab large", size_t(s) * hd * 8, [&](void* o) {
        return _rg6_RGBToLab(rgb.data(), w, hd, w * 3, o, s, nullptr, nullptr, 1, 0, 0);
    });
    ExpectSameOnEveryPath("HSV large", size_t(s) * hf * 4,
                          [&](void* o) { return _rg6_RGBToHSL(rgb.data(), w, hf, w * 3, o, s, kF32 | 1); });
    ExpectSameOnEveryPath("YCC large", size_t(s) * hf * 4,
                          [&](void* o) { return _rg6_RGBToYCC(rgb.data(), w, hf, w * 3, o, s, kF32); });
}

TEST(ConvertSimd, FloatHsvAndHslPinnedOnEveryPathAndThreadCount)
{
    // Bytes to HSV / HSL floats and those floats back to bytes: an odd width and
    // padded rows (tails of every vector width), noise with grey and black runs.
    // The hashes are the per-pixel code's.
    PathGuard guard;
    const uint32_t w = 1531, h = 67, s = w * 3 + 5;
    std::mt19937 rng(21);
    std::vector<uint8_t> rgb(size_t(s) * h);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(rng());
    for (size_t i = 0; i + 3 <= rgb.size(); i += 3 * 97) rgb[i] = rgb[i + 1] = rgb[i + 2] = uint8_t(i % 3 ? 255 : 0);
    const uint64_t want[2][2] = {{0x33f58ea5683d8abd, 0xd742964bb472f378}, {0xd561af52c8c37e3b, 0xd742964bb472f378}};  // [HSV][forward, back]
    OnEveryPathAndThreadCount([&](const char* path, uint32_t threads, uint32_t pool) {
        for (uint32_t hsv : {0u, 1u}) {
            std::vector<float> f(size_t(s) * h, -7.0f);
            std::vector<uint8_t> back(size_t(s) * h, 0x5A);
            ASSERT_TRUE(_rg6_RGBToHSL(rgb.data(), w, h, s, f.data(), s, kF32 | hsv | pool));
            ASSERT_TRUE(_rg6_HSLToRGB(f.data(), w, h, s, back.data(), s, kF32 | hsv | pool));
            const uint64_t got[2] = {Fnv(f.data(), f.size() * 4), Fnv(back.data(), back.size())};
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(got[k], want[hsv][k]) << (hsv ? "HSV " : "HSL ") << (k ? "back " : "forward ") << path
                                                << " threads " << threads << " got 0x" << std::hex << got[k];
        }
    });
}

TEST(ConvertSimd, LabPinnedOnEveryPathAndThreadCount)
{
    // Bytes, words and XYZ doubles (edges, specials and a signalling NaN among
    // them) to Lab under the default white and under one whose Y is not 1; padded
    // rows of an odd width. The hashes are the per-pixel code's.
    PathGuard guard;
    const uint32_t w = 523, h = 37, s = w * 3 + 2;
    std::mt19937 rng(9);
    std::vector<uint8_t> rgb(size_t(s) * h);
    for (auto& b : rgb) b = uint8_t(rng());
    std::vector<uint16_t> words(size_t(s) * h);
    for (auto& v : words) v = uint16_t(rng());
    const double eps = 216.0 / 24389.0;  // where the cube root begins
    std::vector<double> xyz = Pixels(DenseSample(4096, -0.2, 1.3, {0.0, eps}, 3), DenseSample(4096, -0.2, 1.3, {0.0, eps}, 4),
                                     DenseSample(4096, -0.2, 1.3, {0.0, eps}, 5), size_t(w) * h, 6);
    for (size_t i = 0; i < xyz.size(); i += 211) xyz[i] = std::numeric_limits<double>::signaling_NaN();
    const double other[3] = {0.9, 0.97, 1.1};
    // [white][bytes, words, doubles]
    const uint64_t want[2][3] = {{0xa033d9ed26df33fd, 0x24fe5bf6bf71e753, 0x62cdcb146b98399},
                                 {0x3a971796488395ab, 0xbdd49f8160a333b8, 0x585a0124c2d92325}};
    OnEveryPathAndThreadCount([&](const char* path, uint32_t threads, uint32_t pool) {
        for (int white = 0; white < 2; ++white) {
            const double* wp = white ? other : nullptr;
            std::vector<double> out[3];
            for (auto& o : out) o.assign(size_t(s) * h, -3.0);
            ASSERT_TRUE(_rg6_RGBToLab(rgb.data(), w, h, s, out[0].data(), s, wp, nullptr, 1, 0, pool));
            ASSERT_TRUE(_rg6_RGBToLab(words.data(), w, h, s, out[1].data(), s, wp, nullptr, 1, 0, kU16 | pool));
            ASSERT_TRUE(_rg6_XYZToLab(xyz.data(), w, h, w * 3, out[2].data(), s, wp, pool));
            for (int k = 0; k < 3; ++k) {
                const uint64_t got = Fnv(out[k].data(), out[k].size() * 8);
                EXPECT_EQ(got, want[white][k]) << "white " << white << " input " << k << " " << path << " threads "
                                               << threads << " got 0x" << std::hex << got;
            }
        }
    });
}

TEST(ConvertSimd, XyzClampOfOddMatricesOnEveryPath)
{
    // Rows whose sums land below 0 (-0 from black through negative entries, -0 from
    // every colour), above 1 and past the largest double to +-inf: the clamp to 0..1
    // keeps each as the per-pixel code does. (Matrices with inf or NaN are refused.)
    const double big = std::numeric_limits<double>::max();
    const double matrices[][9] = {{-0.5, -0.25, -1, 2, 3, 0.5, -0.0, -0.0, -0.0},
                                  {big, big, 0, -big, -big, 0, 1, 1, 1},
                                  {1e300, -1e300, 0.5, 0, 0, -0.0, 0.3, 0.6, 0.1}};
    const uint32_t w = 259, h = 67, s = w * 3;
    std::vector<uint8_t> rgb(size_t(s) * h);
    std::vector<uint16_t> words(size_t(s) * h);
    for (size_t i = 0; i < rgb.size(); ++i) {
        const uint32_t t = uint32_t(i * 2654435761u);
        rgb[i] = i % 5 == 0 ? 0 : uint8_t(t >> 24);
        words[i] = i % 5 == 0 ? 0 : uint16_t(t >> 16);
    }
    for (const auto& m : matrices)
        for (uint32_t mode : {0u, 1u}) {
            const std::string at = " matrix " + std::to_string(&m - matrices) + " mode " + std::to_string(mode);
            ExpectSameOnEveryPath("XYZ from bytes" + at, size_t(s) * h * 8, [&](void* o) {
                return _rg6_RGBToXYZ(rgb.data(), w, h, 3, s, o, s, m, mode, 0, 0);
            });
            ExpectSameOnEveryPath("XYZ from words" + at, size_t(s) * h * 8, [&](void* o) {
                return _rg6_RGBToXYZ(words.data(), w, h, 3, s, o, s, m, mode, 0, kU16);
            });
        }
}

TEST(ConvertSimd, LabAndLuvBackAndLuvForwardPinnedOnEveryPathAndThreadCount)
{
    // Lab and Luv doubles back to 8- and 16-bit RGB (L over and past its range, the
    // places where a case changes, specials and signalling NaNs), and bytes, words and
    // XYZ doubles to Luv under the default white and one whose Y is not 1; padded
    // rows of an odd width. The hashes are the per-pixel code's.
    PathGuard guard;
    const uint32_t w = 523, h = 37, s = w * 3 + 2;
    const size_t count = (size_t(s) * h + 2) / 3;  // the padded rows' doubles too
    std::vector<double> lab = Pixels(DenseSample(4096, -5, 105, {0, 8, 100, 116 * 6.0 / 29.0 - 16}, 31),
                                     DenseSample(4096, -130, 130, {0}, 32), DenseSample(4096, -130, 130, {0}, 33),
                                     count, 34);
    for (size_t i = 0; i < lab.size(); i += 223) lab[i] = std::numeric_limits<double>::signaling_NaN();
    // Dark colours often enough that whole vectors of them take the linear parts.
    for (size_t i = 0; i + 3 <= lab.size(); i += 3 * 64)
        for (size_t j = i; j + 3 <= std::min(lab.size(), i + 3 * 9); j += 3) {
            lab[j] = double(j % 7);
            lab[j + 1] = lab[j + 2] = double(int(j % 5) - 2);
        }
    std::mt19937 rng(35);
    std::vector<uint8_t> rgb(size_t(s) * h);
    for (auto& b : rgb) b = uint8_t(rng() >> (rng() % 8));
    std::vector<uint16_t> words(size_t(s) * h);
    for (auto& v : words) v = uint16_t(rng() >> (rng() % 16));
    const double eps = 216.0 / 24389.0;
    std::vector<double> xyz = Pixels(DenseSample(4096, -0.2, 1.3, {0.0, eps}, 36), DenseSample(4096, -0.2, 1.3, {0.0, eps}, 37),
                                     DenseSample(4096, -0.2, 1.3, {0.0, eps}, 38), size_t(w) * h, 39);
    for (size_t i = 0; i < xyz.size(); i += 211) xyz[i] = std::numeric_limits<double>::signaling_NaN();
    const double other[3] = {0.9, 0.97, 1.1};
    // [white][Lab bytes, Lab words, Luv bytes, Luv words, Luv from bytes, from words, from doubles]
    const uint64_t want[2][7] = {{0xba14430418b684c7, 0x9ffd2776ad217ecd, 0xbfffa59b3d7c0d98, 0xfb0935c5a51cecae,
                                  0xfd805ef47c2179af, 0xc08e5c69c3c863ad, 0x8c05ec8656189c61},
                                 {0x904e89f9d5f9aec1, 0x4d75fd9744ea61ab, 0x9fda5a9f8c67ce85, 0xa06730c1ac73a61c,
                                  0x999222f7bdce584d, 0x613a1ed1c26335cc, 0xa30476e3259e3d5e}};
    OnEveryPathAndThreadCount([&](const char* path, uint32_t threads, uint32_t pool) {
        for (int white = 0; white < 2; ++white) {
            const double* wp = white ? other : nullptr;
            uint64_t got[7];
            for (int luv = 0; luv < 2; ++luv) {
                auto back = luv ? _rg6_LuvToRGB : _rg6_LabToRGB;
                std::vector<uint8_t> b8(size_t(s) * h, 0x5A);
                std::vector<uint16_t> b16(size_t(s) * h, 0x5A5A);
                ASSERT_TRUE(back(lab.data(), w, h, s, b8.data(), s, wp, nullptr, 1, 0, pool));
                ASSERT_TRUE(back(lab.data(), w, h, s, b16.data(), s, wp, nullptr, 1, 0, kU16 | pool));
                got[2 * luv] = Fnv(b8.data(), b8.size());
                got[2 * luv + 1] = Fnv(b16.data(), b16.size() * 2);
            }
            std::vector<double> out[3];
            for (auto& o : out) o.assign(size_t(s) * h, -3.0);
            ASSERT_TRUE(_rg6_RGBToLuv(rgb.data(), w, h, s, out[0].data(), s, wp, nullptr, 1, 0, pool));
            ASSERT_TRUE(_rg6_RGBToLuv(words.data(), w, h, s, out[1].data(), s, wp, nullptr, 1, 0, kU16 | pool));
            ASSERT_TRUE(_rg6_XYZToLuv(xyz.data(), w, h, w * 3, out[2].data(), s, wp, pool));
            for (int k = 0; k < 3; ++k) got[4 + k] = Fnv(out[k].data(), out[k].size() * 8);
            for (int k = 0; k < 7; ++k)
                EXPECT_EQ(got[k], want[white][k]) << "white " << white << " case " << k << " " << path << " threads "
                                                  << threads << " got 0x" << std::hex << got[k];
        }
    });
}

TEST(ConvertSimd, LabToXyzDoublesPinnedOnEveryPathAndThreadCount)
{
    // Lab doubles to XYZ doubles, where every bit of the quotients (l + 16) / 116,
    // a / 500 and b / 200 shows: L round -16, 8 and 100, a and b over and past their
    // range, tiny and subnormal ones, zeros of both signs, huge values, infinities,
    // NaN and signalling NaN, under the default white and one whose Y is not 1;
    // padded rows of an odd width. The hashes are the unchanged code's.
    PathGuard guard;
    const uint32_t w = 523, h = 37, s = w * 3 + 2;
    const size_t count = (size_t(s) * h + 2) / 3;
    const std::initializer_list<double> tiny = {0, 1e-300, -1e-300, 0x1p-1000, -0x1p-970, 0x1p-960, 0x1p-1070};
    std::vector<double> l = DenseSample(4096, -20, 110, {-16, 0, 8, 100}, 41);
    std::vector<double> a = DenseSample(4096, -140, 140, tiny, 42), b = DenseSample(4096, -140, 140, tiny, 43);
    for (double x : {0x1p960, -0x1p1000, 1e308, 5e-324}) a.push_back(x), b.push_back(-x);
    std::vector<double> lab = Pixels(l, a, b, count, 44);
    for (size_t i = 0; i < lab.size(); i += 229) lab[i] = std::numeric_limits<double>::signaling_NaN();
    const double other[3] = {0.9, 0.97, 1.1};
    // [per-pixel code, vector builds][white]: they differ in one NaN's bits only, where
    // a quiet NaN L meets a signalling NaN b (the per-pixel code keeps L's).
    const uint64_t want[2][2] = {{0xd0f2abe6164628b0, 0xf8f4ff16fec3a160}, {0xc8be24f525f27a64, 0x59998a02c7f516bc}};
    OnEveryPathAndThreadCount([&](const char* path, uint32_t threads, uint32_t pool) {
        for (int white = 0; white < 2; ++white) {
            std::vector<double> out(size_t(s) * h, -3.0);
            ASSERT_TRUE(_rg6_LabToXYZ(lab.data(), w, h, s, out.data(), s, white ? other : nullptr, pool));
            const uint64_t got = Fnv(out.data(), out.size() * 8);
            const int vec = std::strcmp(path, "scalar") != 0;
            EXPECT_EQ(got, want[vec][white])
                << "white " << white << " " << path << " threads " << threads << " got 0x" << std::hex << got;
        }
    });
}

TEST(ConvertSimd, RowLayouts)
{
    // Widths around the vector and block sizes, four-channel sides and padded rows:
    // every byte of the destination (alpha and padding included) as the scalar path leaves it.
    std::mt19937 rng(3);
    for (uint32_t w : {1u, 2u, 3u, 5u, 7u, 9u, 255u, 256u, 257u, 517u}) {
        const uint32_t h = 3, pad = 5;
        std::vector<uint8_t> rgba(size_t(w * 4 + pad) * h);
        for (auto& v : rgba) v = uint8_t(rng());
        const uint32_t s4 = w * 4 + pad, s3 = w * 3 + pad;
        const std::string at = " width " + std::to_string(w);
        ExpectSameOnEveryPath("XYZ from RGBA" + at, size_t(s3) * h * 8, [&](void* o) {
            return _rg6_RGBToXYZ(rgba.data(), w, h, 4, s4, o, s3, nullptr, 1, 0, 0);
        });
        ExpectSameOnEveryPath("HSV padded" + at, size_t(s3) * h * 4,
                              [&](void* o) { return _rg6_RGBToHSL(rgba.data(), w, h, s3, o, s3, kF32 | 1); });
        std::vector<double> xyz(size_t(s3) * h);
        for (auto& v : xyz) v = double(rng() % 1200) / 1000.0;
        ExpectSameOnEveryPath("RGBA from XYZ" + at, size_t(s4) * h, [&](void* o) {
            return _rg6_XYZToRGB(xyz.data(), w, h, s3, o, 4, s4, nullptr, 1, 0, 0);
        });
        ExpectSameOnEveryPath("YCC padded" + at, size_t(s3) * h,
                              [&](void* o) { return _rg6_YCCToRGB(xyz.data(), w, h, s3, o, s3, 0); });
        // Hues over every sector, the other two channels 0..1.2.
        std::vector<double> hue(size_t(s3) * h);
        for (size_t i = 0; i < hue.size(); ++i)
            hue[i] = i % 3 == 0 ? double(rng() % 4000) / 10.0 - 20.0 : double(rng() % 1200) / 1000.0;
        for (uint32_t hsv : {0u, 1u})
            ExpectSameOnEveryPath((hsv ? "HSV bytes padded" : "HSL bytes padded") + at, size_t(s3) * h,
                                  [&](void* o) { return _rg6_HSLToRGB(hue.data(), w, h, s3, o, s3, hsv); });
    }
    // The fourth channel and the row padding keep their bytes on a vector path.
    PathGuard guard;
    const uint32_t w = 13, h = 2, s4 = w * 4 + 3;
    std::vector<double> xyz(size_t(w) * 3 * h, 0.5);
    std::vector<uint8_t> out(size_t(s4) * h, 0x5A);
    SetSimdFlags(DetectSimd());
    ASSERT_TRUE(_rg6_XYZToRGB(xyz.data(), w, h, w * 3, out.data(), 4, s4, nullptr, 1, 0, 0));
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) EXPECT_EQ(out[y * s4 + x * 4 + 3], 0x5A);
        for (uint32_t p = w * 4; p < s4; ++p) EXPECT_EQ(out[y * s4 + p], 0x5A);
    }
}

TEST(ConvertSimd, EveryByteTripleThroughLabAndHslAndBackPinned)
{
    // Every byte triple to Lab doubles (default white) and those back to bytes, and
    // to HSL and HSV floats and those back: each path's bytes against hashes taken
    // before the kernels were last reworked. One hash runs on across the sixteen parts.
    PathGuard guard;
    geotest::ThreadsPerJob bands(4);
    const uint32_t w = 4096, h = 256, s = w * 3;
    // [Lab, Lab back, HSL back, HSV back, nudged HSL back, nudged HSV back]
    const uint64_t want[6] = {0xb0d782ed1161d44a, 0x50b24f38390e4c83, 0x951cb3cc8683c383,
                              0x951cb3cc8683c383, 0x95af84178b19bb08, 0x2c2bb07de787eda3};
    for (const Path& path : Paths()) {
        Use(path);
        uint64_t got[6];
        std::fill(std::begin(got), std::end(got), 1469598103934665603ull);
        std::vector<double> lab(size_t(s) * h);
        std::vector<float> f(size_t(s) * h);
        std::vector<uint8_t> back(size_t(s) * h);
        for (uint32_t part = 0; part < 16; ++part) {
            const std::vector<uint8_t> rgb = TriplesPart(part);
            ASSERT_TRUE(_rg6_RGBToLab(rgb.data(), w, h, s, lab.data(), s, nullptr, nullptr, 1, 0, 0));
            got[0] = Fnv(lab.data(), lab.size() * 8, got[0]);
            ASSERT_TRUE(_rg6_LabToRGB(lab.data(), w, h, s, back.data(), s, nullptr, nullptr, 1, 0, 0));
            got[1] = Fnv(back.data(), back.size(), got[1]);
            for (uint32_t hsv : {0u, 1u}) {
                ASSERT_TRUE(_rg6_RGBToHSL(rgb.data(), w, h, s, f.data(), s, kF32 | hsv));
                ASSERT_TRUE(_rg6_HSLToRGB(f.data(), w, h, s, back.data(), s, kF32 | hsv));
                got[2 + hsv] = Fnv(back.data(), back.size(), got[2 + hsv]);
                // The exact floats come back to their bytes; nudged ones land anywhere
                // between bytes, near the truncation edges too, and a little out of range.
                for (size_t i = 0; i < f.size(); ++i) f[i] *= 1.0f + float(int(i % 7) - 3) * 0x1p-9f;
                ASSERT_TRUE(_rg6_HSLToRGB(f.data(), w, h, s, back.data(), s, kF32 | hsv));
                got[4 + hsv] = Fnv(back.data(), back.size(), got[4 + hsv]);
            }
        }
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(got[k], want[k]) << "conversion " << k << " " << path.name << " got 0x" << std::hex << got[k];
    }
}

TEST(ConvertSimd, EdgesAndSpecialsPinnedOnEveryPathAndThreadCount)
{
    // Every input type of the HSL / HSV export (doubles, words, floats with NaN,
    // infinities, -0, subnormals and huge values) to bytes; bytes and words at
    // their ends (runs of 0, 255 and 65535) to Lab and Luv and back to 8 and 16
    // bits. Padded rows of an odd width; the hashes are the unchanged code's.
    PathGuard guard;
    const uint32_t w = 389, h = 29, s = w * 3 + 4;
    const size_t count = size_t(s) * h / 3;
    const auto hue = DenseSample(100000, -30, 400, {0, 60, 120, 180, 240, 300, 360}, 31);
    const auto unit = DenseSample(100000, -0.1, 1.1, {0, 0.5, 1}, 32);
    const auto value = DenseSample(100000, -10, 270, {0, 255}, 33);
    std::vector<double> hsl = Pixels(hue, unit, unit, count, 34), hsv = Pixels(hue, unit, value, count, 35);
    hsl.resize(size_t(s) * h);
    hsv.resize(size_t(s) * h);
    const std::vector<float> hslF(hsl.begin(), hsl.end()), hsvF(hsv.begin(), hsv.end());
    std::mt19937 rng(36);
    std::vector<uint16_t> hsl16(size_t(s) * h), rgb16(size_t(s) * h);
    std::vector<uint8_t> rgb(size_t(s) * h);
    for (size_t i = 0; i < rgb.size(); ++i) {
        const uint32_t r = rng();
        // One pixel in four at an end of the range in each channel.
        const bool end = (i / 3) % 4 == 0;
        rgb[i] = end ? (r & 1 ? 255 : 0) : uint8_t(r >> 8);
        rgb16[i] = end ? (r & 1 ? 65535 : 0) : uint16_t(r >> 8);
        hsl16[i] = end ? (r & 1 ? 65535 : 0) : uint16_t(i % 3 == 0 ? (r >> 8) % 37000 : (r >> 8) % 10500);
    }
    // [HSL double, HSV double, HSL float, HSV float, HSL word, HSV word,
    //  Lab bytes, Lab words, Luv bytes, Luv words, Lab back 8, Lab back 16]
    const uint64_t want[12] = {0xb5ebb6df23c4bcbf, 0xe7a12f53078cff82, 0x63d712b63ebb3c72, 0x58452c48b051e351,
                               0xaf408c4a4daeaf2b, 0x64b7c136ebfe318e, 0x230054297a1050d4, 0x517346aaf986bced,
                               0x10dda16760b6b381, 0xcda20ed97d84733f, 0x0c8d0a1b200b1bac, 0xaaaebf88e852012d};
    OnEveryPathAndThreadCount([&](const char* path, uint32_t threads, uint32_t pool) {
        uint64_t got[12];
        std::vector<uint8_t> bytes(size_t(s) * h);
        for (uint32_t hsvFlag : {0u, 1u}) {
            std::fill(bytes.begin(), bytes.end(), 0x5A);
            ASSERT_TRUE(_rg6_HSLToRGB((hsvFlag ? hsv : hsl).data(), w, h, s, bytes.data(), s, hsvFlag | pool));
            got[hsvFlag] = Fnv(bytes.data(), bytes.size());
            std::fill(bytes.begin(), bytes.end(), 0x5A);
            ASSERT_TRUE(_rg6_HSLToRGB((hsvFlag ? hsvF : hslF).data(), w, h, s, bytes.data(), s,
                                      kF32 | hsvFlag | pool));
            got[2 + hsvFlag] = Fnv(bytes.data(), bytes.size());
            std::fill(bytes.begin(), bytes.end(), 0x5A);
            ASSERT_TRUE(_rg6_HSLToRGB(hsl16.data(), w, h, s, bytes.data(), s, kU16 | hsvFlag | pool));
            got[4 + hsvFlag] = Fnv(bytes.data(), bytes.size());
        }
        std::vector<double> lab(size_t(s) * h, -3.0);
        for (int luv = 0; luv < 2; ++luv) {
            auto to = luv ? _rg6_RGBToLuv : _rg6_RGBToLab;
            ASSERT_TRUE(to(rgb.data(), w, h, s, lab.data(), s, nullptr, nullptr, 1, 0, pool));
            got[6 + 2 * luv] = Fnv(lab.data(), lab.size() * 8);
            ASSERT_TRUE(to(rgb16.data(), w, h, s, lab.data(), s, nullptr, nullptr, 1, 0, kU16 | pool));
            got[7 + 2 * luv] = Fnv(lab.data(), lab.size() * 8);
        }
        ASSERT_TRUE(_rg6_RGBToLab(rgb.data(), w, h, s, lab.data(), s, nullptr, nullptr, 1, 0, pool));
        std::fill(bytes.begin(), bytes.end(), 0x5A);
        ASSERT_TRUE(_rg6_LabToRGB(lab.data(), w, h, s, bytes.data(), s, nullptr, nullptr, 1, 0, pool));
        got[10] = Fnv(bytes.data(), bytes.size());
        std::vector<uint16_t> words(size_t(s) * h, 0x5A5A);
        ASSERT_TRUE(_rg6_LabToRGB(lab.data(), w, h, s, words.data(), s, nullptr, nullptr, 1, 0, kU16 | pool));
        got[11] = Fnv(words.data(), words.size() * 2);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(got[k], want[k]) << "case " << k << " " << path << " threads " << threads << " got 0x" << std::hex
                                       << got[k];
    });
}
