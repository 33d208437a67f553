// The colour converters' kernels built for SSE4.1 (two pixels a vector); reached
// only through the feature word.
#include "colour/convert_rows.h"

namespace Rastergem::CRGColorConversion {

namespace {
constexpr ColourRowKernels kSse41 = colour_rows::MakeColourKernels<2>();
}  // namespace

const ColourRowKernels& ColourKernelsSSE41() { return kSse41; }

}  // namespace Rastergem::CRGColorConversion
