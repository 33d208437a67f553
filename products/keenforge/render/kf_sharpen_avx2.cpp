// The plain sharpening path built for AVX2 (chosen at run time).
#include "products/keenforge/render/KfSharpenLanes.h"

void KfSharpenRunAvx2(const KfAmounts& a, const KfRun& in, int32_t n, int32_t* const out[3]) {
  kflanes::SharpenRun(a, in, n, out);
}
