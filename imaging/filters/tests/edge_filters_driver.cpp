// Runs the edge-aware, multiscale, directional and adaptive filters on raw
// input for edge_filters_crosscheck.py:
//   edge_filters_driver OP IN OUT numbers...
// OP and its numbers:
//   guided   w h ch flags radius epsilon          (IN: input then guide)
//   xbil     w h flags spatial range              (IN: input then guide)
//   lhe      w h ch flags window k0 k1 k2 gain mean[ch] deviation[ch]
//   msdec    w h levels flags                     (OUT: levels + 1 layers)
//   msrec    w h count flags                      (IN: count layers)
//   msden    w h ch flags noise falloff
//   motion   w h ch flags angle sigma
//   radial   w h ch flags angle quality cx cy
//   zoom     w h ch flags amount cx cy
//   conv     w h ch flags kw kh signed scale kernel...   (flags 0x200: 16-bit)
// Outputs start as bytes 0x5A so that unwritten samples show. Exit 2 when the
// call failed (its code on stderr).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DriverFiles.h"
#include "filters/adaptive_usm.h"
#include "rastergem.h"
#include "rastergem_directional.h"
#include "rastergem_guided.h"
#include "rastergem_multiscale.h"
#include "rastergem_adaptive.h"

namespace {

size_t SampleSize(uint32_t flags, bool floatIsFour)
{
    switch (flags & 0x600) {
    case 0x200: return 2;
    case 0x400: return 8;
    case 0x600: return floatIsFour ? 4 : 1;
    default: return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return 1;
    const std::string op = argv[1];
    std::vector<uint8_t> in = driverfiles::ReadAll(argv[2]);
    std::vector<double> v;
    for (int i = 4; i < argc; ++i) v.push_back(std::strtod(argv[i], nullptr));
    auto U = [&](size_t i) { return static_cast<uint32_t>(v.at(i)); };
    std::vector<uint8_t> out;
    bool ok = false;
    const uint32_t w = U(0), h = U(1);
    if (op == "guided") {
        const uint32_t ch = U(2), flags = U(3);
        const size_t ss = SampleSize(flags, true), n = size_t(w) * h * ch * ss;
        if (in.size() < 2 * n) return 1;
        out.assign(n, 0x5A);
        ok = _rg6_GuidedFilter(in.data(), w, h, ch, w * ch, in.data() + n, w * ch, out.data(), w * ch, U(4), v.at(5),
                               flags);
    } else if (op == "xbil") {
        const uint32_t flags = U(2);
        const size_t ss = (flags & 0x600) == 0x400 ? 8 : 1, n = size_t(w) * h * ss;
        if (in.size() < 2 * n) return 1;
        out.assign(n, 0x5A);
        ok = _rg6_CrossBilateralFilterImage(in.data(), w, h, w, in.data() + n, out.data(), w, v.at(3), v.at(4), flags);
    } else if (op == "lhe") {
        const uint32_t ch = U(2), flags = U(3);
        const size_t ss = (flags & 0x600) == 0x200 ? 2 : 1, n = size_t(w) * h * ch * ss;
        if (in.size() < n) return 1;
        std::vector<double> mean(v.begin() + 9, v.begin() + 9 + ch), dev(v.begin() + 9 + ch, v.begin() + 9 + 2 * ch);
        out.assign(n, 0x5A);
        ok = _rg6_LocalHistogramEnhancement(in.data(), w, h, ch, w * ch, out.data(), w * ch, U(4), mean.data(),
                                            dev.data(), v.at(5), v.at(6), v.at(7), v.at(8), flags);
    } else if (op == "msdec" || op == "msrec") {
        const uint32_t count = U(2), flags = U(3);
        const size_t ss = (flags & 0x600) == 0x600 ? 4 : 1, plane = size_t(w) * h * ss;
        const uint32_t layers = op == "msdec" ? count + 1 : count;
        std::vector<uint8_t> store(plane * layers, 0x5A);
        if (op == "msrec") store.assign(in.begin(), in.begin() + std::min(in.size(), store.size()));
        if (store.size() < plane * layers) return 1;
        std::vector<void*> ptrs(layers);
        for (uint32_t l = 0; l < layers; ++l) ptrs[l] = store.data() + plane * l;
        if (op == "msdec") {
            ok = _rg6_MultiscaleDecompose(in.data(), w, h, w, count, ptrs.data(), w, flags);
            out = store;
        } else {
            out.assign(plane, 0x5A);
            ok = _rg6_MultiscaleRecompose(ptrs.data(), w, h, w, count, out.data(), w, flags);
        }
    } else if (op == "msden") {
        const uint32_t ch = U(2), flags = U(3);
        const size_t n = size_t(w) * h * ch * SampleSize(flags, true);
        if (in.size() < n) return 1;
        out.assign(n, 0x5A);
        ok = _rg6_MultiscaleDenoise(in.data(), w, h, ch, w * ch, out.data(), w * ch, v.at(4), v.at(5), flags);
    } else if (op == "motion" || op == "radial" || op == "zoom") {
        const uint32_t ch = U(2), flags = U(3);
        const size_t n = size_t(w) * h * ch * ((flags & 0x600) == 0x200 ? 2 : 1);
        if (in.size() < n) return 1;
        out.assign(n, 0x5A);
        if (op == "motion") {
            ok = _rg6_MotionBlur(in.data(), w, h, ch, w * ch, out.data(), w * ch, v.at(4), v.at(5), flags);
        } else if (op == "radial") {
            const int32_t c[2] = {int32_t(v.at(6)), int32_t(v.at(7))};
            ok = _rg6_RadialBlur(in.data(), w, h, ch, w * ch, out.data(), w * ch, v.at(4), v.at(5), c, flags);
        } else {
            const int32_t c[2] = {int32_t(v.at(5)), int32_t(v.at(6))};
            ok = _rg6_ZoomBlur(in.data(), w, h, ch, w * ch, out.data(), w * ch, v.at(4), c, flags);
        }
    } else if (op == "conv") {
        const uint32_t ch = U(2), flags = U(3), kw = U(4), kh = U(5);
        const bool sgn = U(6) != 0;
        const double scale = v.at(7);
        std::vector<double> kernel(v.begin() + 8, v.end());
        const bool wide = (flags & 0x600) == 0x200;
        const size_t n = size_t(w) * h * ch * (wide ? 2 : 1);
        if (in.size() < n || kernel.size() < size_t(2 * (kw / 2) + 1) * (2 * (kh / 2) + 1)) return 1;
        out.assign(n, 0x5A);
        if (wide) {
            Rastergem::AdaptiveUsmRecord rec{65535, 0};
            ok = Rastergem::ConvolveWithReplicatedEdges(rec, reinterpret_cast<const uint16_t*>(in.data()), w, h, ch,
                                                        reinterpret_cast<uint16_t*>(out.data()), w * ch, w * ch, kw,
                                                        kh, kernel.data(), scale, sgn);
        } else {
            Rastergem::AdaptiveUsmRecord rec{255, 0};
            ok = Rastergem::ConvolveWithReplicatedEdges(rec, in.data(), w, h, ch, out.data(), w * ch, w * ch, kw, kh,
                                                        kernel.data(), scale, sgn);
        }
    } else {
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "%s failed: %u\n", op.c_str(), _rg6_GetLastError());
        return 2;
    }
    driverfiles::WriteAll(argv[3], out.data(), out.size());
    return 0;
}
