// Runs one analysis export on raw input for analysis_crosscheck.py:
//   analysis_driver OP IN OUT ARGS...
// IN holds the export's input arrays back to back; OUT receives its result.
// Exit code 0 on success, 2 when the export failed (its code on stderr).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/platform.h"
#include "filters/adaptive_usm.h"
#include "filters/deskew.h"
#include "filters/dwmtm.h"
#include "rastergem.h"
#include "filters/tests/DriverFiles.h"

namespace {

using driverfiles::ReadAll;
using driverfiles::WriteAll;

int Fail(const std::string& op)
{
    std::fprintf(stderr, "%s failed: error %u\n", op.c_str(), _rg6_GetLastError());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return 1;
    const std::string op = argv[1];
    std::vector<uint8_t> in = ReadAll(argv[2]);
    const char* outPath = argv[3];
    auto U = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[4 + i], nullptr, 10)); };
    auto I = [&](int i) { return static_cast<int32_t>(std::strtol(argv[4 + i], nullptr, 10)); };
    auto D = [&](int i) { return std::strtod(argv[4 + i], nullptr); };

    if (op == "linear" || op == "radial") {
        // ARGS: w h ch stride count mode exponent flags, then x1 y1 x2 y2 (linear) or radius cx cy (radial)
        const uint32_t w = U(0), h = U(1), count = U(4), mode = U(5), flags = U(7);
        const int32_t ch = I(2), stride = I(3);
        const double exponent = D(6);
        const uint8_t* colours = in.data();
        std::vector<double> pos(count);
        std::memcpy(pos.data(), in.data() + count * 4, count * sizeof(double));
        std::vector<uint8_t> img(size_t(stride) * h, 0);
        const RGBOOL ok = op == "linear"
            ? _rg6_GradientFillImageLinear(img.data(), w, h, ch, stride, D(8), D(9), D(10), D(11), colours, pos.data(),
                                           count, mode, exponent, flags)
            : _rg6_GradientFillImageRadial(img.data(), w, h, ch, stride, D(8), U(9), U(10), colours, pos.data(), count,
                                           mode, exponent, flags);
        if (!ok) return Fail(op);
        WriteAll(outPath, img.data(), img.size());
        return 0;
    }
    if (op == "hull-int" || op == "hull-double") {
        const bool dbl = op == "hull-double";
        const uint32_t count = static_cast<uint32_t>(in.size() / (dbl ? 16 : 8));
        RGHGLOBAL block = nullptr;
        uint32_t n = 0;
        const RGBOOL ok = dbl ? _rg6_GetConvexHullXYdouble(reinterpret_cast<const RGDoublePoint*>(in.data()), count,
                                                           &block, &n)
                              : _rg6_GetConvexHull(reinterpret_cast<const RGPoint*>(in.data()), count, &block, &n);
        if (!ok) return Fail(op);
        WriteAll(outPath, block, size_t(n) * (dbl ? 16 : 8));
        Rastergem::plat::GlobalFreeBlock(block);
        return 0;
    }
    if (op == "spline") {
        // ARGS: outCount ctrlCount order; IN: x, y, z of the control points
        const uint32_t out = U(0), ctrl = U(1), order = U(2);
        const double* c = reinterpret_cast<const double*>(in.data());
        std::vector<double> o(size_t(out) * 3);
        if (!_rg6_Get3DSplinePoints(out, ctrl, order, c, c + ctrl, c + 2 * ctrl, o.data(), o.data() + out,
                                    o.data() + 2 * out))
            return Fail(op);
        WriteAll(outPath, o.data(), o.size() * sizeof(double));
        return 0;
    }
    if (op == "i2f" || op == "f2i") {
        // ARGS: w h ch inStride outStride scale flags outElementSize
        const uint32_t w = U(0), h = U(1), ch = U(2), is = U(3), os = U(4), flags = U(6), size = U(7);
        std::vector<uint8_t> out(size_t(os) * h * size, 0xCD);
        const RGBOOL ok = op == "i2f" ? _rg6_IntegerToFloatingPoint(in.data(), w, h, ch, is, out.data(), os, D(5), flags)
                                      : _rg6_FloatingPointToInteger(in.data(), w, h, ch, is, out.data(), os, D(5), flags);
        if (!ok) return Fail(op);
        WriteAll(outPath, out.data(), out.size());
        return 0;
    }
    if (op == "norm") {
        // ARGS: w h ch stride lo hi flags
        if (!_rg6_NormalizeImage(in.data(), U(0), U(1), U(2), U(3), D(4), D(5), U(6))) return Fail(op);
        WriteAll(outPath, in.data(), in.size());
        return 0;
    }
    if (op == "fft" || op == "fft-inverse" || op == "fft-roundtrip") {
        // ARGS: w h flags; IN: the image (fft, fft-roundtrip) or the grid (fft-inverse)
        const uint32_t w = U(0), h = U(1), flags = U(2);
        std::vector<double> grid(size_t(w) * h * 2);
        if (op == "fft-inverse") {
            std::memcpy(grid.data(), in.data(), grid.size() * sizeof(double));
            if (!_rg6_FFTTransformInverse(w, h, grid.data())) return Fail(op);
        } else {
            if (!_rg6_FFTTransform(in.data(), w, h, w, grid.data(), flags)) return Fail(op);
            if (op == "fft-roundtrip" && !_rg6_FFTTransformInverse(w, h, grid.data())) return Fail(op);
        }
        WriteAll(outPath, grid.data(), grid.size() * sizeof(double));
        return 0;
    }
    if (op == "fft-filter") {
        // ARGS: w h type p0 p1 p2 p3; IN: the grid
        const uint32_t w = U(0), h = U(1);
        const double p[4] = {D(3), D(4), D(5), D(6)};
        std::vector<double> grid(size_t(w) * h * 2);
        std::memcpy(grid.data(), in.data(), grid.size() * sizeof(double));
        if (!_rg6_FFTFilter(grid.data(), w, h, U(2), p)) return Fail(op);
        WriteAll(outPath, grid.data(), grid.size() * sizeof(double));
        return 0;
    }
    if (op == "fft-grey") {
        // ARGS: w h part shift flags; IN: the grid
        const uint32_t w = U(0), h = U(1), flags = U(4);
        const bool dbl = (flags & 0x600) == 0x400;
        std::vector<uint8_t> out(size_t(w) * h * (dbl ? 8 : 1));
        if (!_rg6_FFTToGrayscale(out.data(), reinterpret_cast<const double*>(in.data()), w, h, w, U(2), U(3), flags))
            return Fail(op);
        WriteAll(outPath, out.data(), out.size());
        return 0;
    }
    if (op == "translate") {
        // ARGS: w1 h1 w2 h2 flags elementSize; IN: both images, rows packed; OUT: dx, dy (int32)
        const uint32_t w1 = U(0), h1 = U(1), w2 = U(2), h2 = U(3), flags = U(4), size = U(5);
        int32_t d[2] = {99, 99};
        if (!_rg6_DetermineImageTranslation(in.data(), w1, h1, w1, in.data() + size_t(w1) * h1 * size, w2, h2, w2,
                                            &d[0], &d[1], flags))
            return Fail(op);
        WriteAll(outPath, d, sizeof d);
        return 0;
    }
    if (op == "canny") {
        // ARGS: w h sigma low high flags; IN: the grey image
        const uint32_t w = U(0), h = U(1);
        std::vector<uint8_t> out(size_t(w) * h);
        if (!_rg6_CannyEdgeDetector(in.data(), w, h, w, out.data(), w, D(2), D(3), D(4), U(5))) return Fail(op);
        WriteAll(outPath, out.data(), out.size());
        return 0;
    }
    if (op == "deinterlace" || op == "collapse") {
        // ARGS: w h ch stride flags; IN: the frame; OUT: the frame, or the packed field
        const uint32_t w = U(0), h = U(1), ch = U(2), stride = U(3), flags = U(4);
        if (op == "deinterlace") {
            if (!_rg6_Deinterlace(in.data(), w, h, ch, stride, flags)) return Fail(op);
            WriteAll(outPath, in.data(), in.size());
        } else {
            std::vector<uint8_t> out(size_t(w) * ch * (h / 2));
            if (!_rg6_DeinterlaceCollapse(in.data(), w, h, ch, stride, out.data(), flags)) return Fail(op);
            WriteAll(outPath, out.data(), out.size());
        }
        return 0;
    }
    if (op == "inpaint") {
        // ARGS: w h ch radius flags; IN: the image (its type by flags 0x600), then the
        // w x h mask; OUT: the result
        const uint32_t w = U(0), h = U(1), ch = U(2), flags = U(4);
        const uint32_t type = flags & 0x600;
        const size_t sample = type == 0x200 ? 2 : type == 0x400 ? 8 : type == 0x600 ? 4 : 1;
        const size_t bytes = size_t(w) * h * ch * sample;
        if (in.size() != bytes + size_t(w) * h) return 1;
        std::vector<uint8_t> out(bytes);
        if (!_rg6_InpaintImage(in.data(), w, h, ch, w * ch, out.data(), w * ch, in.data() + bytes, w, I(3), flags))
            return Fail(op);
        WriteAll(outPath, out.data(), out.size());
        return 0;
    }
    if (op == "deskew_acc") {
        // ARGS: w h stride span steps sampleLimit invert; IN: the 1-bit page; OUT: the
        // accumulator, (2R + 1) rows of span x steps counters
        const uint32_t w = U(0), h = U(1), stride = U(2), span = U(3), steps = U(4), limit = U(5);
        const bool invert = U(6) != 0;
        const int32_t R = int32_t(std::sqrt(double(w) * w + double(h) * h) * 0.5);
        const uint32_t cells = span * steps;
        std::vector<uint32_t> acc(size_t(2 * R + 1) * cells, 0);
        const uint32_t err =
            uint64_t(limit) >= uint64_t(w) * h
                ? Rastergem::HoughVoteOneBit(in.data(), w, h, stride, acc.data(), cells, 2 * R + 1, R, 0, span, steps,
                                             0xFFFFFFFFu, invert)
                : Rastergem::HoughVoteOneBitSampled(in.data(), w, h, stride, acc.data(), cells, 2 * R + 1, R, 0, span,
                                                    steps, 0xFFFFFFFFu, limit, invert);
        if (err) return Fail(op);
        WriteAll(outPath, acc.data(), acc.size() * sizeof(uint32_t));
        return 0;
    }
    if (op == "deskew") {
        // ARGS: w h stride steps largest sampleLimit flags; IN: the 1-bit page; OUT: the angle (double)
        double angle = 99;
        if (!_rg6_FindDeskewAngleOneBit(in.data(), U(0), U(1), U(2), &angle, U(3), U(4), U(5), U(6))) return Fail(op);
        WriteAll(outPath, &angle, sizeof angle);
        return 0;
    }
    if (op == "dwmtm") {
        // ARGS: w h ch stride a b flags elementSize; IN: the image; OUT: the result over a 0xCD-filled buffer
        const uint32_t w = U(0), h = U(1), ch = U(2), stride = U(3), flags = U(6), size = U(7);
        std::vector<uint8_t> out(in.size(), 0xCD);
        Rastergem::AdaptiveFilterRecord rec{size == 1 ? 255u : 65535u};
        const bool ok = size == 1
            ? Rastergem::AdaptiveDWMTMFilterImpl(rec, in.data(), w, h, out.data(), ch, stride, stride, D(4), D(5), flags)
            : Rastergem::AdaptiveDWMTMFilterImpl(rec, reinterpret_cast<const uint16_t*>(in.data()), w, h,
                                                 reinterpret_cast<uint16_t*>(out.data()), ch, stride, stride, D(4),
                                                 D(5), flags);
        if (!ok) return 2;
        WriteAll(outPath, out.data(), out.size());
        return 0;
    }
    if (op == "adaptive-usm") {
        // ARGS: w h ch stride threshold amount mode flags elementSize; OUT: the result over a 0xCD-filled buffer
        const uint32_t w = U(0), h = U(1), ch = U(2), stride = U(3), threshold = U(4), mode = U(6), flags = U(7);
        const uint32_t size = U(8);
        std::vector<uint8_t> out(in.size(), 0xCD);
        Rastergem::AdaptiveUsmRecord rec{size == 1 ? 255u : 65535u, 0};
        const bool ok = size == 1
            ? Rastergem::AdaptiveUnsharpMaskImpl(rec, in.data(), w, h, ch, stride, stride, out.data(), threshold, D(5),
                                                 mode, flags)
            : Rastergem::AdaptiveUnsharpMaskImpl(rec, reinterpret_cast<const uint16_t*>(in.data()), w, h, ch, stride,
                                                 stride, reinterpret_cast<uint16_t*>(out.data()), threshold, D(5),
                                                 mode, flags);
        if (!ok) return 2;
        WriteAll(outPath, out.data(), out.size());
        return 0;
    }
    std::fprintf(stderr, "unknown operation %s\n", op.c_str());
    return 1;
}
