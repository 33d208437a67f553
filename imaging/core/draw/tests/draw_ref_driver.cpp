// Draws one primitive on a zeroed one-channel image and writes its bytes, for
// comparison with independent rasterisers.
//   draw_ref_driver polygon <out> w h x0 y0 x1 y1 ...
//   draw_ref_driver line    <out> w h x0 y0 x1 y1
//   draw_ref_driver ellipse <out> w h cx cy a b filled
//   draw_ref_driver flood   <out> w h sx sy mode tolerance <in>   (the image read from <in>)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rastergem_core.h"

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    const char* cmd = argv[1];
    const uint32_t w = uint32_t(std::strtoul(argv[3], nullptr, 10)), h = uint32_t(std::strtoul(argv[4], nullptr, 10));
    std::vector<uint8_t> img(size_t(w) * h, 0);
    auto num = [&](int i) { return std::strtod(argv[i], nullptr); };
    auto inum = [&](int i) { return int32_t(std::strtol(argv[i], nullptr, 10)); };
    RGBOOL ok = 0;
    if (!std::strcmp(cmd, "polygon") && argc >= 7 && (argc - 5) % 2 == 0) {
        std::vector<RGDoublePoint> p;
        for (int i = 5; i + 1 < argc; i += 2) p.push_back({num(i), num(i + 1)});
        ok = _rg6_PolygonFillImage(img.data(), w, h, 1, w, p.data(), uint32_t(p.size()), nullptr, 0, 0, 0, 255, 1.0,
                                   nullptr, 0, 0);
    } else if (!std::strcmp(cmd, "line") && argc == 9) {
        ok = _rg6_DrawLineOnImage(img.data(), w, h, 1, w, 255, {inum(5), inum(6)}, {inum(7), inum(8)}, 0);
    } else if (!std::strcmp(cmd, "ellipse") && argc == 10) {
        ok = _rg6_DrawEllipseOnImage(img.data(), w, h, 1, w, 255, {inum(5), inum(6)}, inum(7), inum(8), inum(9), 1.0,
                                     nullptr, 0, 0);
    } else if (!std::strcmp(cmd, "flood") && argc == 10) {
        FILE* in = std::fopen(argv[9], "rb");
        if (!in || std::fread(img.data(), 1, img.size(), in) != img.size()) return 2;
        std::fclose(in);
        ok = _rg6_FloodFillImage(img.data(), w, h, 1, w, {uint32_t(inum(5)), uint32_t(inum(6))}, 77,
                                 uint32_t(inum(7)), uint32_t(inum(8)), 0);
    } else {
        return 2;
    }
    if (!ok) return 1;
    FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(img.data(), 1, img.size(), f) != img.size()) return 2;
    return std::fclose(f) == 0 ? 0 : 2;
}
