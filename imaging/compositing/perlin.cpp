// Classic and improved Perlin noise volumes and their rotated 2-D slices.
#include <cmath>
#include <cstdlib>

#include "compositing/noise.h"
#include "core/frame.h"
#include "core/rand15.h"

namespace Rastergem {

namespace {

// The improved noise's published reference permutation.
constexpr uint8_t kImprovedPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// Remainders 0 to 511 map to -1 up to 255/256 in steps of 1/256, so the range reaches -1 but not
// 1.
double Gradient1() { return double(Rand15() % 512 - 256) / 256.0; }

// n gradient components drawn in order, then divided by their length (a zero vector stays zero).
void RandomUnitVector(double* v, int n)
{
    // n values are drawn in every case, even for a zero vector, so the position in the random
    // sequence after the call depends on n alone.
    double len = 0;
    for (int k = 0; k < n; ++k) {
        v[k] = Gradient1();
        len += v[k] * v[k];
    }
    len = std::sqrt(len);
    // Without this test a zero vector would become 0/0 and spread NaN through each sample that
    // uses it.
    if (len > 0)
        for (int k = 0; k < n; ++k) v[k] /= len;
}

// Lattice cell of a coordinate: its integer part reduced mod 256, for any finite or
// huge value (the int conversion saturates instead of overflowing).
uint32_t Cell(double t)
{
    // Written as a negated range so that NaN, which fails every comparison, also takes the 0
    // branch. Values inside the range fit in int64_t.
    if (!(t > -4.0e18 && t < 4.0e18)) return 0;
    // The mask also wraps negative whole numbers: 4099.7 gives 4099 & 255 = 3, and -1 gives 255.
    return uint32_t(int64_t(t) & 255);
}

// Gives a at t = 0 and b at t = 1.
double Lerp(double t, double a, double b) { return a + t * (b - a); }

// The low four bits pick two of the coordinates and their signs, which stands for a dot product
// with a fixed gradient. A hash of 20 has low bits 4 and gives x + z; 14 gives y - x.
double Grad(uint32_t hash, double x, double y, double z)
{
    const uint32_t h = hash & 15;
    const double u = h < 8 ? x : y, v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with zero first and second derivatives at both ends, so
// neighbouring cells join without visible creases.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

// The order of the draws fixes the result: for each index one value for g1, two for g2 and three
// for g3, then the shuffle. Reordering them changes the noise that a given random state yields.
void CRGPerlinNoise::Initialize()
{
    for (uint32_t i = 0; i < 256; ++i) {
        p[i] = i;
        g1[i] = Gradient1();
        RandomUnitVector(g2[i], 2);
        RandomUnitVector(g3[i], 3);
    }
    // Entries are only swapped, so p stays a permutation of 0 to 255.
    for (uint32_t i = 255; i >= 1; --i) {
        const uint32_t j = uint32_t(Rand15() % 256);
        std::swap(p[i], p[j]);
    }
    // The tables repeat past 256 so that sums such as p[i + by0], up to 255 + 255, need no
    // wrapping. The last two rounds, i = 256 and 257, read entries that the first two rounds
    // wrote.
    for (uint32_t i = 0; i < 258; ++i) {
        p[256 + i] = p[i];
        g1[256 + i] = g1[i];
        g2[256 + i][0] = g2[i][0];
        g2[256 + i][1] = g2[i][1];
        for (int k = 0; k < 3; ++k) g3[256 + i][k] = g3[i][k];
    }
    initialised = true;
}

double CRGPerlinNoise::Noise(double x, double y, double z)
{
    // The tables are drawn on the first sample and then kept, so later samples belong to the same
    // noise field.
    if (!initialised) Initialize();
    auto setup = [](double c, uint32_t& b0, uint32_t& b1, double& r0, double& r1) {
        // 4096 is a multiple of 256, so the shift leaves the cell unchanged but makes t positive
        // for c above -4096, where truncation equals floor. For c = -0.25, t is 4095.75, the cell
        // is 255 and r0 is 0.75.
        const double t = c + 4096;
        b0 = Cell(t);
        b1 = (b0 + 1) & 255;
        r0 = std::isfinite(t) ? t - std::trunc(t) : 0.0;
        // The offset from the upper lattice point, always one less than that from the lower.
        r1 = r0 - 1;
    };
    uint32_t bx0, bx1, by0, by1, bz0, bz1;
    double rx0, rx1, ry0, ry1, rz0, rz1;
    setup(x, bx0, bx1, rx0, rx1);
    setup(y, by0, by1, ry0, ry1);
    setup(z, bz0, bz1, rz0, rz1);
    const uint32_t i = p[bx0], j = p[bx1];
    // The four corners in x and y are hashed once; both z layers reuse them by adding bz0 or bz1.
    const uint32_t b00 = p[i + by0], b10 = p[j + by0], b01 = p[i + by1], b11 = p[j + by1];
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    const double sx = s(rx0), sy = s(ry0), sz = s(rz0);
    auto at = [](const double* q, double u, double v, double w) { return u * q[0] + v * q[1] + w * q[2]; };
    // One z layer: the corner gradients are multiplied with the offsets to their own corners, then
    // blended along x and y.
    auto layer = [&](uint32_t k, double rz) {
        const double a = Lerp(sx, at(g3[b00 + k], rx0, ry0, rz), at(g3[b10 + k], rx1, ry0, rz));
        const double b = Lerp(sx, at(g3[b01 + k], rx0, ry1, rz), at(g3[b11 + k], rx1, ry1, rz));
        return Lerp(sy, a, b);
    };
    return Lerp(sz, layer(bz0, rz0), layer(bz1, rz1));
}

CRGImprovedPerlinNoise::CRGImprovedPerlinNoise()
{
    // The second copy allows p[A + 1] and p[AA + 1], whose index reaches 255 + 255 + 1 = 511,
    // without a wrap.
    for (uint32_t i = 0; i < 256; ++i) p[i] = p[256 + i] = kImprovedPermutation[i];
}

double CRGImprovedPerlinNoise::Noise(double x, double y, double z)
{
    // Returns the cell and cuts c down to its fraction. Floor keeps that fraction in range for
    // negative input: -0.25 gives cell 255 and 0.75.
    auto split = [](double& c) {
        const double f = std::isfinite(c) ? std::floor(c) : 0.0;
        const uint32_t cell = Cell(f);
        c = std::isfinite(c) ? c - f : 0.0;
        return cell;
    };
    // x, y and z are fractions from here on, so this has to precede the Fade calls.
    const uint32_t X = split(x), Y = split(y), Z = split(z);
    const double u = Fade(x), v = Fade(y), w = Fade(z);
    const uint32_t A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z, B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    // The eight corners are blended along u, then v, then w. A coordinate less 1 is the offset to
    // the corner on the far side.
    return Lerp(w,
                Lerp(v, Lerp(u, Grad(p[AA], x, y, z), Grad(p[BA], x - 1, y, z)),
                     Lerp(u, Grad(p[AB], x, y - 1, z), Grad(p[BB], x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad(p[AA + 1], x, y, z - 1), Grad(p[BA + 1], x - 1, y, z - 1)),
                     Lerp(u, Grad(p[AB + 1], x, y - 1, z - 1), Grad(p[BB + 1], x - 1, y - 1, z - 1))));
}

namespace {

template <class Store>
bool Slice(CRGPerlinBase& noise, bool hasOutput, uint32_t width, uint32_t height, double scale, double z, double x0,
           double y0, double angle, double cx, double cy, Store&& store)
{
    noise.error = 0;
    if (!hasOutput || width == 0 || height == 0) {
        noise.error = kRgBadParameter;
        return false;
    }
    OperationScope scope;
    // Sample points are turned about (cx, cy): the centre is subtracted in a and b and added again
    // after the rotation. At angle 0, pixel (i, j) samples i * scale + x0, j * scale + y0.
    const double c = std::cos(angle), s = std::sin(angle);
    for (uint32_t j = 0; j < height; ++j) {
        const double b = j * scale + y0 - cy;
        for (uint32_t i = 0; i < width; ++i) {
            const double a = i * scale + x0 - cx;
            // Samples are stored without gaps, width to a row.
            store(uint64_t(j) * width + i, noise.Noise(a * c + b * s + cx, b * c - a * s + cy, z));
        }
        if (!ReportProgress(noise.error, j, height)) return false;
    }
    return true;
}

}  // namespace

// The unnamed argument is ignored; rows lie exactly width bytes apart.
bool GetPerlinNoiseSlice8BitImpl(CRGPerlinBase& noise, uint8_t* out, uint32_t width, uint32_t height, uint32_t,
                                 double scale, double z, double x0, double y0, double angle, double cx, double cy)
{
    return Slice(noise, out != nullptr, width, height, scale, z, x0, y0, angle, cx, cy, [&](uint64_t k, double n) {
        // Noise of 0 gives 127, 1 gives 255, and -1 gives -1, which is held at 0. NaN is tested
        // before the cast and also becomes 0.
        const double v = std::trunc(n * 128 + 127);
        out[k] = v <= 0 || std::isnan(v) ? 0 : v >= 255 ? 255 : uint8_t(v);
    });
}

// Stores the raw samples with no scaling or clamping, in the same gapless layout as the byte
// version.
bool GetPerlinNoiseSliceDoubleImpl(CRGPerlinBase& noise, double* out, uint32_t width, uint32_t height, uint32_t,
                                   double scale, double z, double x0, double y0, double angle, double cx, double cy)
{
    return Slice(noise, out != nullptr, width, height, scale, z, x0, y0, angle, cx, cy,
                 [&](uint64_t k, double n) { out[k] = n; });
}

}  // namespace Rastergem
