// Runs the pixel arithmetic over cases read from standard input and prints the
// results; check_pixel.py writes the cases and recomputes them from the rules.
//   pixel: a header "kind sixteen dialog", 256 control values, a count, then per
//          case p0[4] rgb[3] e gv a0 a1 a6 a7 a8 a3[4] a4[2] mask eHalves sHalves
//          state hostMask; prints out[0..3] and the generator state.
//   curves: 256 control values and sixteen; prints the edge, glow and detail curves.
#include <cstdio>
#include <cstring>
#include <vector>

#include "products/keenforge/render/KfPixel.h"

namespace {

bool Read(int64_t* v) { return std::scanf("%lld", reinterpret_cast<long long*>(v)) == 1; }
bool Read32(int32_t* v) {
  int64_t x;
  if (!Read(&x)) return false;
  *v = int32_t(x);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int32_t controls[256];
  if (std::strcmp(argv[1], "curves") == 0) {
    for (int32_t& c : controls)
      if (!Read32(&c)) return 3;
    int32_t sixteen = 0;
    if (!Read32(&sixteen)) return 3;
    const int32_t M = sixteen ? 32768 : 255;
    std::vector<int32_t> curve(size_t(M) + 1), glow(size_t(M) + 1), detail(size_t(M) + 1);
    KfEdgeCurves(controls, sixteen != 0, curve.data(), glow.data());
    KfDetailCurve(controls[23], sixteen != 0, detail.data());
    for (const auto* t : {&curve, &glow, &detail}) {
      for (int32_t v : *t) std::printf("%d ", v);
      std::printf("\n");
    }
    return 0;
  }
  int32_t kind, sixteen, dialog, count;
  if (!Read32(&kind) || !Read32(&sixteen) || !Read32(&dialog)) return 3;
  for (int32_t& c : controls)
    if (!Read32(&c)) return 3;
  KfAmounts a;
  KfAmountsFromControls(controls, kind, sixteen != 0, dialog != 0, &a);
  for (int32_t i = 0; i < 3; ++i) a.glowColour[i] = (controls[80] >> (8 * i)) & 255;
  std::vector<int32_t> detail(sixteen ? 32769 : 256);
  KfDetailCurve(controls[23], sixteen != 0, detail.data());
  a.detailCurve.data = nullptr;
  std::vector<uint16_t> detail16(detail.begin(), detail.end());
  std::vector<uint8_t> detail8(detail.begin(), detail.end());
  a.detailCurve.xSize = int32_t(detail.size()), a.detailCurve.ySize = 1, a.detailCurve.planes = 1;
  a.detailCurve.elementBytes = sixteen ? 2 : 1;
  a.detailCurve.data = sixteen ? static_cast<void*>(detail16.data()) : static_cast<void*>(detail8.data());
  if (!Read32(&count)) return 3;
  for (int32_t n = 0; n < count; ++n) {
    KfPixelIn p;
    int64_t state = 0;
    int32_t hostMask = 0;
    bool ok = true;
    for (int32_t& v : p.p0) ok = ok && Read32(&v);
    for (int32_t& v : p.rgb) ok = ok && Read32(&v);
    ok = ok && Read32(&p.e) && Read32(&p.gv) && Read32(&p.a0) && Read32(&p.a1) && Read32(&p.a6) && Read32(&p.a7) &&
         Read32(&p.a8);
    for (int32_t& v : p.a3) ok = ok && Read32(&v);
    for (int32_t& v : p.a4) ok = ok && Read32(&v);
    ok = ok && Read32(&p.mask) && Read32(&p.eHalves) && Read32(&p.sHalves) && Read(&state) && Read32(&hostMask);
    if (!ok) return 4;
    a.hostMask = hostMask != 0;
    uint32_t s = uint32_t(state);
    int32_t out[4] = {0, 0, 0, 0};
    if (a.edgeMask >= 1 && a.edgeMask <= 6) KfEdgeMaskPixel(a, p, out);
    else KfSharpenPixel(a, p, &s, out);
    std::printf("%d %d %d %d %u\n", out[0], out[1], out[2], out[3], s);
  }
  return 0;
}
