// The HSL and HSV kernels from interleaved floats in sixteen float lanes, for
// processors with the 512-bit vectors the library's wide kernels use; every other
// kernel is the AVX2 build's. Reached only through the feature word and that check.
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
