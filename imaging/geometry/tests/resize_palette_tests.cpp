// Palette resize exports: worked cases, refusals, cancellation. The blends and
// the nearest-colour choice are checked against numpy in palette_check.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/library.h"
#include "rastergem_geometry.h"
#include "geometry/tests/geo_test_util.h"

namespace {
std::vector<uint8_t> Quads(std::initializer_list<uint32_t> rgb)
{
    std::vector<uint8_t> p;
    for (uint32_t c : rgb) p.insert(p.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});  // B, G, R
    return p;
}
}  // namespace

TEST(PaletteResize, WorkedCases)
{
    // Red and blue enlarged 2 -> 4: the blends re-index to red or blue, the lower index on a tie.
    const std::vector<uint8_t> pal = Quads({0xFF0000, 0x0000FF});
    const uint8_t two[2] = {0, 1};
    uint8_t four[4] = {9, 9, 9, 9};
    ASSERT_TRUE(_rg6_ResizeImage8(two, 2, 1, 2, four, 4, 1, 4, pal.data(), 2, 16, 0));
    // Positions 0, 0.375, 0.75, 1.125: weights of blue 0, .375, .75, then the clamped pair.
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{0, 0, 1, 1}));
    uint8_t rgb[12];
    ASSERT_TRUE(_rg6_ResizeImage8To24(two, 2, 1, 2, rgb, 4, 1, 12, pal.data(), 16, 0));
    EXPECT_EQ(rgb[3], 159) << "red first: 255 x 0.625";
    EXPECT_EQ(rgb[5], 95);
    ASSERT_TRUE(_rg6_ResizeImage8To24(two, 2, 1, 2, rgb, 4, 1, 12, pal.data(), 16, 1));
    EXPECT_EQ(rgb[3], 95) << "blue first";
    EXPECT_EQ(rgb[5], 159);

    // Equal sizes with method 16: indices copied; colours of their entries.
    const std::vector<uint8_t> big = geotest::Noise<uint8_t>(256 * 4, 3);
    const std::vector<uint8_t> idx = geotest::Noise<uint8_t>(7 * 5, 4);
    std::vector<uint8_t> same(7 * 5, 0), col(7 * 5 * 3, 0);
    ASSERT_TRUE(_rg6_ResizeImage8(idx.data(), 7, 5, 7, same.data(), 7, 5, 7, big.data(), 256, 16, 0));
    EXPECT_EQ(same, idx);
    ASSERT_TRUE(_rg6_ResizeImage8To24(idx.data(), 7, 5, 7, col.data(), 7, 5, 21, big.data(), 16, 0));
    for (size_t i = 0; i < idx.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(col[i * 3 + c], big[idx[i] * 4 + 2 - c]) << i;

    // Method 18 is the nearest-neighbour resize of the index plane, no matching.
    std::vector<uint8_t> n8(11 * 3), n1(11 * 3);
    ASSERT_TRUE(_rg6_ResizeImage8(idx.data(), 7, 5, 7, n8.data(), 11, 3, 11, pal.data(), 2, 18, 0));
    ASSERT_TRUE(_rg6_ResizeImage(idx.data(), 7, 5, 7, n1.data(), 11, 3, 11, 1, 18, 0));
    EXPECT_EQ(n8, n1);
}

