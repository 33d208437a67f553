// Noise engines and exports: Perlin against a transcription of its formulas, slices,
// grit noise, coloured noise, gradient rows and the ext-hook table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <algorithm>
#include <vector>

#include "compositing/noise.h"
#include "core/platform.h"
#include "core/rand15.h"
#include "core/tests/progress_probe.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

// The improved noise written out again from its published definition, for comparison.
double RefImproved(const uint32_t* p, double x, double y, double z)
{
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
    auto grad = [](uint32_t h, double gx, double gy, double gz) {
        h &= 15;
        const double u = h < 8 ? gx : gy, v = h < 4 ? gy : (h == 12 || h == 14) ? gx : gz;
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    };
    const int X = int(std::floor(x)) & 255, Y = int(std::floor(y)) & 255, Z = int(std::floor(z)) & 255;
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    const double u = fade(x), v = fade(y), w = fade(z);
    const uint32_t A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z, B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    return lerp(w, lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                        lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                     lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
}

}  // namespace

TEST(Perlin, ImprovedMatchesItsDefinitionAndIsBounded)
{
    CRGImprovedPerlinNoise n;
    EXPECT_EQ(n.p[0], 151u);
    EXPECT_EQ(n.p[7], 13u);
    EXPECT_EQ(n.p[256], 151u);
    const double pts[][3] = {{0.5, 0.5, 0.5}, {3.14, 2.71, 1.41}, {-7.3, 100.25, 0.1}, {255.9, 256.1, -0.5},
                             {1e6 + 0.3, 2.2, 3.3}};
    for (auto& q : pts) EXPECT_DOUBLE_EQ(n.Noise(q[0], q[1], q[2]), RefImproved(n.p, q[0], q[1], q[2]));
    CRGImprovedPerlinNoise other;
    double lo = 1, hi = -1;
    for (int i = 0; i < 4000; ++i) {
        const double x = i * 0.137, y = i * 0.071, z = i * 0.013;
        const double v = n.Noise(x, y, z);
        EXPECT_EQ(v, other.Noise(x, y, z));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -1.0);
    EXPECT_LE(hi, 1.0);
    EXPECT_LT(lo, -0.3);
    EXPECT_GT(hi, 0.3);
}

TEST(Perlin, ClassicTablesFromTheSeedZeroAtLattice)
{
    SeedRand15(1234);
    CRGPerlinNoise a;
    SeedRand15(1234);
    CRGPerlinNoise b;
    CRGPerlinNoise c;  // continues the sequence: other tables
    EXPECT_EQ(0, std::memcmp(a.p, b.p, sizeof a.p));
    EXPECT_NE(0, std::memcmp(a.p, c.p, sizeof a.p));
    // The permutation is one of 0..255, repeated; gradients are unit length.
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i) ++seen[a.p[i]];
    for (int v : seen) EXPECT_EQ(v, 1);
    EXPECT_EQ(a.p[256 + 5], a.p[5]);
    EXPECT_EQ(a.p[513], a.p[1]);
    for (int i = 0; i < 256; ++i) {
        const double len = std::sqrt(a.g3[i][0] * a.g3[i][0] + a.g3[i][1] * a.g3[i][1] + a.g3[i][2] * a.g3[i][2]);
        if (len > 0) EXPECT_NEAR(len, 1.0, 1e-12);
    }
    for (double x : {0.0, 1.0, 17.0, -3.0})
        for (double y : {0.0, 5.0}) {
            EXPECT_NEAR(a.Noise(x, y, 2.0), 0.0, 1e-12);
            EXPECT_NEAR(CRGImprovedPerlinNoise().Noise(x, y, 2.0), 0.0, 1e-12);
        }
    // Classic noise at a sample point against the formulas of its definition.
    const double x = 1.25, y = 2.5, z = 0.75;
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    auto lerp = [](double t, double p, double q) { return p + t * (q - p); };
    const int bx0 = int(x + 4096) % 256, by0 = int(y + 4096) % 256, bz0 = int(z + 4096) % 256;
    const double rx0 = x + 4096 - int(x + 4096), ry0 = y + 4096 - int(y + 4096), rz0 = z + 4096 - int(z + 4096);
    const uint32_t i = a.p[bx0], j = a.p[(bx0 + 1) % 256];
    const uint32_t b00 = a.p[i + by0], b10 = a.p[j + by0], b01 = a.p[i + (by0 + 1) % 256],
                   b11 = a.p[j + (by0 + 1) % 256];
    auto at = [&](uint32_t k, double u, double v, double w) { return u * a.g3[k][0] + v * a.g3[k][1] + w * a.g3[k][2]; };
    auto layer = [&](uint32_t k, double rz) {
        return lerp(s(ry0), lerp(s(rx0), at(b00 + k, rx0, ry0, rz), at(b10 + k, rx0 - 1, ry0, rz)),
                    lerp(s(rx0), at(b01 + k, rx0, ry0 - 1, rz), at(b11 + k, rx0 - 1, ry0 - 1, rz)));
    };
    const double expected = lerp(s(rz0), layer(bz0, rz0), layer((bz0 + 1) % 256, rz0 - 1));
    EXPECT_DOUBLE_EQ(a.Noise(x, y, z), expected);
}

