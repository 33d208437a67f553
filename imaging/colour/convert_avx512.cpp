// The HSL and HSV kernels from interleaved floats in sixteen float lanes, for
// processors with the 512-bit vectors the library's wide kernels use; every other
// kernel is the AVX2 build's (those from bytes to floats wait on their divisions,
// and sixteen lanes of them ran slower). Reached only through the feature word and
// that check.
// The conversion intrinsics pass an undefined vector through, which GCC takes for
// an uninitialised read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "colour/convert_rows.h"

namespace Rastergem::CRGColorConversion {

namespace {
ColourRowKernels Widened(const ColourRowKernels& base)
{
    ColourRowKernels t = base;
    t.hsvFloatsToBytes = colour_rows::FloatRowsToBytes<8, false>;
    t.hslFloatsToBytes = colour_rows::FloatRowsToBytes<8, true>;
    return t;
}
}  // namespace

const ColourRowKernels& ColourKernelsWide(bool multiplyAdd)
{
    static const ColourRowKernels plain = Widened(ColourKernelsAVX2()), fma = Widened(ColourKernelsAVX2Fma());
    return multiplyAdd ? fma : plain;
}

}  // namespace Rastergem::CRGColorConversion