TEST(PaletteResize, EntryCountsAndIndicesBeyondThem)
{
    // Indices at or above the count read as black; matches pick among the first 256 entries.
    std::vector<uint8_t> pal = Quads({0xFFFFFF, 0x000000, 0x808080});
    const uint8_t src[4] = {0, 200, 0, 200};  // 200 lies beyond the three entries
    uint8_t out[1] = {9};
    ASSERT_TRUE(_rg6_ResizeImage8(src, 2, 2, 2, out, 1, 1, 1, pal.data(), 3, 14, 0));
    EXPECT_EQ(out[0], 2) << "white and black average to 127, nearest the grey entry";
    std::vector<uint8_t> many = geotest::Noise<uint8_t>(300 * 4, 8);
    for (int i = 0; i < 300; ++i) many[i * 4] = many[i * 4 + 1] = many[i * 4 + 2] = uint8_t(i < 256 ? 0 : 100);
    many[0] = many[1] = many[2] = 255;
    const uint8_t two[2] = {0, 1};
    ASSERT_TRUE(_rg6_ResizeImage8(two, 2, 1, 2, out, 1, 1, 1, many.data(), 300, 14, 0));
    EXPECT_EQ(out[0], 1) << "127 grey is nearest the first black entry; the greys past 256 never compete";
}

TEST(PaletteResize, Refusals)
{
    uint8_t a[64] = {}, b[256] = {}, pal[1024] = {};
    struct Case {
        bool rgb;
        const uint8_t* in;
        uint8_t* out;
        const void* palette;
        uint32_t iw, is, ow, os, count, method, error;
    } cases[] = {
        {false, a, b, pal, 8, 8, 4, 4, 2, 14, 0},
        {false, a, b, pal, 8, 8, 4, 4, 2, 15, 5},
        {false, a, b, pal, 8, 8, 4, 4, 2, 17, 5},
        {false, a, b, pal, 8, 8, 4, 4, 2, 5, 5},     // no filter kernels for an index output
        {false, a, b, pal, 4, 4, 8, 8, 2, 14, 5},    // coverage only reduces
        {false, a, b, nullptr, 8, 8, 4, 4, 2, 16, 5},
        {false, a, b, pal, 8, 8, 4, 4, 0, 16, 5},    // no entries to match
        {false, a, a, pal, 8, 8, 4, 4, 2, 16, 5},    // same memory
        {false, a, b, pal, 8, 7, 4, 4, 2, 16, 5},    // input stride below a row
        {false, a, b, pal, 8, 8, 4, 3, 2, 16, 5},
        {true, a, b, pal, 8, 8, 4, 12, 0, 16, 0},
        {true, a, b, pal, 8, 8, 4, 12, 0, 13, 0},
        {true, a, b, pal, 8, 8, 4, 12, 0, 18, 5},
        {true, a, b, pal, 8, 8, 4, 11, 0, 16, 5},    // three bytes a pixel
        {true, a, b, pal, 4, 4, 8, 24, 0, 14, 5},
        {true, a, b, nullptr, 8, 8, 4, 12, 0, 2, 5},
    };
    for (const Case& c : cases) {
        const uint32_t ok = c.rgb ? _rg6_ResizeImage8To24(c.in, c.iw, 4, c.is, c.out, c.ow, 4, c.os, c.palette, c.method, 0)
                                  : _rg6_ResizeImage8(c.in, c.iw, 4, c.is, c.out, c.ow, 4, c.os, c.palette, c.count, c.method, 0);
        EXPECT_EQ(_rg6_GetLastError(), c.error) << c.rgb << " " << c.iw << "->" << c.ow << " method " << c.method;
        EXPECT_EQ(ok != 0, c.error == 0);
    }
}

TEST(PaletteResize, CancelGivesFourteen)
{
    const std::vector<uint8_t> idx = geotest::Noise<uint8_t>(64 * 64, 5), pal = geotest::Noise<uint8_t>(1024, 6);
    std::vector<uint8_t> out(64 * 64 * 3);
    for (uint32_t m : {14u, 16u}) {
        geotest::ProgressStopper stop(2);
        EXPECT_FALSE(_rg6_ResizeImage8(idx.data(), 64, 64, 64, out.data(), 20, 21, 20, pal.data(), 256, m, 0));
        EXPECT_EQ(_rg6_GetLastError(), 14u) << m;
    }
    for (uint32_t m : {5u, 14u, 16u}) {
        geotest::ProgressStopper stop(2);
        EXPECT_FALSE(_rg6_ResizeImage8To24(idx.data(), 64, 64, 64, out.data(), 20, 21, 60, pal.data(), m, 0x100000));
        EXPECT_EQ(_rg6_GetLastError(), 14u) << m;
    }
}

