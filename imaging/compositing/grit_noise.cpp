// Grit noise: octaves of smoothed, cosine-interpolated integer-hash noise.
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "compositing/noise.h"
#include "core/draw/draw.h"
#include "core/frame.h"
#include "core/rand15.h"

namespace Rastergem {

namespace {

// Fills a grey image with noise by summing octaves per pixel, where an octave hashes lattice
// points, smooths each over its 3 x 3 neighbourhood and blends four of them by cosine weights. The
// constructor shuffles the eight hash functions and FillImage leaves that order alone. FillImage
// sets the octave count and persistence that OctaveNoise reads, so they must be in place before a
// pixel is computed.
struct GritConstants {
    uint32_t k1, k2;
    int32_t k3;
};
constexpr GritConstants kGrit[8] = {
    {15731, 789221, -771171059}, {19979, 685511, 901034347}, {18133, 741467, 992952869},
    {10627, 784789, 901027397},  {18757, 685511, -771171059}, {18133, 784789, 87623533},
    {15731, 685511, 992952869},  {19979, 784789, -771171059}};

// Bakes the index into a plain function, so that a pointer without state can stand for one set of
// constants.
template <int I>
double Basis(double x, double y)
{
    return GritBasis(I, x, y);
}
constexpr GritBasisNoise kBasis[8] = {Basis<0>, Basis<1>, Basis<2>, Basis<3>, Basis<4>, Basis<5>, Basis<6>, Basis<7>};

// A uniform draw from 0..n-1 out of 15-bit rand() values, biased draws rejected.
uint32_t UniformDraw(uint32_t n)
{
    // The largest multiple of n within 32768: for n = 3 it is 32766, so 32766 and 32767 are drawn
    // again and the remainders stay equally likely. n must not be 0.
    const uint32_t limit = 32768u - 32768u % n;
    for (;;) {
        const uint32_t r = uint32_t(Rand15());
        if (r < limit) return r % n;
    }
}

}  // namespace

double GritBasis(uint32_t i, double x, double y)
{
    const GritConstants& k = kGrit[i & 7];
    // All in 32-bit wrap-around arithmetic.
    uint32_t n = uint32_t(TruncToInt32(y * 57.0 + x));
    n = n ^ (n << 13);
    // Unsigned on purpose: these products overflow, which signed arithmetic leaves undefined.
    const uint32_t m = (n * n * k.k1 + k.k2) * n + uint32_t(k.k3);
    // The masked value is below 2^31, so the result lies above -1 and reaches at most 1.
    return 1.0 - double(m & 0x7FFFFFFF) / 1073741824.0;
}

CRGGritNoise::CRGGritNoise()
{
    SeedRand15(uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count()));
    basis.assign(kBasis, kBasis + 8);
    // A Fisher-Yates shuffle: drawing from 0..i, with i itself included, makes all orders equally
    // likely for uniform draws.
    for (uint32_t i = 1; i < 8; ++i) std::swap(basis[i], basis[UniformDraw(i + 1)]);
}

double CRGGritNoise::SmoothedNoise(double x, double y, GritBasisNoise f)
{
    // The weights add up to 4/16 + 4/8 + 1/4 = 1, so smoothing keeps the range of the basis.
    return (f(x - 1, y - 1) + f(x + 1, y - 1) + f(x - 1, y + 1) + f(x + 1, y + 1)) / 16 +
           (f(x - 1, y) + f(x + 1, y) + f(x, y - 1) + f(x, y + 1)) / 8 + f(x, y) / 4;
}

double CRGGritNoise::InterpolatedNoise(double x, double y, GritBasisNoise f)
{
    const double ix = std::trunc(x), iy = std::trunc(y);
    const double s1 = SmoothedNoise(ix, iy, f), s2 = SmoothedNoise(ix + 1, iy, f), s3 = SmoothedNoise(ix, iy + 1, f),
                 s4 = SmoothedNoise(ix + 1, iy + 1, f);
    // The cosine flattens the blend at lattice points: x = 2 gives weight 0 and x = 2.5 gives
    // about 0.5.
    const double cx = (1 - std::cos((x - ix) * 3.141596)) / 2, cy = (1 - std::cos((y - iy) * 3.141596)) / 2;
    return (s1 * (1 - cx) + s2 * cx) * (1 - cy) + (s3 * (1 - cx) + s4 * cx) * cy;
}

double CRGGritNoise::OctaveNoise(double x, double y) const
{
    double total = 0, weight = 1, frequency = 1;
    // The loop runs one time fewer than octaves: 4 sums three terms, and 1 or less sums none,
    // which FillImage turns into an even 127.
    for (int32_t i = 0; i + 1 < octaves; ++i) {
        total += InterpolatedNoise(frequency * x, frequency * y, basis[size_t(i)]) * weight;
        frequency *= 2;
        weight *= persistence;
    }
    // The weights can add up to more than 1, such as 1 + 0.5 + 0.25, so the sum is cut back to
    // -1..1.
    return total < -1 ? -1 : total > 1 ? 1 : total;
}

bool CRGGritNoise::FillImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t octaveCount,
                             double persistenceValue, double scale)
{
    error = 0;
    if (!image || width == 0 || height == 0) {
        error = kRgBadParameter;
        return false;
    }
    // The cap keeps the index within the eight basis functions; counts from 2^31 up turn negative
    // and sum nothing.
    octaves = int32_t(octaveCount) < 8 ? int32_t(octaveCount) : 8;
    persistence = persistenceValue;
    OperationScope scope;
    for (uint32_t j = 0; j < height; ++j) {
        uint8_t* row = image + uint64_t(j) * stride;
        for (uint32_t i = 0; i < width; ++i) {
            const double n = OctaveNoise(i * scale, j * scale);
            const int32_t v = 127 + TruncToInt32(128 * n);
            // n = -1 gives -1, stored as 0, and n = 1 gives exactly 255.
            row[i] = v < 1 ? 0 : v >= 255 ? 255 : uint8_t(v);
        }
        if (!ReportProgress(error, j, height)) return false;
    }
    return true;
}

}  // namespace Rastergem
