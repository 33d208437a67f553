// The colour converters' kernels built for AVX2 (four pixels a vector); reached
// only through the feature word.
#include "colour/convert_rows.h"

namespace Rastergem::CRGColorConversion {

namespace {
constexpr ColourRowKernels kAvx2 = colour_rows::MakeColourKernels<4>();
}  // namespace

const ColourRowKernels& ColourKernelsAVX2() { return kAvx2; }

}  // namespace Rastergem::CRGColorConversion