// The bytes the DLL's test expects for the same fixture.
TEST(PaletteResize, PinnedFixtureHashes)
{
    std::vector<uint8_t> pal(1024), idx(29 * 19);
    uint32_t s = 777;
    for (auto* v : {&pal, &idx})
        for (auto& b : *v) s = s * 1103515245u + 12345u, b = uint8_t(s >> 16);
    auto fnv = [](const std::vector<uint8_t>& v) {
        uint32_t h = 2166136261u;
        for (uint8_t b : v) h = (h ^ b) * 16777619u;
        return h;
    };
    const struct {
        bool rgb;
        uint32_t method, flags, hash;
    } cases[] = {{false, 14, 0, 0x034dbc30}, {false, 16, 0, 0x657fd1c8}, {false, 18, 0, 0xe242ca50},
                 {true, 5, 0, 0x69ec01f4},   {true, 8, 1, 0xbc74f83d},   {true, 14, 1, 0xcb9a7044},
                 {true, 16, 0, 0x4e9497b5}};
    for (auto c : cases) {
        std::vector<uint8_t> out(13 * 11 * (c.rgb ? 3 : 1), 0);
        ASSERT_TRUE(c.rgb ? _rg6_ResizeImage8To24(idx.data(), 29, 19, 29, out.data(), 13, 11, 39, pal.data(), c.method, c.flags)
                          : _rg6_ResizeImage8(idx.data(), 29, 19, 29, out.data(), 13, 11, 13, pal.data(), 256, c.method, c.flags));
        EXPECT_EQ(fnv(out), c.hash) << c.rgb << " method " << c.method;
    }
}

// The bilinear RGB rows run in bands on the pool: the bands give the bytes of
// one thread, both byte orders, reductions and enlargements.
TEST(PaletteResize, PooledBilinearEqualsSingleThreaded)
{
    geotest::ThreadsPerJob threads(4);
    const std::vector<uint8_t> idx = geotest::Noise<uint8_t>(97 * 83, 12), pal = geotest::Noise<uint8_t>(1024, 13);
    for (auto [ow, oh] : {std::pair<uint32_t, uint32_t>{40, 37}, {150, 121}})
        for (uint32_t order : {0u, 1u}) {
            std::vector<uint8_t> one(size_t(ow) * 3 * oh, 1), pooled(one.size(), 2);
            ASSERT_TRUE(_rg6_ResizeImage8To24(idx.data(), 97, 83, 97, one.data(), ow, oh, ow * 3, pal.data(), 16,
                                              order | 0x100000));
            ASSERT_TRUE(_rg6_ResizeImage8To24(idx.data(), 97, 83, 97, pooled.data(), ow, oh, ow * 3, pal.data(), 16,
                                              order));
            EXPECT_EQ(one, pooled) << ow << " x " << oh << " order " << order;
        }
}

// Rows blended straight into a padded output: every row's bytes equal the
// packed output's, pooled or not, and the bytes between rows stay untouched.
TEST(PaletteResize, PaddedRowsKeepTheirGapBytes)
{
    geotest::ThreadsPerJob threads(4);
    const std::vector<uint8_t> idx = geotest::Noise<uint8_t>(97 * 83, 14), pal = geotest::Noise<uint8_t>(1024, 15);
    for (auto [ow, oh] : {std::pair<uint32_t, uint32_t>{41, 37}, {150, 121}, {1, 30}})
        for (uint32_t flags : {0u, 1u, 0x100000u, 0x100001u}) {
            const uint32_t os = ow * 3 + 5;
            std::vector<uint8_t> packed(size_t(ow) * 3 * oh), padded(size_t(os) * oh, 0xEE);
            ASSERT_TRUE(_rg6_ResizeImage8To24(idx.data(), 97, 83, 97, packed.data(), ow, oh, ow * 3, pal.data(), 16,
                                              flags | 0x100000));
            ASSERT_TRUE(_rg6_ResizeImage8To24(idx.data(), 97, 83, 97, padded.data(), ow, oh, os, pal.data(), 16, flags));
            for (uint32_t y = 0; y < oh; ++y) {
                const uint8_t* row = padded.data() + size_t(y) * os;
                EXPECT_EQ(std::memcmp(row, packed.data() + size_t(y) * ow * 3, size_t(ow) * 3), 0) << ow << " row " << y;
                EXPECT_TRUE(std::all_of(row + ow * 3, row + os, [](uint8_t v) { return v == 0xEE; }))
                    << ow << " x " << oh << " flags " << flags << " row " << y;
            }
        }
}

