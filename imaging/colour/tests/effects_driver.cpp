// Runs one colour or detail adjustment on a raw image and writes the raw result,
// for the comparison with numpy transcriptions (effects_check.py).
//   effects_driver <op> <in> <out> <w> <h> <ch> <params...>
//   ops: balance m0 m1 m2 s0 s1 s2 h0 h1 h2 k flags | tint angle flags (ch = bytes per pixel)
//        autobright low high method | greystretch lowPercent highPercent (grey plane out)
//        contrast mode sigma | greyblur sigma (grey plane blurred by the Gaussian export)
//        enhance window sigma | bilateral8 / bilateral16 window type sigma flags
//        hsvmask seedx seedy hue sat val mode th ts tv flags (in: 3 doubles a pixel; out: w x h bytes)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filters/bilateral.h"
#include "rastergem_colour.h"
#include "rastergem_core.h"
#include "rastergem_filters.h"
#include "rastergem_tone.h"

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s op in out w h ch params...\n", argv[0]);
        return 2;
    }
    const std::string op = argv[1];
    const uint32_t w = std::strtoul(argv[4], nullptr, 10), h = std::strtoul(argv[5], nullptr, 10),
                   ch = std::strtoul(argv[6], nullptr, 10);
    auto num = [&](int i) { return std::strtod(argv[7 + i], nullptr); };
    auto inum = [&](int i) { return int32_t(std::strtol(argv[7 + i], nullptr, 0)); };
    size_t inBytes = size_t(w) * h * ch;
    if (op == "hsvmask") inBytes = size_t(w) * h * 3 * sizeof(double);
    if (op == "bilateral16") inBytes *= 2;
    std::vector<unsigned char> in(inBytes);
    FILE* f = std::fopen(argv[2], "rb");
    if (!f || std::fread(in.data(), 1, in.size(), f) != in.size()) return 3;
    std::fclose(f);
    std::vector<unsigned char> out = in;
    const uint32_t stride = w * ch;
    RGBOOL ok = 0;
    if (op == "balance") {
        ok = _rg6_AdjustImageColorBalance(out.data(), w, h, ch, stride, inum(0), inum(1), inum(2), inum(3), inum(4),
                                          inum(5), inum(6), inum(7), inum(8), inum(9), inum(10));
    } else if (op == "tint") {
        ok = _rg6_AdjustTint(out.data(), w, h, ch, stride, inum(0), inum(1));
    } else if (op == "autobright") {
        ok = _rg6_AutoBrightnessRGB(out.data(), w, h, stride, inum(0), inum(1), inum(2));
    } else if (op == "greystretch" || op == "greyblur") {
        std::vector<unsigned char> grey(size_t(w) * h);
        out.assign(grey.size(), 0);
        ok = _rg6_ImageToGrayScaleSingle(in.data(), w, h, ch, stride, grey.data(), w, 0);
        if (ok && op == "greystretch") {
            ok = _rg6_HistogramStretchImage(grey.data(), w, h, 1, w, num(0), num(1), 0, 1);
            out = grey;
        } else if (ok) {
            ok = _rg6_GaussianBlurImage(grey.data(), w, h, 1, w, out.data(), w, num(0), num(0), 1);
        }
    } else if (op == "contrast") {
        ok = _rg6_ContrastMaskImage(out.data(), w, h, ch, stride, inum(0), num(1), 0);
    } else if (op == "enhance") {
        ok = _rg6_EnhanceDetails(in.data(), w, h, ch, stride, out.data(), 0, inum(0), num(1), 0);
    } else if (op == "bilateral8") {
        Rastergem::CRGImgFilterT<uint8_t> filter;
        std::fill(out.begin(), out.end(), 0);
        ok = filter.BilateralFilter(in.data(), w, h, ch, stride, out.data(), stride, inum(0), inum(1), num(2),
                                    inum(3));
    } else if (op == "bilateral16") {
        Rastergem::CRGImgFilterT<uint16_t> filter;
        std::fill(out.begin(), out.end(), 0);
        ok = filter.BilateralFilter(reinterpret_cast<const uint16_t*>(in.data()), w, h, ch, stride,
                                    reinterpret_cast<uint16_t*>(out.data()), stride, inum(0), inum(1), num(2),
                                    inum(3));
    } else if (op == "hsvmask") {
        out.assign(size_t(w) * h, 0xEE);
        ok = _rg6_GetHSVColorMatchMaskFromImage(reinterpret_cast<const double*>(in.data()), w, h, 3 * w, out.data(),
                                                w, inum(0), inum(1), num(2), num(3), num(4), inum(5), num(6), num(7),
                                                num(8), inum(9));
    } else {
        std::fprintf(stderr, "unknown op %s\n", op.c_str());
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "%s failed: %u\n", op.c_str(), _rg6_GetLastError());
        return 4;
    }
    f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) return 5;
    std::fclose(f);
    return 0;
}
