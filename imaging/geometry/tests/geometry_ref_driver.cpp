// Runs one resize or quarter turn on raw 8-bit pixels read from a file and
// writes the result, for comparison with an independent implementation.
//   geometry_ref_driver resize <in> <out> iw ih ow oh channels method
//   geometry_ref_driver quick  <in> <out> w h channels code
//   geometry_ref_driver onebit <in> <out> grey iw ih ow oh threshold method flags
//     (packed rows of (w + 7) / 8 bytes; 1-bit output prefilled with 0xA5)
//   geometry_ref_driver palette <in> <out> rgb iw ih ow oh count method flags
//     (<in>: count 4-byte entries, then iw x ih indices)
//   geometry_ref_driver scale2x <in> <out> w h bytesPerPixel
//   geometry_ref_driver masked <in> <out> iw ih ow oh channels mask flags
//   geometry_ref_driver transparent <in> <out> iw ih ow oh count index
//     (<in>: count 4-byte entries, then iw x ih indices)
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "rastergem_geometry.h"

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    FILE* f = std::fopen(argv[2], "rb");
    if (!f) return 2;
    std::vector<unsigned char> in;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) in.insert(in.end(), buf, buf + n);
    std::fclose(f);
    auto arg = [&](int i) { return uint32_t(std::strtoul(argv[i], nullptr, 10)); };
    std::vector<unsigned char> out;
    uint32_t ok = 0;
    if (!std::strcmp(argv[1], "resize") && argc == 10) {
        const uint32_t iw = arg(4), ih = arg(5), ow = arg(6), oh = arg(7), ch = arg(8), method = arg(9);
        if (in.size() != size_t(iw) * ih * ch) return 2;
        out.resize(size_t(ow) * oh * ch);
        ok = _rg6_ResizeImage(in.data(), iw, ih, iw * ch, out.data(), ow, oh, ow * ch, ch, method, 0);
    } else if (!std::strcmp(argv[1], "quick") && argc == 8) {
        const uint32_t w = arg(4), h = arg(5), ch = arg(6), code = arg(7);
        if (in.size() != size_t(w) * h * ch) return 2;
        out.resize(in.size());
        const uint32_t ds = (code == 1 ? w : h) * ch;
        ok = _rg6_QuickRotateImage(in.data(), w, h, w * ch, out.data(), ds, code, ch, 0);
    } else if (!std::strcmp(argv[1], "onebit") && argc == 12) {
        const uint32_t grey = arg(4), iw = arg(5), ih = arg(6), ow = arg(7), oh = arg(8), th = arg(9), m = arg(10),
                       fl = arg(11);
        const uint32_t is = (iw + 7) / 8, os = grey ? ow : (ow + 7) / 8;
        if (in.size() != size_t(is) * ih) return 2;
        out.assign(size_t(os) * oh, 0xA5);
        ok = grey ? _rg6_ResizeImage1To8Gray(in.data(), iw, ih, is, out.data(), ow, oh, os, m, fl)
                  : _rg6_ResizeImage1(in.data(), iw, ih, is, out.data(), ow, oh, os, th, m, fl);
    } else if (!std::strcmp(argv[1], "palette") && argc == 12) {
        const uint32_t rgb = arg(4), iw = arg(5), ih = arg(6), ow = arg(7), oh = arg(8), count = arg(9), m = arg(10),
                       fl = arg(11);
        if (count > 256 || in.size() != size_t(count) * 4 + size_t(iw) * ih) return 2;
        std::vector<unsigned char> pal(1024, 0);
        std::copy(in.begin(), in.begin() + count * 4, pal.begin());
        const unsigned char* idx = in.data() + count * 4;
        const uint32_t os = rgb ? ow * 3 : ow;
        out.assign(size_t(os) * oh, 0);
        ok = rgb ? _rg6_ResizeImage8To24(idx, iw, ih, iw, out.data(), ow, oh, os, pal.data(), m, fl)
                 : _rg6_ResizeImage8(idx, iw, ih, iw, out.data(), ow, oh, os, in.data(), count, m, fl);
    } else if (!std::strcmp(argv[1], "scale2x") && argc == 7) {
        const uint32_t w = arg(4), h = arg(5), bpp = arg(6);
        if (in.size() != size_t(w) * h * bpp) return 2;
        out.assign(in.size() * 4, 0);
        ok = _rg6_ResizeScale2X(in.data(), w, h, w * bpp, int32_t(bpp), out.data(), 2 * w * bpp);
    } else if (!std::strcmp(argv[1], "masked") && argc == 11) {
        const uint32_t iw = arg(4), ih = arg(5), ow = arg(6), oh = arg(7), ch = arg(8), mask = arg(9), fl = arg(10);
        if (in.size() != size_t(iw) * ih * ch) return 2;
        out.assign(size_t(ow) * oh * ch, 0);
        ok = _rg6_ResizeImageMasked(in.data(), iw, ih, iw * ch, out.data(), ow, oh, ow * ch, mask, ch, fl);
    } else if (!std::strcmp(argv[1], "transparent") && argc == 10) {
        const uint32_t iw = arg(4), ih = arg(5), ow = arg(6), oh = arg(7), count = arg(8), t = arg(9);
        if (count > 256 || in.size() != size_t(count) * 4 + size_t(iw) * ih) return 2;
        out.assign(size_t(ow) * oh, 0);
        ok = _rg6_Resize8Masked(in.data() + count * 4, iw, ih, iw, out.data(), ow, oh, ow, in.data(), count,
                                uint8_t(t));
    } else {
        return 2;
    }
    if (!ok) return 1;
    f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) return 2;
    std::fclose(f);
    return 0;
}