// The bilinear blends of both exports on reductions and enlargements of
// several ratios, recorded before their rows were rewritten.
TEST(PaletteResize, PinnedBilinearBytes)
{
    const std::vector<uint8_t> idx = geotest::Noise<uint8_t>(97 * 83, 21), pal = geotest::Noise<uint8_t>(1024, 22);
    auto fnv = [](const std::vector<uint8_t>& v) {
        uint32_t h = 2166136261u;
        for (uint8_t b : v) h = (h ^ b) * 16777619u;
        return h;
    };
    const struct {
        uint32_t ow, oh;
        uint32_t rgb0, rgb1, index;
    } cases[] = {{40, 37, 0xaa3f0df0, 0xc0f342ec, 0x962ffff6},  {150, 121, 0x2e759ef3, 0x35fdf31f, 0xa3bafde8},
                 {301, 5, 0x3bfb9a52, 0x2cdac0f2, 0x009c601f},   {1, 200, 0x325cd7db, 0xcf1757a3, 0xfd62ff20},
                 {96, 82, 0x2168e718, 0x7e53b548, 0xe7e28291}};
    geotest::SimdWordGuard guard;
    const uint32_t detected = Rastergem::DetectSimd();
    // The vector rows (where the processor has them) and the portable rows.
    for (uint32_t word : {detected, detected & ~(1u << 9)})
    for (const auto& c : cases) {
        Rastergem::SetSimdFlags(word);
        std::vector<uint8_t> rgb(size_t(c.ow) * 3 * c.oh), index(size_t(c.ow) * c.oh);
        uint32_t got[3];
        for (uint32_t order : {0u, 1u}) {
            ASSERT_TRUE(_rg6_ResizeImage8To24(idx.data(), 97, 83, 97, rgb.data(), c.ow, c.oh, c.ow * 3, pal.data(), 16,
                                              order));
            got[order] = fnv(rgb);
        }
        ASSERT_TRUE(_rg6_ResizeImage8(idx.data(), 97, 83, 97, index.data(), c.ow, c.oh, c.ow, pal.data(), 256, 16, 0));
        got[2] = fnv(index);
        EXPECT_EQ(got[0], c.rgb0) << c.ow << " x " << c.oh << ", features " << word;
        EXPECT_EQ(got[1], c.rgb1) << c.ow << " x " << c.oh;
        EXPECT_EQ(got[2], c.index) << c.ow << " x " << c.oh;
    }
}

