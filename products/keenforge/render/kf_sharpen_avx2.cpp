// The plain sharpening path built for AVX2 (chosen at run time).
#include "products/keenforge/render/KfSharpenLanes.h"

void KfSharpenRunAvx2(const KfAmounts& a, const KfRun& in, int32_t n, int32_t* const out[3]) {
  kflanes::SharpenRun(a, in, n, out);
}

void KfColourRunAvx2(const KfAmounts& a, const KfColourIn& in, int32_t n, int32_t* const p1[3], int32_t* const p2[3]) {
  kflanes::ColourRun(a, in, n, p1, p2);
}
