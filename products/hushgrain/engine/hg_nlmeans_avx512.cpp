// The non-local means strip compiled for AVX-512 (chosen at run time). The same
// element-wise IEEE operations as the plain build; no fused multiply-adds.
#define HG_NL_VARIANT avx512
#include "products/hushgrain/engine/hg_nlmeans_kernel.h"

namespace hg_nl {
bool HaveAvx512Kernel() { return true; }
void RunStripAvx512(const StripTask& t, Scratch& m, int32_t c0, int32_t c1) {
  if (t.bytes == 2) avx512::RunStripAny<uint16_t>(t, m, c0, c1);
  else avx512::RunStripAny<uint8_t>(t, m, c0, c1);
}
}  // namespace hg_nl