// Scales whose fractions have few binary digits (sums on whole values) and
// white and black entries (sums at the ends of the byte range), on one thread
// and on the pool, the vector and the portable rows.
TEST(PaletteResize, PinnedBilinearBytesAtExactScalesAndTheByteEnds)
{
    const std::vector<uint8_t> idx = geotest::Noise<uint8_t>(100 * 80, 23);
    std::vector<uint8_t> pal = geotest::Noise<uint8_t>(1024, 24);
    for (uint32_t e = 0; e < 32; ++e)
        for (uint32_t k = 0; k < 3; ++k) pal[e * 4 + k] = e < 16 ? 255 : 0;
    const struct {
        uint32_t ow, oh, hash;
    } cases[] = {{40, 32, 0xf80f48b2}, {80, 64, 0xae941a35}, {250, 200, 0xd99b387e}, {67, 53, 0x5c2c1a88}};
    geotest::SimdWordGuard guard;
    const uint32_t detected = Rastergem::DetectSimd();
    for (uint32_t word : {detected, detected & ~(1u << 9)})
        for (uint32_t flags : {0u, 0x100000u})
            for (const auto& c : cases) {
                Rastergem::SetSimdFlags(word);
                std::vector<uint8_t> rgb(size_t(c.ow) * 3 * c.oh);
                ASSERT_TRUE(_rg6_ResizeImage8To24(idx.data(), 100, 80, 100, rgb.data(), c.ow, c.oh, c.ow * 3, pal.data(),
                                                  16, flags));
                uint32_t h = 2166136261u;
                for (uint8_t b : rgb) h = (h ^ b) * 16777619u;
                EXPECT_EQ(h, c.hash) << c.ow << " x " << c.oh << " features " << word << " flags " << flags << " got 0x"
                                     << std::hex << h;
            }
}

// Odd sizes at scales whose fractions have few binary digits in one axis or
// both, padded strides, both byte orders and the re-indexed output, on one
// thread and on the pool, the vector and the portable rows.
TEST(PaletteResize, PinnedBilinearBytesOfOddSizesAtExactScales)
{
    const uint32_t iw = 205, ih = 105, is = 208;
    const std::vector<uint8_t> idx = geotest::Noise<uint8_t>(size_t(is) * ih, 25);
    std::vector<uint8_t> pal = geotest::Noise<uint8_t>(1024, 26);
    for (uint32_t k = 0; k < 3; ++k) pal[k] = 255, pal[4 + k] = 0;
    const struct {
        uint32_t ow, oh, hash;
    } cases[] = {{82, 42, 0x09d99a1f},  {41, 21, 0xbbe2dd6d}, {164, 84, 0x1ee18394}, {137, 70, 0x82a49c52},
                 {82, 70, 0xa47e2f3a}, {123, 42, 0xda6d44a5}, {1, 42, 0xb9416d0c}};
    geotest::SimdWordGuard guard;
    geotest::ThreadsPerJob three(3);
    const uint32_t detected = Rastergem::DetectSimd();
    for (const auto& c : cases) {
        uint32_t first = 0;
        for (uint32_t word : {detected, detected & ~(1u << 9)})
            for (uint32_t flags : {0u, 0x100000u}) {
                Rastergem::SetSimdFlags(word);
                const uint32_t os = c.ow * 3 + 5;
                uint32_t h = 2166136261u;
                for (uint32_t order : {0u, 1u}) {
                    std::vector<uint8_t> rgb(size_t(os) * c.oh, 0xEE);
                    ASSERT_TRUE(_rg6_ResizeImage8To24(idx.data(), iw, ih, is, rgb.data(), c.ow, c.oh, os, pal.data(), 16,
                                                      flags | order));
                    for (uint8_t b : rgb) h = (h ^ b) * 16777619u;
                }
                std::vector<uint8_t> index(size_t(c.ow + 2) * c.oh, 0xEE);
                ASSERT_TRUE(_rg6_ResizeImage8(idx.data(), iw, ih, is, index.data(), c.ow, c.oh, c.ow + 2, pal.data(), 256,
                                              16, flags));
                for (uint8_t b : index) h = (h ^ b) * 16777619u;
                if (word == detected && flags == 0) first = h;
                EXPECT_EQ(h, first) << c.ow << " x " << c.oh << " features " << word << " flags " << flags;
                EXPECT_EQ(h, c.hash) << c.ow << " x " << c.oh << " features " << word << " flags " << flags << " got 0x"
                                     << std::hex << h;
            }
    }
}
