// Runs one morphology export on raw input for morphology_crosscheck.py:
//   morphology_driver OP IN OUT ARGS...
// IN holds the image (rows back to back, no padding) and then the elements as
// little-endian 32-bit entries; OUT receives the output image, whose bytes start
// as 0x5A so that untouched bits show. Exit 0 on success, 2 when the export
// failed (its code on stderr).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rastergem.h"
#include "rastergem_morphology.h"
#include "filters/tests/DriverFiles.h"

namespace {

using driverfiles::ReadAll;
using driverfiles::WriteAll;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return 1;
    const std::string op = argv[1];
    std::vector<uint8_t> in = ReadAll(argv[2]);
    auto U = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[4 + i], nullptr, 10)); };
    const uint32_t w = U(0), h = U(1);
    const bool grey = op.size() > 4 && op.compare(op.size() - 4, 4, "Gray") == 0;
    const uint32_t stride = grey ? w : (w + 7) / 8;
    const size_t imageBytes = size_t(stride) * h;
    if (in.size() < imageBytes) return 1;
    std::vector<uint32_t> element((in.size() - imageBytes) / 4 + 1);
    std::memcpy(element.data(), in.data() + imageBytes, in.size() - imageBytes);
    std::vector<uint8_t> out(imageBytes, 0x5A);
    const uint8_t* src = in.data();
    const uint32_t* e = element.data();
    RGBOOL ok = 0;
    if (grey) {
        // ARGS: w h n flags
        const uint32_t n = U(2), flags = U(3);
        auto fn = op == "DilationGray"   ? &_rg6_MorphoDilationGray
                  : op == "ErosionGray"  ? &_rg6_MorphoErosionGray
                  : op == "OpenGray"     ? &_rg6_OpenGray
                  : op == "CloseGray"    ? &_rg6_CloseGray
                  : op == "GradientGray" ? &_rg6_MorphoGradientGray
                  : op == "TophatGray"   ? &_rg6_TophatGray
                                         : nullptr;
        if (!fn) return 1;
        ok = fn(src, w, h, w, e, n, out.data(), w, flags);
    } else if (op == "HitOrMiss1Bit") {
        // ARGS: w h fw fh bw bh flags
        const uint32_t fw = U(2), fh = U(3), bw = U(4), bh = U(5), flags = U(6);
        ok = _rg6_MorphoHitOrMiss1Bit(src, w, h, stride, out.data(), stride, e, fw, fh, e + size_t(fw) * fh, bw, bh,
                                      flags);
    } else if (op == "Thinning1Bit") {
        // ARGS: w h s1 s2 pairs iterations flags
        const uint32_t s1 = U(2), s2 = U(3), pairs = U(4), iterations = U(5), flags = U(6);
        ok = _rg6_MorphoThinning1Bit(src, w, h, stride, out.data(), e, s1, e + size_t(s1) * s1 * pairs, s2, pairs,
                                     iterations, flags);
    } else {
        // ARGS: w h ew eh flags
        const uint32_t ew = U(2), eh = U(3), flags = U(4);
        auto fn = op == "Dilation1Bit"   ? &_rg6_MorphoDilation1Bit
                  : op == "Erosion1Bit"  ? &_rg6_MorphoErosion1Bit
                  : op == "Open1Bit"     ? &_rg6_MorphoOpen1Bit
                  : op == "Close1Bit"    ? &_rg6_MorphoClose1Bit
                  : op == "Boundary1Bit" ? &_rg6_MorphoBoundaryExtraction1Bit
                                         : nullptr;
        if (!fn) return 1;
        ok = fn(src, w, h, stride, out.data(), stride, e, ew, eh, flags);
    }
    if (!ok) {
        std::fprintf(stderr, "%s failed: error %u\n", op.c_str(), _rg6_GetLastError());
        return 2;
    }
    WriteAll(argv[3], out.data(), out.size());
    return 0;
}
