// The Gaussian engine's kernels built for AVX2 (without fused multiply-adds,
// so that they give the baseline kernels' bytes); reached only through the
// feature word.
#include "filters/gaussian_rows.h"

namespace Rastergem {

namespace {
constexpr GaussKernels kAvx2 = gauss_rows::MakeGaussKernels<gauss_rows::D4>();
}  // namespace

const GaussKernels& GaussKernelsAVX2() { return kAvx2; }

}  // namespace Rastergem
