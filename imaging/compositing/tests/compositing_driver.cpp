// Runs the compositing exports on raw files for compositing_check.py. Every image
// is packed (stride = width x bytes a pixel); the result is the changed first file.
//   gray   bottom top out W H w h x y flags
//   rgb    bottom top mask out W H w h x y opacity
//   rgba   bottom top out W H channels w h x y opacity alphaMode flags
//   color  image mask out W H channels mw mh x y colour flags
//   fill   image out W H channels left top right bottom colour opacity flags
//   fade   out W H fraction
//   dib    bottom.dib top.dib out x y flags opacity
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rastergem_compositing.h"
#include "rastergem_core.h"

namespace {
std::vector<uint8_t> Read(const char* path, size_t n)
{
    std::vector<uint8_t> v(n);
    FILE* f = std::fopen(path, "rb");
    if (!f || std::fread(v.data(), 1, n, f) != n) std::exit(3);
    std::fclose(f);
    return v;
}
void Write(const char* path, const std::vector<uint8_t>& v)
{
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(v.data(), 1, v.size(), f) != v.size()) std::exit(3);
    std::fclose(f);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string op = argv[1];
    auto u = [&](int i) { return uint32_t(std::strtoul(argv[i], nullptr, 0)); };
    auto s = [&](int i) { return int32_t(std::strtol(argv[i], nullptr, 0)); };
    auto d = [&](int i) { return std::strtod(argv[i], nullptr); };
    RGBOOL ok = 0;
    if (op == "gray" && argc == 12) {
        const uint32_t W = u(5), H = u(6), w = u(7), h = u(8), step = u(11) & 1 ? 2 : 1;
        auto b = Read(argv[2], size_t(W) * H * step);
        const auto t = Read(argv[3], size_t(w) * h * 2);
        ok = _rg6_AlphaBlend8BitGray(b.data(), W, H, W * step, t.data(), w, h, w * 2, s(9), s(10), u(11));
        if (ok) Write(argv[4], b);
    } else if (op == "rgb" && argc == 13) {
        const uint32_t W = u(6), H = u(7), w = u(8), h = u(9);
        auto b = Read(argv[2], size_t(W) * H * 3);
        const auto t = Read(argv[3], size_t(w) * h * 3), m = Read(argv[4], size_t(w) * h);
        ok = _rg6_AlphaBlendRGB(b.data(), W, H, W * 3, t.data(), w, h, w * 3, m.data(), s(10), s(11), d(12));
        if (ok) Write(argv[5], b);
    } else if (op == "rgba" && argc == 15) {
        const uint32_t W = u(5), H = u(6), c = u(7), w = u(8), h = u(9);
        auto b = Read(argv[2], size_t(W) * H * c);
        const auto t = Read(argv[3], size_t(w) * h * 4);
        ok = _rg6_AlphaBlendRGBA(b.data(), W, H, c, W * c, t.data(), w, h, w * 4, s(10), s(11), d(12), u(13), u(14));
        if (ok) Write(argv[4], b);
    } else if (op == "color" && argc == 14) {
        const uint32_t W = u(5), H = u(6), c = u(7), mw = u(8), mh = u(9);
        auto b = Read(argv[2], size_t(W) * H * c);
        const auto m = Read(argv[3], size_t(mw) * mh);
        ok = _rg6_AlphaBlendColor(b.data(), W, H, c, W * c, m.data(), mw, mh, mw, u(12), s(10), s(11), u(13));
        if (ok) Write(argv[4], b);
    } else if (op == "fill" && argc == 14) {
        const uint32_t W = u(4), H = u(5), c = u(6);
        auto b = Read(argv[2], size_t(W) * H * c);
        const int32_t rect[4] = {s(7), s(8), s(9), s(10)};
        ok = _rg6_FillTransparentRectOnImage(b.data(), W, H, c, W * c, rect, u(11), d(12), u(13));
        if (ok) Write(argv[3], b);
    } else if (op == "fade" && argc == 6) {
        const uint32_t W = u(3), H = u(4);
        std::vector<uint8_t> m(size_t(W) * H, 7);
        ok = _rg6_MakeRectFadeMask(m.data(), W, H, d(5));
        if (ok) Write(argv[2], m);
    } else if (op == "pal8" && argc == 18) {
        // bottom top palette toppalette out W H w h x y count opacity transparent flags usetop
        const uint32_t W = u(7), H = u(8), w = u(9), h = u(10);
        auto b = Read(argv[2], size_t(W) * H);
        const auto t = Read(argv[3], size_t(w) * h), p = Read(argv[4], 1024), tp = Read(argv[5], 1024);
        ok = _rg6_Overlay8Bit(b.data(), W, H, W, u(13), p.data(), t.data(), w, h, w, u(17) ? tp.data() : nullptr,
                              s(11), s(12), d(14), u(15), u(16));
        if (ok) Write(argv[6], b);
    } else if (op == "palimg" && argc == 16) {
        // bottom top palette out W H channels w h x y opacity transparent flags
        const uint32_t W = u(6), H = u(7), c = u(8), w = u(9), h = u(10);
        auto b = Read(argv[2], size_t(W) * H * c);
        const auto t = Read(argv[3], size_t(w) * h), p = Read(argv[4], 1024);
        ok = _rg6_Overlay8BitOnImage(b.data(), W, H, c, W * c, t.data(), w, h, w, p.data(), s(11), s(12), d(13), u(14),
                                     u(15));
        if (ok) Write(argv[5], b);
    } else if (op == "trans" && argc == 14) {
        // bottom top palette out W H w h x y transparent flags
        const uint32_t W = u(6), H = u(7), w = u(8), h = u(9);
        auto b = Read(argv[2], size_t(W) * H * 4);
        const auto t = Read(argv[3], size_t(w) * h), p = Read(argv[4], 1024);
        ok = _rg6_Overlay8BitTransIdxOnRGBA(b.data(), W, H, W * 4, t.data(), w, h, w, p.data(), s(10), s(11), u(12),
                                            u(13));
        if (ok) Write(argv[5], b);
    } else if (op == "alpha8" && argc == 13) {
        // bottom top palette out W H w h x y count
        const uint32_t W = u(6), H = u(7), w = u(8), h = u(9);
        auto b = Read(argv[2], size_t(W) * H);
        const auto t = Read(argv[3], size_t(w) * h), p = Read(argv[4], 1024);
        ok = _rg6_OverlayImage8BitAlpha(b.data(), W, H, W, t.data(), w, h, w, s(10), s(11), u(12), p.data());
        if (ok) Write(argv[5], b);
    } else if (op == "alphargb" && argc == 13) {
        // bottom top palette out W H w h x y flags
        const uint32_t W = u(6), H = u(7), w = u(8), h = u(9);
        auto b = Read(argv[2], size_t(W) * H * 3);
        const auto t = Read(argv[3], size_t(w) * h), p = Read(argv[4], 1024);
        ok = _rg6_OverlayImage8BitAlphaOnRGB(b.data(), W, H, W * 3, t.data(), w, h, w, p.data(), s(10), s(11), u(12));
        if (ok) Write(argv[5], b);
    } else if (op == "rgbrgba" && argc == 12) {
        // bottom top out W H w h x y opacity
        const uint32_t W = u(5), H = u(6), w = u(7), h = u(8);
        auto b = Read(argv[2], size_t(W) * H * 4);
        const auto t = Read(argv[3], size_t(w) * h * 3);
        ok = _rg6_OverlayRGBOnRGBA(b.data(), W, H, W * 4, t.data(), w, h, w * 3, s(9), s(10), d(11), 0);
        if (ok) Write(argv[4], b);
    } else if (op == "rgbtrans" && argc == 15) {
        // bottom top out W H w h x y opacity colour tolerance flags
        const uint32_t W = u(5), H = u(6), w = u(7), h = u(8), f = u(14);
        const uint32_t bs = f & 4 ? 4 : 3, ts = f & 8 ? 4 : 3;
        auto b = Read(argv[2], size_t(W) * H * bs);
        const auto t = Read(argv[3], size_t(w) * h * ts);
        ok = _rg6_OverlayRGBTrans(b.data(), W, H, W * bs, t.data(), w, h, w * ts, s(9), s(10), d(11), u(12), u(13), f);
        if (ok) Write(argv[4], b);
    } else if (op == "hsl" && argc == 13) {
        // bottom top out W H channels w h x y mode
        const uint32_t W = u(5), H = u(6), c = u(7), w = u(8), h = u(9);
        auto b = Read(argv[2], size_t(W) * H * c);
        const auto t = Read(argv[3], size_t(w) * h * c);
        ok = _rg6_OverlayImageColor(b.data(), W, H, c, W * c, t.data(), w, h, w * c, s(10), s(11), 0.0, u(12), 0);
        if (ok) Write(argv[4], b);
    } else if (op == "chromamask" && argc == 10) {
        // image out W H colour angle radius flags
        const uint32_t W = u(4), H = u(5);
        const auto img = Read(argv[2], size_t(W) * H * 3);
        std::vector<uint8_t> m(size_t(W) * H, 7);
        ok = _rg6_ChromaKeyGetMask(img.data(), W, H, W * 3, m.data(), W, u(6), d(7), u(8), u(9));
        if (ok) Write(argv[3], m);
    } else if (op == "chroma" && argc == 15) {
        // bottom top out W H w h x y colour angle radius flags
        const uint32_t W = u(5), H = u(6), w = u(7), h = u(8);
        auto b = Read(argv[2], size_t(W) * H * 3);
        const auto t = Read(argv[3], size_t(w) * h * 3);
        ok = _rg6_ChromaKeyOverlayRGB(b.data(), W, H, W * 3, t.data(), w, h, w * 3, s(9), s(10), u(11), d(12), u(13),
                                      u(14));
        if (ok) Write(argv[4], b);
    } else if (op == "dib" && argc == 9) {
        // bottom.dib top.dib out x y flags opacity (the files are whole packed DIBs)
        auto whole = [](const char* path) {
            FILE* f = std::fopen(path, "rb");
            if (!f) std::exit(3);
            std::vector<uint8_t> v;
            uint8_t buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
            std::fclose(f);
            return v;
        };
        auto b = whole(argv[2]);
        const auto t = whole(argv[3]);
        ok = _rg6_OverlayDIBOnDIB(b.data(), t.data(), s(5), s(6), u(7), 0, d(8));
        if (!ok) {
            std::printf("%u\n", _rg6_GetLastError());
            return 4;
        }
        Write(argv[4], b);
    } else {
        std::fprintf(stderr, "unknown operation or arguments\n");
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "failed: %u\n", _rg6_GetLastError());
        return 4;
    }
    return 0;
}