TEST(Perlin, SliceExportsTypesRotationAndErrors)
{
    _rg6_SetLastError(33, "test");
    RGPerlinVolume v = _rg6_InitializePerlinNoiseVolume(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 0u);  // creating clears an earlier error
    // Scale 1, no offset, angle 0: every sample on the lattice, 127 everywhere.
    std::vector<uint8_t> bytes(6 * 4, 0);
    ASSERT_TRUE(_rg6_GetPerlinNoiseSlice(v, bytes.data(), 6, 4, 0, 1.0, 0, 0, 0, 0, 0, 0, 0x600));
    for (uint8_t b : bytes) EXPECT_EQ(b, 127);
    // 0x400 writes doubles; a quarter turn about the centre turns the picture.
    std::vector<double> d(8 * 8), r(8 * 8);
    ASSERT_TRUE(_rg6_GetPerlinNoiseSlice(v, d.data(), 8, 8, 0, 0.37, 0.5, 0, 0, 0, 0, 0, 0x400));
    ASSERT_TRUE(_rg6_GetPerlinNoiseSlice(v, r.data(), 8, 8, 0, 0.37, 0.5, 0, 0, M_PI / 2, 0, 0, 0x400));
    // With the centre at the origin, sample (i, j) of the turned slice is the point (b, -a)
    // of the plain one, so r(i, j) = noise(j s, -i s): compare along the first column.
    CRGImprovedPerlinNoise n;
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(r[j * 8], n.Noise(j * 0.37, 0, 0.5), 1e-12);
    EXPECT_NEAR(d[3], n.Noise(3 * 0.37, 0, 0.5), 1e-12);
    // Height 0: output untouched, 5; success leaves the last error as it was.
    _rg6_SetLastError(44, "test");
    ASSERT_TRUE(_rg6_GetPerlinNoiseSlice(v, bytes.data(), 6, 4, 0, 1.0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 44u);
    EXPECT_FALSE(_rg6_GetPerlinNoiseSlice(v, bytes.data(), 6, 0, 0, 1.0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // A pointer that is no volume: 17, not a crash.
    int notAVolume = 0;
    EXPECT_FALSE(_rg6_GetPerlinNoiseSlice(&notAVolume, bytes.data(), 6, 4, 0, 1.0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 17u);
    // Progress reaches the caller from the slice; a zero answer ends with 14.
    ProgressProbe probe;
    probe.stopAt = 1;
    probe.Install();
    EXPECT_FALSE(_rg6_GetPerlinNoiseSlice(v, bytes.data(), 6, 4, 0, 0.3, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    ProgressProbe::Remove();
    EXPECT_EQ(probe.calls.size(), 2u);
    EXPECT_TRUE(_rg6_DestroyPerlinNoiseVolume(v));
    EXPECT_FALSE(_rg6_DestroyPerlinNoiseVolume(v));  // already gone
    EXPECT_FALSE(_rg6_DestroyPerlinNoiseVolume(nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    RGPerlinVolume classic = _rg6_InitializePerlinNoiseVolume(0);
    ASSERT_NE(classic, nullptr);
    EXPECT_TRUE(_rg6_DestroyPerlinNoiseVolume(classic));
}

TEST(GritNoise, BasisOctavesAndFill)
{
    // Basis 0 at (0, 0): n = 0, m = K3 = -771171059 -> 1 - (m & 0x7FFFFFFF) / 2^30.
    EXPECT_DOUBLE_EQ(GritBasis(0, 0, 0), 1.0 - double(uint32_t(-771171059) & 0x7FFFFFFF) / 1073741824.0);
    for (uint32_t f = 0; f < 8; ++f)
        for (int i = 0; i < 200; ++i) {
            const double v = GritBasis(f, i * 3.0, i * 7.0 - 500);
            EXPECT_GE(v, -1.0);
            EXPECT_LE(v, 1.0);
        }
    CRGGritNoise g;
    std::vector<uint8_t> img(16 * 8, 0);
    ASSERT_TRUE(g.FillImage(img.data(), 16, 8, 16, 1, 0.5, 0.7));  // one octave sums nothing: 127
    for (uint8_t b : img) EXPECT_EQ(b, 127);
    // Octave sums stay in -1..1 whatever the persistence.
    g.octaves = 8;
    g.persistence = 0.99;
    for (int i = 0; i < 300; ++i) {
        const double v = g.OctaveNoise(i * 0.31, i * 0.17);
        EXPECT_GE(v, -1.0);
        EXPECT_LE(v, 1.0);
    }
    // Stride wider than the width: the bytes between are left alone; scale 0 is flat.
    std::vector<uint8_t> wide(10 * 4, 0xEE);
    ASSERT_TRUE(_rg6_GenerateGritNoise(wide.data(), 6, 4, 10, 4, 0.5, 0.0));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(wide[y * 10 + x], wide[0]);
        for (int x = 6; x < 10; ++x) EXPECT_EQ(wide[y * 10 + x], 0xEE);
    }
    EXPECT_FALSE(_rg6_GenerateGritNoise(nullptr, 6, 4, 10, 4, 0.5, 0.0));
    EXPECT_FALSE(_rg6_GenerateGritNoise(wide.data(), 0, 4, 10, 4, 0.5, 0.0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(ColouredNoise, KindsFlatAmountAndErrors)
{
    // Amount 0 with kinds 2, 4, 5: flat 128 (grey from the export).
    for (uint32_t kind : {2u, 4u, 5u}) {
        std::vector<uint8_t> img(5 * 4 * 3, 0);
        ASSERT_TRUE(_rg6_GenerateColoredNoise(img.data(), 5, 4, 3, 15, 0, kind));
        for (uint8_t b : img) EXPECT_EQ(b, 128) << kind;
    }
    // The engine tints with the colour's hue and saturation: pure red at value 128.
    std::vector<uint8_t> red(4 * 3);
    uint32_t code = 0;
    ASSERT_TRUE(GenerateColoredNoiseImpl(code, red.data(), 4, 1, 3, 12, 0x0000FF, 0, 2));
    EXPECT_EQ(red[0], 128);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
    // Every kind runs, deterministic per seed where it draws from rand().
    for (uint32_t kind = 0; kind <= 6; ++kind) {
        std::vector<uint8_t> a(32 * 16), b(32 * 16);
        SeedRand15(77);
        ASSERT_TRUE(_rg6_GenerateColoredNoise(a.data(), 32, 16, 1, 32, 60, kind)) << kind;
        SeedRand15(77);
        ASSERT_TRUE(_rg6_GenerateColoredNoise(b.data(), 32, 16, 1, 32, 60, kind)) << kind;
        if (kind != 1) EXPECT_EQ(a, b) << kind;  // grit seeds itself from the clock
    }
    std::vector<uint8_t> img(12);
    EXPECT_FALSE(_rg6_GenerateColoredNoise(img.data(), 2, 2, 3, 6, 10, 7));
    EXPECT_FALSE(_rg6_GenerateColoredNoise(nullptr, 2, 2, 3, 6, 10, 2));
    EXPECT_FALSE(_rg6_GenerateColoredNoise(img.data(), 0, 2, 3, 6, 10, 2));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(ColouredNoise, CancelStopsTheNoiseButNotTheColouring)
{
    std::vector<uint8_t> img(4 * 6 * 3, 9);
    ProgressProbe probe;
    probe.stopAt = 1;
    probe.Install();
    EXPECT_TRUE(_rg6_GenerateColoredNoise(img.data(), 4, 6, 3, 12, 0, 5));
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    ProgressProbe::Remove();
    EXPECT_EQ(probe.calls.size(), 2u);
    for (uint8_t b : img) EXPECT_EQ(b, 128);  // every row coloured from the working image
}

TEST(GradientMaskRows, Shapes)
{
    std::vector<uint8_t> rows(10 * 2);
    FillGradientMaskRows(rows.data(), 2, 10, 2, 0, 10, 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rows[i * 2], uint8_t(i / 10.0 * 255));
    FillGradientMaskRows(rows.data(), 2, 10, 2, 20, 30, 0);
    for (uint8_t b : rows) EXPECT_EQ(b, 0);
    std::vector<uint8_t> mid(3);
    FillGradientMaskRows(mid.data(), 1, 3, 1, 0, 2, 1);
    EXPECT_EQ(mid[1], 127);
    EXPECT_EQ(mid[2], 255);
    FillGradientMaskRows(mid.data(), 1, 3, 1, 0, 2, 2);
    EXPECT_EQ(mid[1], 180);
}

TEST(ExtHook, TableAndQueries)
{
    RGExtHookTable* t = _rg6_GetExtHook(7);
    ASSERT_NE(t, nullptr);
    uint32_t head[2];
    std::memcpy(head, t, 8);
    EXPECT_EQ(head[0], 88u);
    EXPECT_EQ(head[1], 7u);
    uint32_t n = 99;
    EXPECT_TRUE(t->query(0, 0, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(t->query(1, 0, &n));  // index equal to the marker count
    EXPECT_FALSE(t->query(11, 0, &n)); // no custom sampling yet
    EXPECT_FALSE(t->query(13, 0, &n));
    EXPECT_FALSE(t->query(0, 0, nullptr));
    uint32_t scale[2];
    EXPECT_TRUE(t->query(9, 0, scale));
    EXPECT_EQ(scale[0], 1u);
    // Managers through the table, checked against the live list.
    const char data[] = "abcdef";
    RGManager m = _rg6_OpenMemorySource(data, 6);
    char buf[4] = {};
    EXPECT_EQ(t->read(m, buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    uint32_t pos = 0, size = 0;
    EXPECT_TRUE(t->getPosition(m, &pos));
    EXPECT_TRUE(t->getSize(m, &size));
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(size, 6u);
    EXPECT_TRUE(t->seek(m, 0, 2));
    EXPECT_TRUE(t->endOfData(m));
    _rg6_CloseSource(m);
    EXPECT_EQ(t->read(m, buf, 3), 0u);  // closed: refused, not read
    t->setLastError(42);
    EXPECT_EQ(_rg6_GetLastError(), 42u);
    RGUserValue user = 1;
    EXPECT_EQ(t->getCallback(&user), nullptr);
    plat::GlobalFreeBlock(t);
}

TEST(Rand15, OneSequencePerThreadFromItsSeed)
{
    SeedRand15(42);
    std::vector<int> mine;
    for (int i = 0; i < 64; ++i) mine.push_back(Rand15());
    for (int v : mine) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
    // Another thread starts at seed 1 and its draws leave this thread's state alone.
    SeedRand15(42);
    std::vector<int> other, fresh;
    std::thread t([&] {
        for (int i = 0; i < 64; ++i) fresh.push_back(Rand15());
        SeedRand15(42);
        for (int i = 0; i < 1000; ++i) other.push_back(Rand15());
    });
    std::vector<int> again;
    for (int i = 0; i < 64; ++i) again.push_back(Rand15());
    t.join();
    EXPECT_EQ(mine, again);
    EXPECT_TRUE(std::equal(mine.begin(), mine.end(), other.begin()));
    SeedRand15(1);
    std::vector<int> one;
    for (int i = 0; i < 64; ++i) one.push_back(Rand15());
    EXPECT_EQ(one, fresh);
    // The first draws from seed 1 (the runtime's documented linear congruence).
    EXPECT_EQ(one[0], 41);
    EXPECT_EQ(one[1], 18467);
    EXPECT_EQ(one[2], 6334);
}
