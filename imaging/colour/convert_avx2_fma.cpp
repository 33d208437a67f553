// The AVX2 kernels again with Lab to XYZ's quotients by multiply-adds, for
// processors that have them; reached only through the feature word and a check
// for the multiply-adds. Built with them enabled but never contracted, so only
// the quotients below use them.
#include "colour/convert_rows.h"

namespace Rastergem::CRGColorConversion {

namespace {
using namespace colour_rows;
using V4 = Lanes<4>::V;

// x / d for finite x: q = x (1/d) is within one step of the quotient (1/d, rounded,
// is within 2^-55.4 of the true value for 116, 500 and 200), its remainder x - q d
// is then exact in one multiply-add, and q plus the remainder times 1/d, rounded
// once, is the rounded quotient (Markstein's theorem; checked against the division
// on 1.2e9 values besides). Where the remainder would fall below the normal range
// (|x| under about 2^-960) the bits may differ, as they do for -0 (+0 here) and
// infinities and NaN (NaN here); LabToXyzBy's fast groups (every lane's l above 8
// and fx^3 and fz^3 above the threshold) exclude every such case: l + 16 is never
// -0 nor that small, and with fy above 24/116 a or b that small (or -0) leaves fx
// and fz as the divisions give them; an infinity or NaN in l, a or b makes fx or fz
// NaN, which fails the threshold.
template <int D>
inline V4 Quotient(const V4& x)
{
    constexpr double inv = 1.0 / D;
    const __m256d v = std::bit_cast<__m256d>(x);
    const __m256d q = _mm256_mul_pd(v, _mm256_set1_pd(inv));
    const __m256d r = _mm256_fnmadd_pd(q, _mm256_set1_pd(double(D)), v);
    return std::bit_cast<V4>(_mm256_fmadd_pd(r, _mm256_set1_pd(inv), q));
}

// A multiply and two multiply-adds in place of each of the plain kernel's divisions.
void LabToXyzFma(double* p0, double* p1, double* p2, uint32_t n, const double* white)
{
    LabToXyzBy<4, true>(p0, p1, p2, n, white, [](const V4& l, const V4& a, const V4& b, V4& fy, V4& fx, V4& fz) {
        fy = Quotient<116>(l + 16);
        fx = fy + Quotient<500>(a);
        fz = fy - Quotient<200>(b);
    });
}

}  // namespace

// The AVX2 build's own kernels for all else: built without multiply-adds enabled.
const ColourRowKernels& ColourKernelsAVX2Fma()
{
    static const ColourRowKernels k = [] {
        ColourRowKernels t = ColourKernelsAVX2();
        t.labToXyz = LabToXyzFma;
        return t;
    }();
    return k;
}

}  // namespace Rastergem::CRGColorConversion
