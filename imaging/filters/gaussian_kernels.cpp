// The Gaussian engine's kernels for the baseline processor, and the choice of
// table from the feature word.
#include "core/library.h"
#include "filters/gaussian_rows.h"

namespace Rastergem {

namespace {
typedef double Pair __attribute__((vector_size(16)));
constexpr GaussKernels kBaseline = gauss_rows::MakeGaussKernels<Pair>();
constexpr uint32_t kAvx2Feature = 9;
}  // namespace

const GaussKernels& GaussKernelsBaseline() { return kBaseline; }

const GaussKernels& GaussKernelsForCpu()
{
    if (!HasSimdFeature(kAvx2Feature)) return kBaseline;
    return HasWideByteVectors() ? GaussKernelsWide() : GaussKernelsAVX2();
}

}  // namespace Rastergem
